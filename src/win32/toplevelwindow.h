#pragma once

#include <windows.h>

#include <optional>
#include <string>

// A top-level window of the program's own class, as both of its windows are framed: the class
// registered with the program's icon, the window created with this object behind its procedure,
// centred on its monitor, following its monitor's DPI, with a dialog's keyboard in the message
// loop. While the rendering says so, it holds off the end of the Windows session with a reason;
// when the session ends all the same, the rendering ends at once (its records written) before
// Windows ends the program.
namespace zelmark::win32 {

class TopLevelWindow {
public:
    struct Frame {
        const wchar_t* className;
        DWORD style;
        DWORD exStyle;
        int width;  // the window's size when it is created, before it is fitted to its content
        int height;
    };

    TopLevelWindow(HINSTANCE instance, const Frame& frame);
    virtual ~TopLevelWindow();
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    HWND handle() const { return window_; }

    // Runs the message loop until the window is gone; the exit code.
    int run();

protected:
    // The rendering's own messages; the frame's are handled before it is asked.
    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The monitor's DPI changed (dpi() is the new one): fonts and pictures, before the window
    // takes the size Windows suggests, then the controls' places in it.
    virtual void applyDpi() {}
    virtual void layout() {}
    // The session ends while it was held off: what must be written is written now, in English
    // for the records (why).
    virtual void endAtOnce(const std::string& why) = 0;

    HINSTANCE instance() const { return instance_; }
    unsigned dpi() const { return dpi_; }
    // Moves the window to the middle of its monitor's work area, never past its top left corner.
    void centreOnMonitor();
    // Lets the messages waiting now through (an exchange that runs on the window's thread);
    // false once the loop has been told to end.
    bool pumpPending();
    // The window's caption, set only when it changes.
    void showTitle(const std::string& title);
    // Holds off the end of the session, saying why, or (none) lets it go.
    void holdSessionEnd(const std::optional<std::string>& why);
    // Destroys the window before the rendering's members go (its destructor calls it first).
    void destroyWindow();
    // WM_DESTROY: the window is gone and the loop ends.
    void windowDestroyed();

    HWND window_ = nullptr;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> frameMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void dispatch(MSG& message);

    HINSTANCE instance_;
    const wchar_t* className_;
    unsigned dpi_ = 96;
    std::optional<std::string> shownTitle_;
    std::optional<std::string> heldBecause_;
    bool quit_ = false;
    int exitCode_ = 0;
};

}  // namespace zelmark::win32
