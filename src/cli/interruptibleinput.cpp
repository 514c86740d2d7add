#include "interruptibleinput.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace zelmark {

namespace {

// A pipe the signal handler writes one byte into; the read waits on it beside standard input.
int wakePipe[2] = {-1, -1};

}  // namespace

InterruptibleInput::InterruptibleInput() {
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
}

InterruptibleInput::~InterruptibleInput() = default;

InterruptibleInput::int_type InterruptibleInput::underflow() {
    pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(waits, wakePipe[0] < 0 ? 1 : 2, -1);
        if (ready < 0 && errno == EINTR) {
            continue;  // the handler has written to the pipe: the next poll sees it
        }
        if (ready < 0 || (waits[1].revents & POLLIN) != 0) {
            return traits_type::eof();
        }
        if (waits[0].revents != 0) {
            const ssize_t count = ::read(STDIN_FILENO, buffer_, sizeof(buffer_));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return traits_type::eof();
            }
            setg(buffer_, buffer_, buffer_ + count);
            return traits_type::to_int_type(buffer_[0]);
        }
    }
}

void wakeInterruptibleInput() {
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    }
}

}  // namespace zelmark
