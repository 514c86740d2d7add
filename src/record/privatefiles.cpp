#include "privatefiles.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace zelmark {

#ifdef _WIN32

bool makePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

bool makePrivateFile(const std::filesystem::path&) {
    return true;
}

NewName writeNewFile(const std::filesystem::path& file, std::string_view bytes) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewName::Taken
                                                                           : NewName::Failed;
    }
    bool written = true;
    while (written && !bytes.empty()) {
        const DWORD chunk =
            bytes.size() < 0x10000000 ? static_cast<DWORD>(bytes.size()) : DWORD{0x10000000};
        DWORD done = 0;
        written = WriteFile(handle, bytes.data(), chunk, &done, nullptr) != 0 && done > 0;
        bytes.remove_prefix(done);
    }
    written = CloseHandle(handle) != 0 && written;
    if (!written) {
        DeleteFileW(file.c_str());
        return NewName::Failed;
    }
    return NewName::Made;
}

NewName moveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to,
                       NameClaim) {
    // Without MOVEFILE_REPLACE_EXISTING the rename fails, at once and as a whole, when the name
    // is taken.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
        return NewName::Made;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? NewName::Taken
                                                                       : NewName::Failed;
}

#else

namespace {

constexpr mode_t PrivateFolder = 0700;
constexpr mode_t PrivateFile = 0600;

// The errors of link() on a file system that has no hard links (FAT, some network shares).
bool noHardLinks(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

// Creates the file only if nothing has its name; O_EXCL does not follow a link either. The umask
// may take bits, even the owner's: fchmod sets the rights as they are meant.
int createPrivate(const std::filesystem::path& file) {
    const int descriptor =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, PrivateFile);
    if (descriptor >= 0) {
        ::fchmod(descriptor, PrivateFile);
    }
    return descriptor;
}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::write(descriptor, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

}  // namespace

bool makePrivateFolder(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), PrivateFolder) == 0) {
            ::chmod(made.c_str(), PrivateFolder);  // the umask may have taken the owner's bits
        } else if (!std::filesystem::is_directory(made, error)) {
            return false;
        }
    }
    // Opened without following a link: the rights changed are those of the folder itself.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return std::filesystem::is_directory(folder, error);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && (status.st_mode & 07777) != PrivateFolder) {
        ::fchmod(descriptor, PrivateFolder);  // when this fails, the folder is used as it is
    }
    ::close(descriptor);
    return true;
}

bool makePrivateFile(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    const bool narrowed =
        ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        ((status.st_mode & 07777) == PrivateFile || ::fchmod(descriptor, PrivateFile) == 0);
    ::close(descriptor);
    return narrowed;
}

NewName writeNewFile(const std::filesystem::path& file, std::string_view bytes) {
    const int descriptor = createPrivate(file);
    if (descriptor < 0) {
        return errno == EEXIST ? NewName::Taken : NewName::Failed;
    }
    const bool written = writeAll(descriptor, bytes);
    if (::close(descriptor) != 0 || !written) {
        ::unlink(file.c_str());
        return NewName::Failed;
    }
    return NewName::Made;
}

NewName moveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to,
                       NameClaim claim) {
    if (claim == NameClaim::HardLink) {
        // link() makes the new name only if nothing has it, at once and as a whole.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return NewName::Made;
        }
        if (errno == EEXIST) {
            return NewName::Taken;
        }
        if (!noHardLinks(errno)) {
            return NewName::Failed;
        }
    }
    // The name is claimed by an empty file of our own, which the rename then replaces. For that
    // moment the name holds an empty file, which readers take for no record.
    const int placeholder = createPrivate(to);
    if (placeholder < 0) {
        return errno == EEXIST ? NewName::Taken : NewName::Failed;
    }
    ::close(placeholder);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        ::unlink(to.c_str());
        return NewName::Failed;
    }
    return NewName::Made;
}

#endif

}  // namespace zelmark
