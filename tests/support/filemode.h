#pragma once

#ifndef _WIN32
#include <sys/stat.h>

#include <filesystem>

// The rights of a folder or file as `ls -l` shows them (0700), the entry itself and not where a
// link leads.
inline mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : mode_t{07777};
}

// Sets the process's umask for one test and puts back the one before.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : before_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(before_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t before_;
};
#endif
