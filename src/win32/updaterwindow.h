#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "firmwareimage.h"
#include "toplevelwindow.h"
#include "usbheader.h"
#include "windowcore.h"

// The updater's one window on Windows: the Win32 rendering of the window core. It builds its
// controls from the design's control table (scaled to the monitor's DPI), forwards clicks, ticks
// and close requests to the core, and shows the core's model after each of them and whenever the
// core lets messages through during an exchange, and holds off the end of the Windows session
// while the core sends. It decides nothing of the wizard itself.
namespace zelmark::win32 {

class UpdaterWindow : public TopLevelWindow {
public:
    UpdaterWindow(UsbXpress& usb, Clock& clock, HINSTANCE instance,
                  ImageBytes image = embeddedImage());
    ~UpdaterWindow() override;

    WindowCore& core() { return core_; }

    // Shows the window centred on its monitor and tells the core it is shown.
    void show(int showCommand);

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void endAtOnce(const std::string& why) override;

    void createControls();
    void layout() override;  // fonts, pictures and positions for the current DPI
    void fitToCaption(Control control);
    void drawFlagButton(const DRAWITEMSTRUCT& item);
    void render();
    void pumpMessages();
    HFONT font(int pixels, bool bold);
    void releaseFonts();
    void reportError(const std::string& message);
    HWND control(Control id) const { return controls_[static_cast<std::size_t>(id)]; }

    WindowCore core_;
    std::array<HWND, ControlCount> controls_{};
    std::array<std::optional<std::string>, ControlCount> shownCaptions_;
    std::array<std::optional<Rgb>, ControlCount> shownColours_;
    struct Font {
        int pixels;
        bool bold;
        HFONT handle;
    };
    std::vector<Font> fonts_;
    struct FlagBitmap {
        Control control;
        HBITMAP normal;
        HBITMAP disabled;
        int width, height;
    };
    std::vector<FlagBitmap> flagBitmaps_;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    bool timerOn_ = false;
    unsigned focusRequestsShown_ = 0;
    HWND focusBeforeDeactivation_ = nullptr;
};

}  // namespace zelmark::win32
