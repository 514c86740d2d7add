/*
 * Starts the program with fork and execv, its standard error always on a pipe and its standard
 * output either on a second pipe or on a pseudo-terminal that is also its standard input. One poll
 * loop then reads both until each reaches its end, appending what arrives to the outcome. After
 * each pass it offers the output so far to the launch's callback until the callback acts. It kills
 * the program once the hang guard passes. The exit status is collected last, after both readers
 * are closed.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "flashprocess.h"

namespace flashprocess {

namespace {

// A program that has not ended after this long is taken as hung, killed, and reported so: it
// guards the run, it does not measure it.
constexpr auto HangGuard = std::chrono::seconds(60);

}  // namespace

Outcome run(const std::string& program, const Launch& launch) {
    int errPipe[2];
    int outPipe[2] = {-1, -1};
    int master = -1;
    int slave = -1;
    // Any setup failure returns a default Outcome: code -1, nothing captured.
    if (::pipe(errPipe) != 0) {
        return {};
    }
    if (launch.terminal) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = launch.columns;
        if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
            return {};
        }
    } else if (::pipe(outPipe) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    // In the child, a new session lets the slave become its controlling terminal, so a Ctrl-C byte
    // written to the master reaches it as SIGINT.
    if (child == 0) {
        if (launch.terminal) {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, STDIN_FILENO);
            ::dup2(slave, STDOUT_FILENO);
        } else {
            const int devNull = ::open("/dev/null", O_RDONLY);
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(outPipe[1], STDOUT_FILENO);
        }
        ::dup2(errPipe[1], STDERR_FILENO);
        for (const auto& [name, value] : launch.environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        // In a cross build the program runs under the build's emulator, as the tests do.
        std::string runner = ZELMARK_PROGRAM_RUNNER;
        // argv points into these local copies, which live until execv; with a runner, the runner
        // is argv[0] and gets the program as its first argument. If execv fails, the child exits
        // with 127.
        std::vector<std::string> copies = launch.args;
        std::string path = program;
        std::vector<char*> argv;
        if (!runner.empty()) {
            argv.push_back(runner.data());
        }
        argv.push_back(path.data());
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(errPipe[1]);
    // The parent has closed its copies of the child's write ends, so each read sees its end once
    // the child ends.
    const int outFd = launch.terminal ? master : outPipe[0];
    if (launch.terminal) {
        ::close(slave);
    } else {
        ::close(outPipe[1]);
    }

    Outcome result;
    const int terminal = launch.terminal ? master : -1;
    const Child running{[child, terminal] {
                            if (terminal >= 0) {
                                const char key = 0x03;
                                (void)!::write(terminal, &key, 1);
                            } else {
                                ::kill(child, SIGINT);
                            }
                        },
                        [child](int signal) { ::kill(child, signal); }};
    // With no callback, acted starts true and nothing is ever called.
    bool acted = !launch.onOutput;
    const auto giveUpAt = std::chrono::steady_clock::now() + HangGuard;
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (std::chrono::steady_clock::now() > giveUpAt) {
            ::kill(child, SIGKILL);
            result.ended = false;
            break;
        }
        // A 100 ms poll lets the hang guard be checked often; a failed poll is simply retried.
        if (::poll(fds, 2, 100) < 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                // End of the pipe; a terminal whose program has ended reads EIO.
                fds[i].fd = -1;
                --open;
            }
        }
        // The callback runs after every pass, even one that read nothing.
        if (!acted) {
            acted = launch.onOutput(result.out, result.err, running);
        }
    }
    ::close(outFd);
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // As a shell reports it: a normal exit gives its status, a death by signal 128 plus the
    // signal, so SIGKILL (9) gives 137.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// On Linux the built program's path is used as given.
std::string programPath(const std::string& builtProgram) {
    return builtProgram;
}

}  // namespace flashprocess
