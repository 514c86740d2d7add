#include "tracefile.h"

#include <fcntl.h>
#include <cerrno>
#include <filesystem>
#include <system_error>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace zelmark {

namespace {

#ifdef _WIN32
// The C library's calls under their Windows names; a path is UTF-8 and goes to Windows wide.
int openForWriting(const std::string& path) {
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    return ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}
long writeSome(int fd, const char* bytes, std::size_t count) {
    return ::_write(fd, bytes, static_cast<unsigned>(count));
}
int closeFile(int fd) {
    return ::_close(fd);
}
#else
int openForWriting(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}
long writeSome(int fd, const char* bytes, std::size_t count) {
    return ::write(fd, bytes, count);
}
int closeFile(int fd) {
    return ::close(fd);
}
#endif

}  // namespace

TraceFile::Buffer::Buffer() {
    setp(data_.data(), data_.data() + data_.size());
}

bool TraceFile::Buffer::flush() {
    const char* next = pbase();
    while (next < pptr() && firstError == 0) {
        const long written = writeSome(fd, next, static_cast<std::size_t>(pptr() - next));
        if (written < 0) {
            if (errno != EINTR) {
                firstError = errno;
            }
            continue;
        }
        next += written;
    }
    // After a failure the rest is dropped: a trace with a hole in it would mislead.
    setp(data_.data(), data_.data() + data_.size());
    return firstError == 0;
}

TraceFile::Buffer::int_type TraceFile::Buffer::overflow(int_type c) {
    if (fd < 0 || !flush()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int TraceFile::Buffer::sync() {
    return fd >= 0 && flush() ? 0 : -1;
}

TraceFile::TraceFile() : stream_(&buffer_) {}

TraceFile::~TraceFile() {
    close();
}

int TraceFile::open(const std::string& path) {
    // Windows refuses a folder as "access denied"; both systems say what it is.
    std::error_code ignored;
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    if (std::filesystem::is_directory(file, ignored)) {
        return EISDIR;
    }
    buffer_.fd = openForWriting(path);
    return buffer_.fd < 0 ? errno : 0;
}

int TraceFile::close() {
    if (buffer_.fd >= 0) {
        buffer_.flush();
        if (closeFile(buffer_.fd) != 0 && buffer_.firstError == 0 && errno != EINTR) {
            buffer_.firstError = errno;  // a network file system reports a lost write here
        }
        buffer_.fd = -1;
    }
    return buffer_.firstError;
}

}  // namespace zelmark
