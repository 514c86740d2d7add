#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "checkeddevice.h"
#include "clock.h"
#include "firmwareimage.h"
#include "textcatalogue.h"
#include "updaterecorder.h"
#include "usbheader.h"
#include "windowmodel.h"

// The updater's window without a toolkit: the wizard's state, its handlers under the names the
// window's design gives them, and a model of every control. A window (Qt, Win32) builds its
// controls from the control table, forwards clicks, ticks and close requests here, and draws the
// model after each of them and whenever the core lets messages through during an exchange.
namespace zelmark {

// The scratch file's name: the window keeps the device's information reply in it.
inline constexpr const char* ScratchFileName = "version.tmp";

class WindowCore {
public:
    struct Hooks {
        // Draw the model and let the toolkit process its pending messages (clicks, ticks).
        std::function<void()> pumpMessages;
        // Show an error that escaped a handler; the program goes on.
        std::function<void(const std::string& message)> reportError;
    };

    WindowCore(UsbXpress& usb, Clock& clock, ImageBytes image = embeddedImage(), Hooks hooks = {});
    WindowCore(const WindowCore&) = delete;
    WindowCore& operator=(const WindowCore&) = delete;

    // Events from the window. Each runs its handler as the platform does: an error that escapes
    // it is reported through the hooks.
    void shown();  // the window is shown for the first time
    void click(Control control);
    void tick();  // Timer1
    // The user asks to close the window (its close box, the system's close command): whether the
    // window may close now. During an exchange the request waits for the exchange to return (a
    // query is cut short, a transfer runs to its end), and closeDue says when.
    bool requestClose();
    // Whether the window is now to close by itself: true once, when a close asked for earlier (by
    // the user during an exchange, or by FINISH) can take effect. Both windows ask it whenever
    // they draw the model, and close on its answer alone.
    bool closeDue();
    // Whether the window may close now: a close was asked for (the model's closeRequested) and
    // no exchange is running.
    bool mayClose() const { return model_.closeRequested && operationDepth_ == 0; }

    // While a transfer runs: why the window holds off the end of the session, in its language (a
    // device cut off in the middle of one may be left without firmware).
    std::optional<std::string> sessionEndHeldBecause() const;
    // The program must end at once (the session ends): the record of the exchange that runs is
    // written now, as it stands, ending with why.
    void endNow(const std::string& why);

    // Event handlers and operations.
    void FormShow();
    void GoBtnClick();
    void Timer1Timer();
    void UKBtnClick();
    void DKBtnClick();
    void GBtnClick();
    void ApplyLanguage();
    void ReadDeviceInfo();
    void SendFirmware();

    const WindowModel& model() const { return model_; }
    std::uint8_t step() const { return Step; }
    std::uint8_t language() const { return Language; }
    bool devicePresent() const { return DevicePresent; }

    // The scratch file that receives the device's information reply (default: ScratchFileName in
    // the current directory).
    void setScratchFilePath(std::string path) { scratchFilePath_ = std::move(path); }
    const std::string& scratchFilePath() const { return scratchFilePath_; }

    // Keeps a record of every information query and transfer; none without one.
    void setRecorder(UpdateRecorder* recorder) { recorder_ = recorder; }
    // The language FormShow starts in (English unless told), and who remembers a flag pressed
    // for the next start.
    void startIn(std::uint8_t language, std::function<void(std::uint8_t)> rememberChoice) {
        startLanguage_ = language;
        rememberLanguage_ = std::move(rememberChoice);
    }

    // A problem that keeps every device away (the device library is missing, say): shown in the
    // explanation in the current language instead of the intro, until the wizard moves on.
    void setStandingProblem(TextId text);

private:
    class OperationScope;
    class TransferDisplay;

    void run(void (WindowCore::*handler)());
    ControlState& at(Control control) { return model_[control]; }
    void showText(Control control, TextId id);
    void showCaption(TextId id);
    void setGoBtnEnabled(bool enabled);
    void setColour(Control control, Rgb colour) { at(control).fontColour = colour; }
    void queryWithButtonDisabled();
    void queryAndArmUpdate();
    void showDevice(const DeviceInfo& info);
    void deviceLeft();
    void anotherAnswered(const DeviceReading& reading);
    void updatePressed();
    void closeNow();
    void waitForCable();
    void explainOpenFailure();
    void showRefusal();
    void pump();
    void startRecord(Exchange exchange);
    void finishRecord(const std::string& shown);
    void rememberLanguage();

    // State.
    std::uint8_t Language = 0;
    std::uint8_t Step = 0;
    bool DevicePresent = false;

    ImageBytes image_;
    Hooks hooks_;
    // The device the window checked, held open from its check to its transfer.
    CheckedDevice device_;
    WindowModel model_;
    std::string scratchFilePath_ = ScratchFileName;
    // What the explanation and the big button show, so that a language switch can show them
    // again in the new language.
    TextId commentText_ = TxtIntro;
    std::optional<TextId> goBtnText_;  // none: the design's "Start"
    bool shown_ = false;
    bool verdictFormed_ = false;  // the device now attached passed or failed the check
    bool transferring_ = false;
    int operationDepth_ = 0;
    bool closePending_ = false;
    bool closeDue_ = false;  // closeDue has said so since the last refused request
    UpdateRecorder* recorder_ = nullptr;
    std::uint8_t startLanguage_ = LangEnglish;
    std::function<void(std::uint8_t)> rememberLanguage_;
};

}  // namespace zelmark
