#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// zelmark-flash run as a program, as a shell or a script runs it: standard output and error
// captured, standard input empty (or a terminal on Linux), and a way to press Ctrl-C while it
// runs. Linux forks it on pipes or a pseudo-terminal; Windows starts it with CreateProcess (the
// tests run under wine).
namespace flashprocess {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
    bool ended = true;  // false: the program did not end and was killed
};

// The running program, for a test that acts while it runs.
struct Child {
    // Ctrl-C as the user gives it: typed on its terminal when it has one, else the signal a
    // shell sends (Linux); on Windows the console's Ctrl-Break to its process group, which wine
    // does not deliver to a program without a console (flash_console_tests.cpp types Ctrl-C in a
    // console instead).
    std::function<void()> pressCtrlC;
    // Linux: a signal to the program, as a closed terminal (SIGHUP), a request to end (SIGTERM)
    // or a kill (SIGKILL) sends it.
    std::function<void(int signal)> signal = [](int) {};
};

struct Launch {
    explicit Launch(std::vector<std::string> arguments) : args(std::move(arguments)) {}
    std::vector<std::string> args;
    // Variables set for the program, on top of this process's environment.
    std::map<std::string, std::string> environment;
    // Linux: standard input and output on one terminal of this width, as in a shell; otherwise
    // standard input is empty and standard output a pipe.
    bool terminal = false;
    unsigned short columns = 80;
    // Called as output arrives; returns true once it has acted, and is not called again.
    std::function<bool(const std::string& out, const std::string& err, const Child&)> onOutput;
};

Outcome run(const std::string& program, const Launch& launch);

// Where the tests find a program built beside them: a path as it is on Linux; on Windows the
// name in this test program's own folder (ctest runs it elsewhere, and wine knows no Linux path).
std::string programPath(const std::string& builtProgram);

}  // namespace flashprocess
