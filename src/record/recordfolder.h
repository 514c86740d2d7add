#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "updaterecord.h"

// The folder of update records: one text file per exchange, named by its local time so that the
// names sort oldest first, kept within a bound on their total size (recordrotation.h says which
// go). Several exchanges, in one process or in several, may save into it at once: no record ever
// replaces another.
namespace zelmark {

// The bound on a records folder's total size, in bytes: 256 MiB. A device's newest record is mostly
// that of its update, whose wire trace holds every block frame: about 150 KB for a clean update of
// the whole image (152,225 bytes). The bound holds such records of some 1,700 devices: the newest
// of a thousand devices, with room left for longer traces of resends, information queries and
// older records. A count could not: a bench of twenty run twice would push its own first run out.
inline constexpr std::uintmax_t RecordsBound = 256ull * 1024 * 1024;

// The user's own folder for such data. Linux: $XDG_STATE_HOME/zelmark-updater/records, by
// default ~/.local/state/zelmark-updater/records. Windows: %LOCALAPPDATA%\Zelmark Updater\records.
// Empty when the system names no such folder.
std::filesystem::path defaultRecordsFolder();

// Where the records of virtual devices go (the demo, zelmark-flash --simulate): the sub-folder
// "virtual" of the records folder, within a bound of its own, so that trying the program out never
// pushes the record of a real device out. Empty when the records folder is.
std::filesystem::path virtualRecordsFolder(const std::filesystem::path& folder);

class RecordFolder {
public:
    explicit RecordFolder(std::filesystem::path folder, std::uintmax_t bound = RecordsBound)
        : folder_(std::move(folder)), bound_(bound) {}

    const std::filesystem::path& path() const { return folder_; }

    // Writes the record under a name no other record has, then removes the records over the
    // bound (recordrotation.h), and scratch files older than StaleScratchAge. The folder is made,
    // or tightened, to be the user's alone (privatefiles.h). Never throws: a folder that cannot be
    // made or written, or a full disk, means no record and nothing else, and never a
    // half-written file. Returns the file written.
    std::optional<std::filesystem::path> save(const UpdateRecord& record) const noexcept;

    // The records, newest first: the regular files with a record's name. Links (never followed),
    // sub-folders and other files are not records; a record the user cannot read is still one.
    std::vector<std::filesystem::path> records() const;

    // A record's file name: "2025-01-14_103205_123.txt", with "_01", "_02", ... before ".txt"
    // for a second record of the same millisecond.
    static std::string fileName(std::chrono::system_clock::time_point time, unsigned repeat);

    // A record is written into a scratch file of its writer's own first, then given its name.
    // A scratch file this old is left from a program that ended while writing, and is removed;
    // a younger one may be in use by a writer right now.
    static constexpr std::chrono::hours StaleScratchAge{1};

private:
    std::filesystem::path folder_;
    std::uintmax_t bound_;
};

}  // namespace zelmark
