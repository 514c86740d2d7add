/*
 * Maps a status from a device that did not open to the catalogue text naming its fix, for three
 * reasons only.
 */
#include "openfailuretext.h"

namespace zelmark {

std::optional<TextId> openFailureText(SiStatus status) {
    switch (status) {
        case SiAccessDenied:
            return TxtAccessDenied;
        case SiDeviceBusy:
            return TxtDeviceBusy;
        case SiSeveralDevices:
            return TxtSeveralDevices;
        // Any other status yields no text, so the explanation already shown stays as it is.
        default:
            return std::nullopt;
    }
}

}  // namespace zelmark
