#pragma once

#include <istream>
#include <streambuf>

// Standard input for the confirmation, ended by Ctrl-C wherever the signal falls: also just
// before the read begins, where a read that is merely not restarted would go on waiting for
// Enter. The signal handler calls wakeInterruptibleInput(); a waiting or later read then ends as
// at the end of input.
namespace zelmark {

class InterruptibleInput : public std::streambuf {
public:
    InterruptibleInput();
    ~InterruptibleInput() override;
    InterruptibleInput(const InterruptibleInput&) = delete;
    InterruptibleInput& operator=(const InterruptibleInput&) = delete;

protected:
    int_type underflow() override;

private:
    char buffer_[256];
};

// Async-signal-safe: for the SIGINT handler.
void wakeInterruptibleInput();

}  // namespace zelmark
