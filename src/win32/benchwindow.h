#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "benchlistview.h"
#include "benchwindowcore.h"

// The service bench window on Windows: the Win32 rendering of the bench window core. It draws the
// core's model (a list row per Zelmark, the buttons, the lines under the list), passes the user's
// clicks, ticks and close requests on, asks the core's questions in a task dialog, calls the
// core's pump from its timer, and holds off the end of the Windows session while a round runs. It
// decides nothing of the bench itself.
namespace zelmark::win32 {

class BenchWindow {
public:
    BenchWindow(BenchWindowCore::Settings settings, HINSTANCE instance);
    ~BenchWindow();
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    HWND handle() const { return window_; }

    // Shows the window centred on its monitor.
    void show(int showCommand);
    // Runs the message loop until the window is gone; the exit code.
    int run();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void command(int id);

    void createControls();
    void applyDpi();  // the font and the list's columns for the window's DPI
    void layout();    // every control's place for the client area's size
    SIZE minimumClient() const;
    int captionWidth(int id) const;
    void render();
    void setText(int id, const std::string& text);
    void setButton(int id, const ControlState& state);
    void ask();
    void holdShutdown(bool hold);
    void copySummary();
    void openRecords();
    HWND control(int id) const { return GetDlgItem(window_, id); }

    HINSTANCE instance_;
    BenchWindowCore core_;
    HWND window_ = nullptr;
    std::unique_ptr<BenchListView> list_;
    HFONT font_ = nullptr;
    unsigned dpi_ = 96;
    std::map<int, std::string> shownTexts_;
    std::optional<std::string> shownTitle_;
    bool asking_ = false;
    bool shutdownHeld_ = false;
    bool layoutDue_ = false;
};

}  // namespace zelmark::win32
