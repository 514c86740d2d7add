#pragma once

#include <istream>
#include <memory>
#include <ostream>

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

// Ctrl-C and Ctrl-Break from now on set the flag that interrupted() reads; a second one ends the
// program at once, as the system would.
void catchInterrupt();
bool interrupted();
// What the system calls for Ctrl-C (CTRL_C_EVENT) or Ctrl-Break (CTRL_BREAK_EVENT): for a test
// that cannot press the keys in a console.
int handleControl(unsigned long event);

}  // namespace zelmark::console
