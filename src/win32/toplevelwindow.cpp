/*
 * Owns one top-level window. It registers the window's class, creates the window with the object
 * as its creation parameter, and runs a message loop with dialog-style keyboard handling.
 * windowProc finds the object again through the window's user data. frameMessage takes DPI changes
 * and the session's end, and every other message goes to the subclass's handleMessage.
 * windowDestroyed posts the quit that ends run's loop.
 */
#include "toplevelwindow.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "dpi.h"
#include "widetext.h"

namespace zelmark::win32 {

namespace {

// The exit code when the session's end ended the program, as zelmark-flash.exe's.
constexpr UINT SessionEndedExitCode = 130;

}  // namespace

TopLevelWindow::TopLevelWindow(HINSTANCE instance, const Frame& frame)
    : instance_(instance), className_(frame.className) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &TopLevelWindow::windowProc;
    windowClass.hInstance = instance_;
    windowClass.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className_;
    if (!RegisterClassExW(&windowClass)) {
        throw std::runtime_error("the window class could not be registered");
    }
    // Messages sent while the window is created go to the system's procedure: the rendering is
    // not made yet.
    window_ =
        CreateWindowExW(frame.exStyle, className_, L"", frame.style, CW_USEDEFAULT, CW_USEDEFAULT,
                        frame.width, frame.height, nullptr, nullptr, instance_, this);
    if (!window_) {
        UnregisterClassW(className_, instance_);
        throw std::runtime_error("the window could not be created");
    }
    dpi_ = windowDpi(window_);
}

TopLevelWindow::~TopLevelWindow() {
    destroyWindow();
    // The class is unregistered only after its window is gone, since Windows keeps a class
    // registered while a window of it exists.
    UnregisterClassW(className_, instance_);
}

void TopLevelWindow::destroyWindow() {
    if (HWND window = window_) {
        DestroyWindow(window);
        window_ = nullptr;
    }
}

// The session-end hold is dropped while window_ is still set, because holdSessionEnd does nothing
// without it. Then window_ is cleared and the quit is posted.
void TopLevelWindow::windowDestroyed() {
    holdSessionEnd(std::nullopt);
    window_ = nullptr;
    PostQuitMessage(0);
}

void TopLevelWindow::centreOnMonitor() {
    RECT frame;
    GetWindowRect(window_, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    // Centred in the work area. An 800-pixel frame on a 0 to 1920 work area goes to (1920 - 800) /
    // 2 = 560. A frame wider than the area keeps its left edge at the area's.
    SetWindowPos(
        window_, nullptr,
        area.left + std::max(0L, (area.right - area.left - (frame.right - frame.left)) / 2),
        area.top + std::max(0L, (area.bottom - area.top - (frame.bottom - frame.top)) / 2), 0, 0,
        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int TopLevelWindow::run() {
    MSG message;
    while (!quit_) {
        // GetMessageW returns 0 for WM_QUIT, whose wParam becomes the exit code (0 from
        // windowDestroyed), and -1 on failure.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            exitCode_ = static_cast<int>(message.wParam);
            break;
        }
        if (got < 0) {
            throw std::runtime_error("the message loop failed");
        }
        dispatch(message);
    }
    return exitCode_;
}

// Drains the queue without waiting. A WM_QUIT taken here sets quit_, so run stops instead of
// waiting for a quit already removed. Returns false once that has happened.
bool TopLevelWindow::pumpPending() {
    MSG message;
    while (!quit_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit_ = true;
            exitCode_ = static_cast<int>(message.wParam);
            break;
        }
        dispatch(message);
    }
    return !quit_;
}

// Tab moves between the controls, Enter presses the default button and Esc asks to close, as in
// a dialog.
void TopLevelWindow::dispatch(MSG& message) {
    if (!window_ || !IsDialogMessageW(window_, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TopLevelWindow::showTitle(const std::string& title) {
    if (shownTitle_ != title) {
        shownTitle_ = title;
        SetWindowTextW(window_, toWide(title).c_str());
    }
}

void TopLevelWindow::holdSessionEnd(const std::optional<std::string>& why) {
    // Only a change of reason reaches the system.
    if (why == heldBecause_ || !window_) {
        return;
    }
    heldBecause_ = why;
    if (why) {
        ShutdownBlockReasonCreate(window_, toWide(*why).c_str());
    } else {
        ShutdownBlockReasonDestroy(window_);
    }
}

LRESULT CALLBACK TopLevelWindow::windowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    // WM_NCCREATE carries the this pointer given to CreateWindowExW. Messages before it find no
    // user data and go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TopLevelWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self || !self->window_) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (const auto handled = self->frameMessage(message, wParam, lParam)) {
        return *handled;
    }
    return self->handleMessage(message, wParam, lParam);
}

std::optional<LRESULT> TopLevelWindow::frameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DPICHANGED: {
            // HIWORD is the new vertical DPI. applyDpi runs before the window takes the suggested
            // rectangle, so the layout after it uses the new font.
            dpi_ = HIWORD(wParam);
            applyDpi();
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            layout();
            return 0;
        }
        case WM_QUERYENDSESSION:
            // While a reason is held the session's end is refused, and Windows can show that
            // reason.
            return heldBecause_ ? FALSE : TRUE;
        case WM_ENDSESSION:
            if (wParam) {
                endAtOnce("the Windows session ended");
                // The C streams are flushed here because TerminateProcess runs no library ending
                // code.
                std::fflush(nullptr);
                // Not ExitProcess alone: it stops the program's other threads wherever they are
                // and then runs the libraries' ending code, which would wait forever for a lock
                // one of those threads held.
                TerminateProcess(GetCurrentProcess(), SessionEndedExitCode);
                ExitProcess(SessionEndedExitCode);  // only if the process could not end itself so
            }
            return 0;
        default:
            return std::nullopt;
    }
}

}  // namespace zelmark::win32
