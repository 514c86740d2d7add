#pragma once

#include <optional>

#include "textcatalogue.h"
#include "usbheader.h"

// What the window and zelmark-flash say when the device did not open: for the commonest reasons
// the catalogue's text with the fix, for the others nothing of the catalogue's.
namespace zelmark {

std::optional<TextId> openFailureText(SiStatus status);

}  // namespace zelmark
