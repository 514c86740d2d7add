// zelmark-flash on Linux: the updater for service benches and scripts, on the Zelmark's serial
// port. The tool's code has no Qt; the program links Qt Core and SerialPort through the serial
// backend and the user's settings (QSettings).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <thread>

#include "flashtool.h"
#include "interruptibleinput.h"
#include "portcheck.h"
#include "recordfolder.h"
#include "serialports.h"
#include "userpreferences.h"

namespace {

std::atomic<bool> interruptRequested{false};
std::atomic<int> signalsCaught{0};
std::atomic<int> lastSignal{0};
int endNowPipe[2] = {-1, -1};

// Ctrl-C, a closed terminal (SIGHUP) and a request to end (SIGTERM) ask the tool to stop at the
// next safe point: every transfer at its next frame boundary, every record written. They also end
// the wait for the confirmation (InterruptibleInput). A second one ends the program within a
// second, once the records of what still runs are written; that is done on a thread of its own,
// since a signal handler may do next to nothing.
void onSignal(int signal) {
    interruptRequested = true;
    lastSignal = signal;
    zelmark::wakeInterruptibleInput();
    if (signalsCaught.fetch_add(1) >= 1 && endNowPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(endNowPipe[1], &byte, 1);
    }
}

std::string whyEnded(int signal) {
    switch (signal) {
        case SIGHUP:
            return "the program was ended at once: its terminal was closed";
        case SIGTERM:
            return "the program was ended at once: it was told to end (SIGTERM)";
        default:
            return "the program was ended at once by a second Ctrl-C";
    }
}

void catchSignals(zelmark::EndAtOnce& endAtOnce) {
    if (::pipe2(endNowPipe, O_CLOEXEC) == 0) {
        std::thread([&endAtOnce] {
            char byte = 0;
            while (::read(endNowPipe[0], &byte, 1) < 0 && errno == EINTR) {
            }
            endAtOnce.now(whyEnded(lastSignal.load()));
            std::cout.flush();
            std::cerr.flush();
            ::_exit(zelmark::ExitInterrupted);
        }).detach();
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
    // A closed pipe or terminal makes a write fail, which the tool notices, instead of ending it.
    ::signal(SIGPIPE, SIG_IGN);
}

unsigned terminalColumns() {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        winsize size{};
        if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
            return size.ws_col;
        }
    }
    return 80;
}

// Every terminal of today moves its cursor when told (ECMA-48), but the one that says it is dumb
// (an editor's shell buffer, say).
bool terminalMovesCursor() {
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

zelmark::RealClock realClock;

// --port PATH, or the one attached (with --device N the one the port list numbers N).
zelmark::AttachedDevice openDevice(const zelmark::FlashOptions& options) {
    if (options.source == zelmark::FlashOptions::Source::Port) {
        return zelmark::zelmarkOnPort(options.port, realClock);
    }
    return zelmark::attachedZelmark(options.device, realClock);
}

}  // namespace

int main(int argc, char** argv) {
    zelmark::InterruptibleInput inputBuffer;
    std::istream input(&inputBuffer);
    // Kept past the end of main: the thread that ends the program at once may still use it.
    auto& endAtOnce = *new zelmark::EndAtOnce;
    catchSignals(endAtOnce);
    const std::vector<std::string> args(argv + 1, argv + argc);
    zelmark::FlashEnvironment env{
        .out = std::cout,
        .err = std::cerr,
        .in = input,
        .inIsTerminal = ::isatty(STDIN_FILENO) == 1,
        .outIsTerminal = ::isatty(STDOUT_FILENO) == 1,
        .errIsTerminal = ::isatty(STDERR_FILENO) == 1,
        .terminalMovesCursor = terminalMovesCursor(),
        .openDevice = openDevice,
        .attachedDevices =
            [](const zelmark::FlashOptions&) { return zelmark::attachedZelmarks(realClock); },
        .portDevice =
            [](const std::string& path) { return zelmark::zelmarkOnPort(path, realClock); },
        .interrupted = [] { return interruptRequested.load(); },
        .endAtOnce = &endAtOnce,
        .columns = terminalColumns,
        .examinePort = zelmark::examinePort,
        .language = zelmark::preferences::usersLanguage(),
        .recordsFolder = zelmark::defaultRecordsFolder()};
    return zelmark::runFlash(args, env);
}
