#include "windowcore.h"

#include <exception>

#include "boxtexts.h"
#include "deviceinfo.h"
#include "imageheader.h"
#include "openfailuretext.h"
#include "wizardsteps.h"
#include "wizardtexts.h"
#include "words.h"

namespace zelmark {

using enum Control;

// Counts the exchanges that let messages through (query, transfer): none may start inside
// another, and a close request that arrives inside one takes effect once it has returned.
class WindowCore::OperationScope {
public:
    explicit OperationScope(WindowCore& core) : core_(core) { ++core_.operationDepth_; }
    ~OperationScope() {
        if (--core_.operationDepth_ == 0 && core_.closePending_) {
            core_.closeNow();
        }
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

private:
    WindowCore& core_;
};

class WindowCore::TransferDisplay final : public TransferObserver {
public:
    explicit TransferDisplay(WindowCore& core) : core_(core) {}
    void transferStarting() override {
        core_.at(Step5).enabled = false;
        core_.at(Step6).enabled = true;
        core_.setGoBtnEnabled(false);
        core_.showText(Comment, TxtTransmitting);
    }
    void transferCounted(std::uint32_t byteCounter) override {
        core_.at(SW4).caption = std::to_string(byteCounter) + " Bytes";
    }

private:
    WindowCore& core_;
};

WindowCore::WindowCore(UsbXpress& usb, Clock& clock, ImageBytes image, Hooks hooks)
    : image_(image),
      hooks_(std::move(hooks)),
      device_(usb, clock, image,
              LinkHooks{[this] { pump(); },
                        // A close stops a query at once; a transfer always runs to its end.
                        [this] { return closePending_ && !transferring_; }}) {
    // The flag buttons show a flag only: a screen reader says the language each one chooses.
    at(UKBtn).accessibleName = languageName(LangEnglish);
    at(DKBtn).accessibleName = languageName(LangDanish);
    at(GBtn).accessibleName = languageName(LangGerman);
}

void WindowCore::pump() {
    if (hooks_.pumpMessages) {
        hooks_.pumpMessages();
    }
}

// ---- Events --------------------------------------------------------------------------------

void WindowCore::run(void (WindowCore::*handler)()) {
    // An error leaves the handler that raised it and is shown to the user; the program goes on.
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        if (recorder_) {
            recorder_->failed(error.what());
        }
        if (hooks_.reportError) {
            hooks_.reportError(error.what());
        }
        finishRecord(error.what());
        return;
    }
    finishRecord(at(Comment).caption);
}

// ---- Records -------------------------------------------------------------------------------

std::optional<std::string> WindowCore::sessionEndHeldBecause() const {
    if (!transferring_) {
        return std::nullopt;
    }
    // A language without texts shows the texts shown before it; Windows is told in English.
    const std::uint8_t language = hasTexts(Language) ? Language : std::uint8_t{LangEnglish};
    return words::say(wizardtext::HoldsSessionEnd, language).str();
}

void WindowCore::endNow(const std::string& why) {
    if (recorder_ && recorder_->recording()) {
        recorder_->finishNow(why, model_[Control::Comment].caption);
    }
}

void WindowCore::startRecord(Exchange exchange) {
    if (recorder_) {
        finishRecord(at(Comment).caption);  // a query just before this exchange, in one handler
        recorder_->started(exchange);
    }
}

// Once the handler that ran an exchange has told the user its outcome. A click or a tick handled
// while the exchange lets messages through is no end of it.
void WindowCore::finishRecord(const std::string& shown) {
    if (recorder_ && operationDepth_ == 0) {
        recorder_->finish(shown);
    }
}

void WindowCore::shown() {
    if (!shown_) {
        shown_ = true;
        run(&WindowCore::FormShow);
    }
}

void WindowCore::click(Control control) {
    if (!at(control).enabled || model_.closeRequested) {
        return;  // a disabled control takes no click, nor does a window that is closing
    }
    switch (control) {
        case GoBtn:
            run(&WindowCore::GoBtnClick);
            break;
        case UKBtn:
            run(&WindowCore::UKBtnClick);
            break;
        case DKBtn:
            run(&WindowCore::DKBtnClick);
            break;
        case GBtn:
            run(&WindowCore::GBtnClick);
            break;
        default:
            break;
    }
}

void WindowCore::tick() {
    if (model_.timerRunning) {
        run(&WindowCore::Timer1Timer);
    }
}

bool WindowCore::requestClose() {
    closePending_ = true;
    if (operationDepth_ == 0) {
        closeNow();
    } else if (transferring_) {
        showText(Comment, TxtClosesAfterUpdate);
    }
    if (mayClose()) {
        return true;
    }
    closeDue_ = false;  // the window closes when the exchange has returned
    return false;
}

bool WindowCore::closeDue() {
    if (!mayClose() || closeDue_) {
        return false;
    }
    closeDue_ = true;
    return true;
}

// The window is to close: nothing more is watched for, the device held since its check is let
// go of, and the window closes as soon as no exchange is running (mayClose).
void WindowCore::closeNow() {
    model_.timerRunning = false;
    model_.closeRequested = true;
    if (operationDepth_ == 0) {
        device_.release();
    }
}

// ---- Showing -------------------------------------------------------------------------------

// Showing a catalogue text in the current language: for a language without texts the control
// keeps what it shows. The explanation and the big button remember their text either way.
void WindowCore::showText(Control control, TextId id) {
    if (control == Comment) {
        commentText_ = id;
    } else if (control == GoBtn) {
        goBtnText_ = id;
    }
    if (const char* text = catalogueText(id, Language)) {
        at(control).caption = text;
    }
}

void WindowCore::showCaption(TextId id) {
    if (const char* text = catalogueText(id, Language)) {
        model_.caption = text;
    }
}

// GoBtn is the window's default button: whenever it is enabled it takes the focus back.
void WindowCore::setGoBtnEnabled(bool enabled) {
    at(GoBtn).enabled = enabled;
    if (enabled) {
        model_.focus = GoBtn;
        ++model_.focusRequests;
    }
}

void WindowCore::setStandingProblem(TextId text) {
    showText(Comment, text);
}

// ---- Start-up ------------------------------------------------------------------------------

void WindowCore::FormShow() {
    Step = StepStart;
    Language = startLanguage_;
    ApplyLanguage();

    const FirmwareBoxTexts firmware = firmwareBoxTexts(image_);
    at(SW1).caption = firmware.model;
    at(SW2).caption = firmware.mainVersion;
    at(SW3).caption = firmware.target;
    at(SW6).caption = firmware.mainFirmware;

    if (!device_.deviceAttached()) {
        setGoBtnEnabled(true);
        Step = StepStart;
    }
    model_.timerRunning = true;
}

// ---- Languages -----------------------------------------------------------------------------

void WindowCore::UKBtnClick() {
    Language = LangEnglish;
    ApplyLanguage();
    rememberLanguage();
}

void WindowCore::DKBtnClick() {
    Language = LangDanish;
    ApplyLanguage();
    rememberLanguage();
}

// A flag pressed is the language of the next start too.
void WindowCore::rememberLanguage() {
    if (rememberLanguage_) {
        rememberLanguage_(Language);
    }
}

void WindowCore::GBtnClick() {
    Language = LangGerman;
    ApplyLanguage();
}

void WindowCore::ApplyLanguage() {
    if (!hasTexts(Language)) {
        return;
    }
    showCaption(DevicePresent ? TxtTitleFound : TxtTitle);
    showText(Lap1, DevicePresent ? TxtStatusFound : TxtStatusLooking);
    showText(OrderBox, TxtSequence);
    showText(ExplanationBox, TxtExplanation);
    showText(SoftwareBox, TxtNewSoftware);
    showText(Label4, TxtSent);
    showText(Lap12, TxtSerialNumber);
    // The explanation of the step the wizard is in, and the big button's action, in the new
    // language.
    showText(Comment, commentText_);
    showText(Step1, TxtStep1);
    showText(Step2, TxtStep2);
    showText(Step5, TxtStep3);
    showText(Step6, TxtStep4);
    showText(Step7, TxtStep5);
    showText(Step8, TxtStep6);
    if (goBtnText_) {
        showText(GoBtn, *goBtnText_);
    }
}

// ---- Device information --------------------------------------------------------------------

void WindowCore::ReadDeviceInfo() {
    startRecord(Exchange::InformationQuery);
    OperationScope operation(*this);
    FileReplyStore reply(scratchFilePath_);
    verdictFormed_ = false;
    QueryOutcome outcome = QueryOutcome::NotOpened;
    try {
        outcome = device_.check(reply);
    } catch (const IoError&) {
        if (closePending_) {
            if (recorder_) {
                recorder_->failed("cut short: the window was closed");
            }
            return;  // the capture was cut short because the window is closing: nothing to say
        }
        throw;
    }
    if (recorder_) {
        recorder_->queryEnded(outcome, device_.lastOpenStatus());
    }
    if (outcome == QueryOutcome::DeviceGone) {
        deviceLeft();  // whatever is attached at the next tick is a new arrival, and is read
    }
    if (outcome == QueryOutcome::Read) {
        const DeviceInfo info = device_.deviceInfo();
        if (recorder_) {
            recorder_->deviceAnswered(info, judge(info, image_),
                                      device_.identity() ? device_.identity()->usbSerial : "");
        }
        showDevice(info);
    }
    showText(Comment, TxtReadyWarning);
    showText(GoBtn, TxtUpdate);
    if (!verdictFormed_) {
        explainOpenFailure();
    }
}

// The device box shows what the device answered, coloured against the image, and Step takes the
// verdict.
void WindowCore::showDevice(const DeviceInfo& info) {
    model_.timerRunning = false;
    for (Control caption : {Lap11, Lap12, Lap13, Lap15}) {
        at(caption).visible = true;
    }

    const DeviceBoxTexts box = deviceBoxTexts(info);
    at(Lap2).caption = box.model;
    at(Lap3).caption = box.serialNumber;
    at(Lap4).caption = box.currentVersion;
    if (box.updaterVersion) {
        at(Lap6).caption = *box.updaterVersion;
    }

    // Older than the image: green; newer: red; the same: left as it was.
    if (info.currentVersion < MainVersion(image_)) {
        setColour(Lap4, clGreen);
        setColour(Lap13, clGreen);
    } else if (info.currentVersion > MainVersion(image_)) {
        setColour(Lap4, clRed);
        setColour(Lap13, clRed);
    }

    const Verdict verdict = judge(info, image_);
    Step = static_cast<std::uint8_t>(verdict);
    switch (verdict) {
        case Verdict::WrongModel:
        case Verdict::WrongSubmodel:
            setColour(Lap2, clRed);
            setColour(Lap11, clRed);
            break;
        case Verdict::WrongFirmware:
            setColour(Lap6, clRed);
            setColour(Lap15, clRed);
            break;
        case Verdict::Ready:
            break;
    }
    verdictFormed_ = true;

    model_.timerRunning = true;
    setGoBtnEnabled(true);
}

void WindowCore::explainOpenFailure() {
    // The commonest reasons, each with its fix; other failures leave the text as it is.
    if (const auto text = openFailureText(device_.lastOpenStatus())) {
        showText(Comment, *text);
    }
}

// ---- Transfer ------------------------------------------------------------------------------

void WindowCore::SendFirmware() {
    startRecord(Exchange::Update);
    OperationScope operation(*this);
    model_.timerRunning = false;
    TransferDisplay display(*this);
    transferring_ = true;
    const UpdateResult update = device_.update(display);
    transferring_ = false;
    const TransferResult& result = update.transfer;
    if (recorder_) {
        recorder_->updateEnded(update);
    }
    switch (result.outcome) {
        case TransferOutcome::NotOpened:
            explainOpenFailure();
            return;
        case TransferOutcome::Completed:
            model_.timerRunning = true;
            at(Step6).enabled = false;
            at(Step7).enabled = true;
            showText(Comment, TxtRemoveCable);
            showText(GoBtn, TxtNextStep);
            Step = StepUnplug;
            return;
        case TransferOutcome::Failed:
        case TransferOutcome::Stopped:
            // The device keeps its updater: the user reconnects and presses UPDATE again, which
            // starts over from the update command and the first block.
            model_.timerRunning = true;
            at(Step6).enabled = false;
            at(Step5).enabled = true;
            setGoBtnEnabled(true);
            showText(Comment, result.reason == FailureReason::RepliesUnclear ? TxtRepliesUnclear
                                                                             : TxtTransferFailed);
            showText(GoBtn, TxtUpdate);
            return;
        case TransferOutcome::NotSent:
            // The device that was read went away before its first block: nothing was sent.
            model_.timerRunning = true;
            at(Step6).enabled = false;
            if (update.answered == Answerer::Another) {
                anotherAnswered(*update.inItsPlace);
            } else {
                deviceLeft();
                waitForCable();
            }
            return;
    }
}

// Another Zelmark answered in the place of the one that was read: its values and verdict are
// shown as after a query, and it gets the image only after a press of UPDATE of its own.
void WindowCore::anotherAnswered(const DeviceReading& reading) {
    showDevice(reading.info);
    at(Step2).enabled = false;
    at(Step5).enabled = true;
    showText(GoBtn, TxtUpdate);
    if (isRefusal(Step)) {
        showRefusal();
    } else {
        showText(Comment, TxtAnotherDevice);
        Step = StepUpdate;
    }
    setGoBtnEnabled(true);
}

// The device is no longer attached (or the one held since its check is gone): whatever comes
// next is a new arrival, and is read before anything is sent to it.
void WindowCore::deviceLeft() {
    if (operationDepth_ == 0) {
        device_.release();
    }
    DevicePresent = false;
    verdictFormed_ = false;
    showCaption(TxtTitle);
    showText(Lap1, TxtStatusLooking);
}

// ---- Wizard --------------------------------------------------------------------------------

// A refused device: its refusal text and FINISH. The image is never sent to it.
void WindowCore::showRefusal() {
    switch (Step) {
        case StepWrongFirmware:
            showText(Comment, TxtWrongFirmware);
            break;
        case StepWrongSubmodel:
            showText(Comment, TxtWrongSubmodel);
            break;
        case StepWrongModel:
            showText(Comment, TxtWrongModel);
            break;
        default:
            return;
    }
    showText(GoBtn, TxtFinish);
    Step = StepFinish;
}

// No device to update: ask for the cable; the presence monitor queries the device when it
// arrives and arms UPDATE again.
void WindowCore::waitForCable() {
    at(Step5).enabled = false;
    at(Step2).enabled = true;
    setGoBtnEnabled(false);
    showText(Comment, TxtConnect);
    Step = StepConnect;
}

void WindowCore::GoBtnClick() {
    if (operationDepth_ > 0) {
        return;  // no exchange starts inside another
    }
    switch (Step) {
        case StepStart:
            at(Step1).enabled = true;
            showText(Comment, TxtTurnOn);
            showText(GoBtn, TxtNextStep);
            Step = StepPowerOn;
            break;
        case StepPowerOn:
            at(Step1).enabled = false;
            at(Step2).enabled = true;
            setGoBtnEnabled(false);
            showText(Comment, TxtConnect);
            Step = StepConnect;
            if (!DevicePresent) {
                break;
            }
            queryAndArmUpdate();
            break;
        case StepUpdate:
            updatePressed();
            break;
        case StepUnplug:
            at(Step7).enabled = false;
            at(Step8).enabled = true;
            showText(Comment, TxtVerifyVersion);
            showText(GoBtn, TxtFinish);
            Step = StepFinish;
            break;
        case StepFinish:
            closeNow();
            break;
        case StepWrongFirmware:
        case StepWrongSubmodel:
        case StepWrongModel:
            showRefusal();
            break;
        default:
            break;  // step 4 waits for the device
    }
}

// The information query runs with the big button disabled, so that no press starts another
// exchange inside it. An error that ends the query leaves the button as it was before.
void WindowCore::queryWithButtonDisabled() {
    const bool wasEnabled = at(GoBtn).enabled;
    setGoBtnEnabled(false);
    try {
        ReadDeviceInfo();
    } catch (...) {
        if (wasEnabled) {
            setGoBtnEnabled(true);
        }
        throw;
    }
}

void WindowCore::queryAndArmUpdate() {
    // The query runs with the button disabled; a refusal shows its text and FINISH at once,
    // every other outcome arms UPDATE.
    queryWithButtonDisabled();
    if (isRefusal(Step)) {
        showRefusal();
    } else {
        Step = StepUpdate;
    }
    setGoBtnEnabled(true);
    at(Step2).enabled = false;
    at(Step5).enabled = true;
}

// UPDATE. The image goes only to the device that passed the check, over the handle it answered
// on. One without a verdict (it did not open for the query, or went away during it) is asked
// first, on the same path as a device that arrives, and gets nothing before the next press.
void WindowCore::updatePressed() {
    if (!DevicePresent || !device_.deviceAttached()) {
        waitForCable();
        return;
    }
    if (!verdictFormed_) {
        // The device is read first and its values shown: a refusal shows its text and FINISH,
        // no verdict leaves UPDATE armed, and a fitting device gets the image at the next press,
        // once the user has seen what it is.
        queryAndArmUpdate();
        if (!closePending_ && !verdictFormed_ && !device_.deviceAttached()) {
            waitForCable();
        }
        return;
    }
    SendFirmware();
}

// ---- Presence monitor ----------------------------------------------------------------------

void WindowCore::Timer1Timer() {
    const std::uint32_t attached = device_.attachedCount();
    if (!DevicePresent) {
        if (attached == 0) {
            return;
        }
        DevicePresent = true;
        showCaption(TxtTitleFound);
        if (!device_.deviceAnswers()) {
            return;
        }
        showText(Lap1, TxtStatusFound);
        if (operationDepth_ > 0) {
            return;  // a device re-attached during an exchange waits for it to end
        }
        if (Step == StepConnect || Step == StepUpdate) {
            // A device that arrives while UPDATE is armed is judged again before anything is
            // sent to it: it may be another device.
            queryAndArmUpdate();
        }
        if (Step == StepUnplugFirst) {
            showText(Comment, TxtUnplugFirst);
            return;
        }
        setGoBtnEnabled(true);
    } else {
        // The device held since its check has left once its handle is dead, whatever has been
        // plugged in since: a device put in its place within one tick is a new arrival. During an
        // exchange the exchange owns the handle, and the count alone tells.
        const bool heldDeviceGone = operationDepth_ == 0 && device_.held() && !device_.stillHeld();
        if (attached > 0 && !heldDeviceGone) {
            return;
        }
        deviceLeft();
        if (Step == StepUnplug) {
            setGoBtnEnabled(true);
        } else if (Step == StepUnplugFirst) {
            showText(Comment, TxtIntroAgain);
            Step = StepStart;
            setGoBtnEnabled(true);
        }
    }
}

}  // namespace zelmark
