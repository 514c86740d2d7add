#include "windowsconsole.h"

#include <windows.h>
// windows.h first.
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

#include "flashtool.h"
#include "widetext.h"

namespace zelmark::console {

namespace {

std::atomic<bool> interruptRequested{false};
// The console whose line the tool is waiting for, while it waits (the confirmation).
std::atomic<HANDLE> readingFrom{nullptr};

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// Writes to a console in UTF-16. Bytes are held until a whole UTF-8 character has come, so that
// a letter split between two writes is never shown as two wrong ones.
class ConsoleWriter final : public std::streambuf {
public:
    explicit ConsoleWriter(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending_ += traits_type::to_char_type(c);
            if (c == '\n' || pending_.size() >= 256) {
                flushWhole();
            }
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        pending_.append(bytes, static_cast<std::size_t>(count));
        flushWhole();
        return count;
    }
    int sync() override {
        flushWhole();
        return 0;
    }

private:
    void flushWhole() {
        // The end of the last whole character: a lead byte without all its continuation bytes
        // stays for the next write.
        std::size_t end = pending_.size();
        for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
            const auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
            if ((byte & 0xC0) == 0x80) {
                continue;  // a continuation byte: look further back for its lead
            }
            const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (needed > back) {
                end = pending_.size() - back;
            }
            break;
        }
        if (end == 0) {
            return;
        }
        const std::wstring wide = toWide(std::string_view(pending_).substr(0, end));
        DWORD written = 0;
        WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        pending_.erase(0, end);
    }

    HANDLE console_;
    std::string pending_;
};

// Reads lines typed into the console in UTF-16 and hands them on as UTF-8. A read that Ctrl-C
// ended comes back empty: the end of input, as the interrupted read on Linux.
class ConsoleReader final : public std::streambuf {
public:
    explicit ConsoleReader(HANDLE console) : console_(console) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        wchar_t typed[512];
        DWORD count = 0;
        readingFrom = console_;
        const bool read =
            !interruptRequested && ReadConsoleW(console_, typed, 512, &count, nullptr);
        readingFrom = nullptr;
        if (!read || count == 0 || interruptRequested) {
            // Ctrl-C ends the read at once, and the console calls the handler on a thread of its
            // own: wait for it a moment, so that the tool says "interrupted", not "declined".
            for (int slice = 0; slice < 50 && !interruptRequested; ++slice) {
                Sleep(10);
            }
            return traits_type::eof();
        }
        line_ = toUtf8(std::wstring_view(typed, count));
        // The console ends a line with CR LF; the tool reads lines ended by LF.
        std::erase(line_, '\r');
        if (line_.empty()) {
            return traits_type::eof();
        }
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    HANDLE console_;
    std::string line_;
};

EndAtOnce* endingAtOnce = nullptr;

// The system calls it on a thread of its own. Returning from it after a close event lets the
// system end the process (about 5 s after the window was closed, at the latest): the records are
// written here, and the program ends itself.
BOOL WINAPI onControl(DWORD event) {
    switch (handleControl(event)) {
        case ControlAnswer::Stop:
            return TRUE;
        case ControlAnswer::EndAtOnce:
            if (endingAtOnce != nullptr) {
                endingAtOnce->now(whyEndedAtOnce(event));
            }
            endProcessNow(ExitInterrupted);
        case ControlAnswer::LeaveToSystem:
            break;
    }
    return FALSE;
}

}  // namespace

Streams standardStreams() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    // Whatever is not a console gets the bytes as they are: UTF-8 with LF line ends, as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);

    static ConsoleWriter outWriter(out);
    static ConsoleWriter errWriter(err);
    static ConsoleReader inReader(in);
    static std::ostream consoleOut(&outWriter);
    static std::ostream consoleErr(&errWriter);
    static std::istream consoleIn(&inReader);
    const bool outConsole = isConsole(out);
    const bool errConsole = isConsole(err);
    const bool inConsole = isConsole(in);
    return Streams{outConsole ? consoleOut : std::cout,
                   errConsole ? consoleErr : std::cerr,
                   inConsole ? consoleIn : std::cin,
                   outConsole,
                   errConsole,
                   inConsole};
}

unsigned columns() {
    for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (GetConsoleScreenBufferInfo(GetStdHandle(which), &info) && info.dwSize.X > 0) {
            return static_cast<unsigned>(info.dwSize.X);
        }
    }
    return 80;
}

bool movesCursor() {
    bool all = true;
    bool any = false;
    for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(which);
        DWORD mode = 0;
        if (!GetConsoleMode(handle, &mode)) {
            continue;  // not a console: nothing is drawn in place there
        }
        any = true;
        all = all && ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                      SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0);
    }
    return any && all;
}

ControlAnswer handleControl(unsigned long event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            break;
        case CTRL_CLOSE_EVENT:
            // No stop asked of the transfers first: each running one's record is written as it
            // stands, and says that the program was ended.
            return ControlAnswer::EndAtOnce;
        default:
            // Logging off, shutting down: a service's events; the session's end is the window's.
            return ControlAnswer::LeaveToSystem;
    }
    if (interruptRequested.exchange(true)) {
        return ControlAnswer::EndAtOnce;  // the second press
    }
    // Windows ends a pending read of the console at Ctrl-C; a console that does not (wine's)
    // gets an Enter, so that the read returns and the tool sees the request.
    if (const HANDLE console = readingFrom.load()) {
        INPUT_RECORD enter{};
        enter.EventType = KEY_EVENT;
        enter.Event.KeyEvent.bKeyDown = TRUE;
        enter.Event.KeyEvent.wRepeatCount = 1;
        enter.Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
        enter.Event.KeyEvent.uChar.UnicodeChar = L'\r';
        DWORD written = 0;
        WriteConsoleInputW(console, &enter, 1, &written);
    }
    return ControlAnswer::Stop;
}

std::string whyEndedAtOnce(unsigned long event) {
    switch (event) {
        case CTRL_CLOSE_EVENT:
            return "the program was ended at once: its console window was closed";
        case CTRL_BREAK_EVENT:
            return "the program was ended at once by a second Ctrl-Break";
        default:
            return "the program was ended at once by a second Ctrl-C";
    }
}

void endProcessNow(int code) {
    std::fflush(nullptr);
    // Not ExitProcess: that would run the libraries' own ending code after the other threads
    // were stopped wherever they were, and a lock one of them held would be waited for forever.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    ExitProcess(static_cast<UINT>(code));  // only if this process could not end itself so
}

void catchInterrupt(EndAtOnce& endAtOnce) {
    endingAtOnce = &endAtOnce;
    SetConsoleCtrlHandler(onControl, TRUE);
}

bool interrupted() {
    return interruptRequested.load();
}

}  // namespace zelmark::console
