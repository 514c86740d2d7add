#pragma once

#include <functional>
#include <mutex>
#include <string>

// A program that must end at once (a second Ctrl-C, the console closed, the session ending)
// first writes what it must not lose: the update records of the exchanges still running. The
// command says what that is while it runs; the program's signal or console handling, on a
// thread of its own and never inside a signal handler, has it done and then ends the process.
namespace zelmark {

class EndAtOnce {
public:
    // What to do before the process ends at once: given why it ends, in English for the records.
    // Empty: nothing.
    void whenEnding(std::function<void(const std::string& why)> action);
    // Does it, once; the caller ends the process afterwards. A command that is just changing its
    // action waits for the action to be done.
    void now(const std::string& why);

private:
    std::mutex mutex_;
    std::function<void(const std::string&)> action_;
    bool done_ = false;
};

}  // namespace zelmark
