/*
 * Swaps each given stream's buffer for a Tee that copies every character into one shared string,
 * under one mutex, and then passes it on to the original buffer. The destructor puts the original
 * buffers back.
 */
#include "outputcopy.h"

#include <sstream>

namespace zelmark {

OutputCopy::Tee::int_type OutputCopy::Tee::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        // EOF carries no character, so nothing is copied or passed on, and not_eof reports
        // success.
        return traits_type::not_eof(c);
    }
    {
        const std::lock_guard lock(mutex_);
        copy_ += traits_type::to_char_type(c);
    }
    return original_->sputc(traits_type::to_char_type(c));
}

std::streamsize OutputCopy::Tee::xsputn(const char* bytes, std::streamsize count) {
    {
        const std::lock_guard lock(mutex_);
        copy_.append(bytes, static_cast<std::size_t>(count));
    }
    return original_->sputn(bytes, count);
}

OutputCopy::OutputCopy(std::vector<std::ostream*> streams) : streams_(std::move(streams)) {
    // Without the reserve, a reallocation would move tees that earlier streams already point at.
    tees_.reserve(streams_.size());  // the streams keep pointers to the tees
    for (std::ostream* stream : streams_) {
        tees_.emplace_back(stream->rdbuf(), copy_, mutex_);
        stream->rdbuf(&tees_.back());
    }
}

OutputCopy::~OutputCopy() {
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        streams_[i]->rdbuf(tees_[i].original());
    }
}

std::string OutputCopy::text() const {
    std::string copy;
    {
        const std::lock_guard lock(mutex_);
        copy = copy_;
    }
    std::istringstream lines(copy);
    std::string line;
    std::string text;
    while (std::getline(lines, line)) {
        // A line "10%\r20%" becomes "20%". Every kept line ends in a newline, even an unfinished
        // last one.
        const std::size_t redrawn = line.rfind('\r');
        text += (redrawn == std::string::npos ? line : line.substr(redrawn + 1)) + "\n";
    }
    return text;
}

}  // namespace zelmark
