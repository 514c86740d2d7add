#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "endatonce.h"

// What a Windows console needs so that the tool behaves there as in a terminal: UTF-8 text shown
// with its Danish letters, the buffer's width for the progress line, Ctrl-C and Ctrl-Break as a
// request to stop, and the confirmation read from the console itself.
namespace zelmark::console {

struct Streams {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool outIsConsole = false;
    bool errIsConsole = false;
    bool inIsConsole = false;
};

// Sets the process's standard streams up: written to a console as UTF-16 (so that no code page
// stands between the tool's UTF-8 and the letters shown), elsewhere as UTF-8 bytes with the
// tool's own line ends. Valid for the life of the process.
Streams standardStreams();

// The width of the console's screen buffer, in columns; 80 without a console.
unsigned columns();

// Whether the console moves its cursor when told (ECMA-48), after asking it to: a service
// bench's lines are then redrawn in place. Consoles before Windows 10 cannot.
bool movesCursor();

// What the console's events do. The first Ctrl-C or Ctrl-Break asks the tool to stop at the next
// safe point (every transfer at its next frame boundary, every record written). A second one, or
// the console's window closed, ends the program at once: the records of the exchanges still
// running are written first (endAtOnce), with the block each had reached, and the program ends
// with exit code 130. Logging off and shutting down reach a console program's handler only when
// it is a service; the session's end is heard by a window of its own (endsessionwindow.h).
void catchInterrupt(EndAtOnce& endAtOnce);
bool interrupted();

enum class ControlAnswer {
    Stop,           // the tool stops at the next safe point
    EndAtOnce,      // the records are written and the program ends at once
    LeaveToSystem,  // not the tool's: the system's own handling
};
// What the handler does with a console event (CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT,
// ...), without ending anything: for a test that gives it the events the console would.
ControlAnswer handleControl(unsigned long event);
// Why the program ended at once on that event, in English for the records.
std::string whyEndedAtOnce(unsigned long event);

// Writes what is still buffered of the standard output and error and ends the process with this
// exit code at once, without running anything else of the program: its other threads may be
// inside the USB library, holding its locks.
[[noreturn]] void endProcessNow(int code);

}  // namespace zelmark::console
