#include "endsessionwindow.h"

#include <windows.h>

#include <thread>

#include "flashtool.h"
#include "windowsconsole.h"

namespace zelmark::console {

namespace {

EndAtOnce* endingAtOnce = nullptr;

LRESULT CALLBACK onSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            // The session may end: the records are written once it does (WM_ENDSESSION), which
            // takes a moment, well within the time Windows gives.
            return TRUE;
        case WM_ENDSESSION:
            if (wParam) {
                if (endingAtOnce != nullptr) {
                    endingAtOnce->now(whySessionEnded(static_cast<long long>(lParam)));
                }
                endProcessNow(ExitInterrupted);
            }
            return 0;  // another program kept the session from ending: the tool goes on
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

void runWindow() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = onSessionMessage;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = SessionWindowClass;
    if (!RegisterClassW(&windowClass)) {
        return;
    }
    // Top-level, never shown: Windows sends the session's messages to every top-level window.
    const HWND window = CreateWindowExW(0, SessionWindowClass, L"zelmark-flash", WS_OVERLAPPED, 0,
                                        0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
}

}  // namespace

void watchSessionEnd(EndAtOnce& endAtOnce) {
    endingAtOnce = &endAtOnce;
    std::thread(runWindow).detach();
}

std::string whySessionEnded(long long endSessionFlags) {
    return (endSessionFlags & ENDSESSION_LOGOFF) != 0
               ? "the program was ended at once: the user logged off"
               : "the program was ended at once: Windows shut down or restarted";
}

}  // namespace zelmark::console
