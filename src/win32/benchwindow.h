#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "benchlistview.h"
#include "benchwindowcore.h"
#include "toplevelwindow.h"

// The service bench window on Windows: the Win32 rendering of the bench window core. It draws the
// core's model (a list row per Zelmark, the buttons, the lines under the list), passes the user's
// clicks, ticks and close requests on, asks the core's questions in a task dialog, calls the
// core's pump from its timer, and holds off the end of the Windows session while a round runs. It
// decides nothing of the bench itself.
namespace zelmark::win32 {

class BenchWindow : public TopLevelWindow {
public:
    BenchWindow(BenchWindowCore::Settings settings, HINSTANCE instance);
    ~BenchWindow() override;

    // Shows the window centred on its monitor.
    void show(int showCommand);

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void endAtOnce(const std::string& why) override;
    void command(int id);

    void createControls();
    void applyDpi() override;  // the font and the list's columns for the window's DPI
    void layout() override;    // every control's place for the client area's size
    SIZE minimumClient() const;
    int captionWidth(int id) const;
    void render();
    void setText(int id, const std::string& text);
    void setButton(int id, const ControlState& state);
    void ask();
    void copySummary();
    void openRecords();
    HWND control(int id) const { return GetDlgItem(window_, id); }

    BenchWindowCore core_;
    std::unique_ptr<BenchListView> list_;
    HFONT font_ = nullptr;
    std::map<int, std::string> shownTexts_;
    bool asking_ = false;
    bool layoutDue_ = false;
};

}  // namespace zelmark::win32
