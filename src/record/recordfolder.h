#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "updaterecord.h"

// The folder of update records: one text file per exchange, named by its local time so that the
// names sort oldest first, the newest RecordsKept of them kept.
namespace zelmark {

inline constexpr std::size_t RecordsKept = 20;

// The user's own folder for such data. Linux: $XDG_STATE_HOME/zelmark-updater/records, by
// default ~/.local/state/zelmark-updater/records. Windows: %LOCALAPPDATA%\Zelmark Updater\records.
// Empty when the system names no such folder.
std::filesystem::path defaultRecordsFolder();

// Where the records of a virtual device go (the demo, zelmark-flash --simulate): apart from the
// real ones, which they never push out.
inline std::filesystem::path virtualRecordsFolder(const std::filesystem::path& folder) {
    return folder.empty() ? folder : folder / "virtual";
}

class RecordFolder {
public:
    explicit RecordFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& path() const { return folder_; }

    // Writes the record, then removes all but the newest RecordsKept. Never throws: a folder
    // that cannot be made or written, or a full disk, means no record and nothing else, and
    // never a half-written file. Returns the file written.
    std::optional<std::filesystem::path> save(const UpdateRecord& record) const noexcept;

    // The records, newest first. Other files in the folder are not records.
    std::vector<std::filesystem::path> records() const;

    // A record's file name: "2025-01-14_103205_123.txt", with "_01", "_02", ... before ".txt"
    // for a second record of the same millisecond.
    static std::string fileName(std::chrono::system_clock::time_point time, unsigned repeat);

private:
    std::filesystem::path folder_;
};

}  // namespace zelmark
