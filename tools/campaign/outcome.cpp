/*
 * Reads how a run ended off the window model, as the owner would. An error box decides at once.
 * Otherwise the Endings table is tried in order, and the first row that fits gives the outcome. A
 * row fits when the comment shows one of its explanations, the big button shows its caption (if
 * the row names one) and the button's enabled state is the same. A window that fits no row is
 * Other.
 */
#include "outcome.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "textcatalogue.h"

namespace zelmark::campaign {

namespace {

// An end the window can show: any of the explanations with the big button as given.
struct Ending {
    Outcome outcome;
    std::vector<TextId> explanations;
    std::optional<TextId> button;  // none: whatever the caption
    bool enabled;
};

const Ending Endings[] = {
    // Next step is offered once the cable is out; the run ends before the owner pulls it.
    {Outcome::Success, {TxtRemoveCable}, TxtNextStep, false},
    {Outcome::Refused, {TxtWrongModel, TxtWrongSubmodel, TxtWrongFirmware}, TxtFinish, true},
    {Outcome::TransferFailed, {TxtTransferFailed, TxtRepliesUnclear}, TxtUpdate, true},
    {Outcome::WaitingForCable, {TxtConnect}, std::nullopt, false},
    {Outcome::SeveralDevices, {TxtSeveralDevices}, TxtUpdate, true},
    {Outcome::DeviceBusy, {TxtDeviceBusy}, TxtUpdate, true},
    {Outcome::AnotherDevice, {TxtAnotherDevice}, TxtUpdate, true},
};

// Compares against the English catalogue text only, so a window switched to another language fits
// no row and comes out as Other.
bool shows(const ControlState& control, TextId text) {
    return control.caption == catalogueText(text, LangEnglish);
}

}  // namespace

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Success:
            return "success";
        case Outcome::Refused:
            return "refused";
        case Outcome::TransferFailed:
            return "transfer_failed";
        case Outcome::ErrorShown:
            return "error_shown";
        case Outcome::WaitingForCable:
            return "waiting_for_cable";
        case Outcome::SeveralDevices:
            return "several_devices";
        case Outcome::DeviceBusy:
            return "device_busy";
        case Outcome::AnotherDevice:
            return "another_device";
        case Outcome::Other:
            return "other";
    }
    // Reached only when outcome holds a value that is none of the enumerators.
    return "?";
}

Outcome outcomeShown(const WindowModel& window, bool errorBoxShown) {
    if (errorBoxShown) {
        return Outcome::ErrorShown;
    }
    // ErrorShown has no row in Endings and comes only from errorBoxShown above.
    const ControlState& comment = window[Control::Comment];
    const ControlState& go = window[Control::GoBtn];
    for (const Ending& ending : Endings) {
        const bool explained = std::any_of(ending.explanations.begin(), ending.explanations.end(),
                                           [&](TextId text) { return shows(comment, text); });
        // For WaitingForCable the button is nullopt, so a comment showing TxtConnect over a
        // disabled button fits whatever the caption. A matching text over an enabled button does
        // not fit.
        if (explained && (!ending.button || shows(go, *ending.button)) &&
            go.enabled == ending.enabled) {
            return ending.outcome;
        }
    }
    return Outcome::Other;
}

}  // namespace zelmark::campaign
