#pragma once

#include "windowmodel.h"

// How a campaign run ended, read off the window as the owner reads it: the explanation text
// (in English, the language the window starts in) and the big button, its caption and whether
// it can be pressed.
namespace zelmark::campaign {

enum class Outcome {
    Success,          // "remove the cable", and Next step waiting for it: the image is in
    Refused,          // a refusal text, and FINISH
    TransferFailed,   // the transfer was given up, said so, and UPDATE offered again
    ErrorShown,       // an error box (an information reply that could not be read)
    WaitingForCable,  // no device: the window asks for the cable, the button waits for it
    SeveralDevices,   // the program would not guess between two devices, and offers UPDATE
    DeviceBusy,       // the device is held elsewhere, and UPDATE is offered
    AnotherDevice,    // another Zelmark answered in the place of the one read, and got nothing:
                      // its values are shown, and UPDATE is offered for it
    Other,            // anything else, or a text with a button that does not go with it
};
inline constexpr int OutcomeCount = 9;
const char* outcomeName(Outcome outcome);

Outcome outcomeShown(const WindowModel& window, bool errorBoxShown);

}  // namespace zelmark::campaign
