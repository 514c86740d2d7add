#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "deviceinfo.h"
#include "firmwareimage.h"

// One update record: what support needs to tell whether the cable, the device or the PC was at
// fault when an exchange with a Zelmark went wrong. It names the program, the system and the
// time, what the device answered, the wire trace, and how the exchange ended with the text the
// user saw. It holds the device's serial number and nothing about the user.
namespace zelmark {

struct UpdateRecord {
    std::string program;  // name and version: "zelmark-updater 1.0.0"
    std::string system;   // "Linux 6.1.0-18-amd64 x86_64 (Debian GNU/Linux 12 (bookworm))"
    std::chrono::system_clock::time_point time;
    std::string exchange;  // "information query" or "update"
    std::string device;    // where the device was reached, when the program knows it
    // What the device answered to the information query (for an update: the query before it).
    std::optional<DeviceInfo> info;
    std::optional<Verdict> verdict;
    std::string usbSerial;  // the device's USB bridge's serial number, when it reports one
    ImageBytes image = embeddedImage();  // the image the verdict was given against
    std::string outcome;  // one line: "completed", "failed at block 17 (0x6000): ..."
    std::string shown;    // the text the user saw at the end, as it was shown
    std::string trace;    // the wire trace, as zelmark-flash --trace writes it
};

// The record as its text file holds it: "Field: value" lines, then the text shown and the trace.
// It is in English, as support reads it, whatever the language of the run; the text shown to the
// user is quoted as it was shown. The device's values read as the window's device box shows them,
// the verdict and a failure as zelmark-flash says them.
std::string recordText(const UpdateRecord& record);

// The heads of an update's outcome once its transfer was started: completed (every frame
// acknowledged, the whole image sent; a version check may follow), failed at a block, stopped, or
// nothing sent (the device checked went away, or another answered in its place). Any other
// outcome of an update is of a device that was not sent to: refused, left out, declined.
namespace outcomehead {
inline constexpr const char* Completed = "completed: ";
inline constexpr const char* FailedAt = "failed at ";
inline constexpr const char* Stopped = "stopped ";
inline constexpr const char* NotSent = "nothing was sent: ";
}  // namespace outcomehead

// What `zelmark-flash records` lists of one record, read back from its file's head.
struct RecordSummary {
    std::filesystem::path file;
    std::string time;
    std::string serial;  // empty when the device told none
    std::string exchange;
    std::string outcome;
};
std::optional<RecordSummary> readRecordSummary(const std::filesystem::path& file);
// Whether the record is of an update whose transfer was started, and if so whether the whole
// image went to the device.
std::optional<bool> imageSentWhole(const RecordSummary& record);

// The local time as records show it: "2025-01-14 10:32:05 +01:00".
std::string localTimeText(std::chrono::system_clock::time_point time);

// The system the program runs on, in one line.
std::string systemDescription();

}  // namespace zelmark
