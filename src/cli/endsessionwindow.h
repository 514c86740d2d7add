#pragma once

#include <string>

#include "endatonce.h"

// The end of the Windows session (the user logs off, Windows shuts down or restarts) as a console
// program hears it. The console's handler gets those events only in a service; every other
// program hears them as messages to its top-level windows (WM_QUERYENDSESSION, then
// WM_ENDSESSION), and a message-only window gets none of them. So the tool keeps a hidden
// top-level window of this class, on a thread of its own with its message loop. When the session
// ends, the window writes the records of the exchanges still running (endAtOnce) and ends the
// program with exit code 130, before Windows ends it.
namespace zelmark::console {

inline constexpr wchar_t SessionWindowClass[] = L"ZelmarkFlashSessionEnd";

// Starts the window's thread; the window is there once the thread has made it. Without a desktop
// to make it on, the tool goes on without it.
void watchSessionEnd(EndAtOnce& endAtOnce);

// Why the program ended at once, in English for the records: endSessionFlags is WM_ENDSESSION's
// lParam (ENDSESSION_LOGOFF when the user logs off).
std::string whySessionEnded(long long endSessionFlags);

}  // namespace zelmark::console
