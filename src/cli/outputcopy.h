#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// What the tool says, as the user saw it: while an OutputCopy lives, everything written to the
// given streams still goes where it went and is also kept, for the update record. Another thread
// may take the text so far at any time (a program that must end at once writes its records).
namespace zelmark {

class OutputCopy {
public:
    explicit OutputCopy(std::vector<std::ostream*> streams);
    ~OutputCopy();
    OutputCopy(const OutputCopy&) = delete;
    OutputCopy& operator=(const OutputCopy&) = delete;

    // The text so far; a progress line redrawn in place ("\r") counts as its last drawing.
    std::string text() const;

private:
    class Tee final : public std::streambuf {
    public:
        Tee(std::streambuf* original, std::string& copy, std::mutex& mutex)
            : original_(original), copy_(copy), mutex_(mutex) {}
        std::streambuf* original() const { return original_; }

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
        int sync() override { return original_->pubsync(); }

    private:
        std::streambuf* original_;
        std::string& copy_;
        std::mutex& mutex_;
    };

    mutable std::mutex mutex_;
    std::string copy_;
    std::vector<std::ostream*> streams_;
    std::vector<Tee> tees_;
};

}  // namespace zelmark
