#include "recordfolder.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "localtime.h"
#include "privatefiles.h"
#include "recordrotation.h"

namespace zelmark {

namespace {

constexpr std::string_view TimePattern = "dddd-dd-dd_dddddd_ddd";
constexpr std::string_view RecordSuffix = ".txt";
// How often a rotation is tried when a record that was to go could not be removed yet.
constexpr int RotationAttempts = 5;
constexpr std::string_view ScratchSuffix = ".part";

bool endsWith(const std::string& name, std::string_view suffix) {
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// "2025-01-14_103205_123", the local time of a record's exchange.
bool startsWithTime(const std::string& name) {
    if (name.size() < TimePattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < TimePattern.size(); ++i) {
        if (TimePattern[i] == 'd' ? !isDigit(name[i]) : name[i] != TimePattern[i]) {
            return false;
        }
    }
    return true;
}

// "2025-01-14_103205_123" and ".txt", with "_NN" between them for a repeat.
bool isRecordName(const std::string& name) {
    if (!startsWithTime(name) || !endsWith(name, RecordSuffix)) {
        return false;
    }
    const std::size_t rest = name.size() - TimePattern.size() - RecordSuffix.size();
    const std::size_t at = TimePattern.size();
    return rest == 0 ||
           (rest == 3 && name[at] == '_' && isDigit(name[at + 1]) && isDigit(name[at + 2]));
}

// A writer's scratch file, "2025-01-14_103205_123.4242-7.part" (its process and its count in
// that process); earlier versions of the program wrote "2025-01-14_103205_123.txt.part".
bool isScratchName(const std::string& name) {
    return startsWithTime(name) && endsWith(name, ScratchSuffix);
}

// The regular files in the folder whose names are wanted. An entry's type is read without
// following a link and with an error of its own: an entry whose type cannot be told (a file
// removed meanwhile) is skipped, and the listing goes on.
template <typename Wanted>
std::vector<std::filesystem::path> regularFiles(const std::filesystem::path& folder,
                                                Wanted wanted) {
    std::vector<std::filesystem::path> found;
    std::error_code listing;
    for (std::filesystem::directory_iterator each(folder, listing), end; !listing && each != end;
         each.increment(listing)) {
        std::error_code type;
        const std::filesystem::file_status status = each->symlink_status(type);
        if (!type && std::filesystem::is_regular_file(status) &&
            wanted(each->path().filename().string())) {
            found.push_back(each->path());
        }
    }
    return found;
}

unsigned long processId() {
#ifdef _WIN32
    return static_cast<unsigned long>(_getpid());
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

// Counts the scratch files of this process, so that its threads never share one.
std::atomic<unsigned long> scratchCount{0};

// The record's text in a scratch file that is this writer's alone: named by the process and its
// count, and made only if no such file is there (one left by an earlier process with the same
// id, say).
std::optional<std::filesystem::path> writeScratch(const std::filesystem::path& folder,
                                                  const std::string& timeStem,
                                                  const std::string& text) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path scratch =
            folder / (timeStem + "." + std::to_string(processId()) + "-" +
                      std::to_string(scratchCount++) + std::string(ScratchSuffix));
        switch (writeNewFile(scratch, text)) {
            case NewName::Made:
                return scratch;
            case NewName::Failed:
                return std::nullopt;
            case NewName::Taken:
                break;
        }
    }
    return std::nullopt;
}

// Scratch files left by a program that ended while writing. A young one may be another writer's
// right now, and stays.
void removeStaleScratch(const std::filesystem::path& folder) {
    const auto staleBefore =
        std::filesystem::file_time_type::clock::now() - RecordFolder::StaleScratchAge;
    for (const std::filesystem::path& scratch : regularFiles(folder, isScratchName)) {
        std::error_code error;
        const auto written = std::filesystem::last_write_time(scratch, error);
        if (!error && written < staleBefore) {
            std::filesystem::remove(scratch, error);
        }
    }
}

#ifdef _WIN32
std::filesystem::path environmentFolder(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value != nullptr && *value != L'\0' ? std::filesystem::path(value)
                                               : std::filesystem::path();
}
#else
std::filesystem::path environmentFolder(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::filesystem::path(value)
                                              : std::filesystem::path();
}
#endif

}  // namespace

std::filesystem::path defaultRecordsFolder() {
#ifdef _WIN32
    const std::filesystem::path local = environmentFolder(L"LOCALAPPDATA");
    return local.empty() ? local : local / L"Zelmark Updater" / L"records";
#else
    // A relative XDG_STATE_HOME names no usable folder: it is ignored, and the default under
    // HOME is used.
    std::filesystem::path state = environmentFolder("XDG_STATE_HOME");
    if (state.empty() || state.is_relative()) {
        const std::filesystem::path home = environmentFolder("HOME");
        if (home.empty()) {
            return {};
        }
        state = home / ".local" / "state";
    }
    return state / "zelmark-updater" / "records";
#endif
}

std::filesystem::path virtualRecordsFolder(const std::filesystem::path& folder) {
    return folder.empty() ? folder : folder / "virtual";
}

std::string RecordFolder::fileName(std::chrono::system_clock::time_point time, unsigned repeat) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    const std::tm local = localCalendar(seconds);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() %
        1000;
    char name[64];
    const std::size_t length = std::strftime(name, sizeof name, "%Y-%m-%d_%H%M%S", &local);
    std::snprintf(name + length, sizeof name - length, "_%03d", static_cast<int>(milliseconds));
    std::string text = name;
    if (repeat > 0) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%02u", repeat);
        text += suffix;
    }
    return text + std::string(RecordSuffix);
}

std::optional<std::filesystem::path> RecordFolder::save(const UpdateRecord& record) const noexcept {
    try {
        if (folder_.empty() || !makePrivateFolder(folder_)) {
            return std::nullopt;
        }
        removeStaleScratch(folder_);
        // Written whole beside the records first: a full disk leaves no half record behind.
        std::string timeStem = fileName(record.time, 0);
        timeStem.resize(timeStem.size() - RecordSuffix.size());
        const std::optional<std::filesystem::path> scratch =
            writeScratch(folder_, timeStem, recordText(record));
        if (!scratch) {
            return std::nullopt;
        }
        // The first name of the record's millisecond that nothing has yet; claiming it fails,
        // rather than replaces, when another writer took it first.
        std::optional<std::filesystem::path> file;
        for (unsigned repeat = 0; repeat < 100 && !file; ++repeat) {
            const std::filesystem::path name = folder_ / fileName(record.time, repeat);
            const NewName claimed = moveToFreeName(*scratch, name);
            if (claimed == NewName::Made) {
                file = name;
            } else if (claimed == NewName::Failed) {
                break;
            }
        }
        if (!file) {
            std::error_code error;
            std::filesystem::remove(*scratch, error);
            return std::nullopt;
        }
        // Listed after this record was written: what other writers saved meanwhile can only
        // push older records out, never this one while it is the newest. A record that could not
        // go because another writer had it open for a moment is tried again on a fresh listing;
        // one that stays (the user may not remove it) is passed by after a few tries.
        for (int attempt = 0; attempt < RotationAttempts; ++attempt) {
            if (rotateRecords(records(), bound_)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return file;
    } catch (...) {
        return std::nullopt;  // out of memory, a name the system cannot take: no record
    }
}

std::vector<std::filesystem::path> RecordFolder::records() const {
    std::vector<std::filesystem::path> found = regularFiles(folder_, isRecordName);
    // The names sort by time; the newest first.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.filename().string() > b.filename().string();
    });
    return found;
}

}  // namespace zelmark
