#include "recordfolder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

#include "localtime.h"

namespace zelmark {

namespace {

constexpr const char* PartSuffix = ".part";

// "2025-01-14_103205_123" and ".txt", with "_NN" between them for a repeat.
bool isRecordName(const std::string& name) {
    const std::string pattern = "dddd-dd-dd_dddddd_ddd";
    if (name.size() < pattern.size() + 4 || name.compare(name.size() - 4, 4, ".txt") != 0) {
        return false;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
        if (pattern[i] == 'd' ? !digit : name[i] != pattern[i]) {
            return false;
        }
    }
    const std::size_t rest = name.size() - pattern.size() - 4;
    return rest == 0 || (rest == 3 && name[pattern.size()] == '_' &&
                         std::isdigit(static_cast<unsigned char>(name[pattern.size() + 1])) &&
                         std::isdigit(static_cast<unsigned char>(name[pattern.size() + 2])));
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
    return text + ".txt";
}

std::optional<std::filesystem::path> RecordFolder::save(const UpdateRecord& record) const noexcept {
    try {
        if (folder_.empty()) {
            return std::nullopt;
        }
        std::error_code error;
        std::filesystem::create_directories(folder_, error);
        if (error) {
            return std::nullopt;
        }
        std::filesystem::path file;
        for (unsigned repeat = 0; repeat < 100 && file.empty(); ++repeat) {
            const std::filesystem::path candidate = folder_ / fileName(record.time, repeat);
            if (!std::filesystem::exists(candidate, error)) {
                file = candidate;
            }
        }
        if (file.empty()) {
            return std::nullopt;
        }
        // Written beside its name first: a full disk leaves no half record behind.
        std::filesystem::path part = file;
        part += PartSuffix;
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out << recordText(record);
            out.close();
            if (!out) {
                std::filesystem::remove(part, error);
                return std::nullopt;
            }
        }
        std::filesystem::rename(part, file, error);
        if (error) {
            std::filesystem::remove(part, error);
            return std::nullopt;
        }
        const std::vector<std::filesystem::path> kept = records();
        for (std::size_t i = RecordsKept; i < kept.size(); ++i) {
            std::filesystem::remove(kept[i], error);
        }
        return file;
    } catch (...) {
        return std::nullopt;  // out of memory, a name the system cannot take: no record
    }
}

std::vector<std::filesystem::path> RecordFolder::records() const {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (std::filesystem::directory_iterator each(folder_, error), end; !error && each != end;
         each.increment(error)) {
        if (each->is_regular_file(error) && isRecordName(each->path().filename().string())) {
            found.push_back(each->path());
        }
    }
    // The names sort by time; the newest first.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.filename().string() > b.filename().string();
    });
    return found;
}

}  // namespace zelmark
