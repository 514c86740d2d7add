/*
 * Writes an UpdateRecord as its English text and reads a record file's head back. recordText
 * writes the field lines, an empty line, then the shown text and the trace. readRecordSummary
 * depends on that layout: it reads up to the first empty line and matches the same field
 * constants. imageSentWhole sorts a summary's outcome by the outcomehead prefixes.
 */
#include "updaterecord.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include "boxtexts.h"
#include "localtime.h"
#include "words.h"

namespace zelmark {

namespace {

// The head's field names, which readRecordSummary looks for.
constexpr const char* FieldTime = "Time: ";
constexpr const char* FieldExchange = "Exchange: ";
constexpr const char* FieldSerial = "Serial number: ";
constexpr const char* FieldOutcome = "Outcome: ";

// How far local time is ahead of UTC, in seconds.
long utcOffsetSeconds(std::time_t time, std::tm local) {
#ifdef _WIN32
    // This reads the local calendar fields as if they were UTC, and the difference from the true
    // time is the offset: for 10:32 local at +01:00, 3600.
    return static_cast<long>(_mkgmtime(&local) - time);
#else
    return static_cast<long>(timegm(&local) - time);
#endif
}

}  // namespace

std::string localTimeText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    const std::tm local = localCalendar(seconds);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    const long offset = utcOffsetSeconds(seconds, local);
    // The sign is split from the magnitude so that minutes never print negative: -19800 s is 330
    // minutes, printed -05:30.
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[32];
    std::snprintf(zone, sizeof zone, " %c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return std::string(text) + zone;
}

std::string recordText(const UpdateRecord& record) {
    std::ostringstream text;
    text << "Zelmark Updater record\n"
         << "Program: " << record.program << "\n"
         << "System: " << record.system << "\n"
         << FieldTime << localTimeText(record.time) << "\n"
         << FieldExchange << record.exchange << "\n";
    if (!record.device.empty()) {
        text << "Device: " << record.device << "\n";
    }
    if (record.info) {
        const DeviceInfo& info = *record.info;
        const DeviceBoxTexts box = deviceBoxTexts(info);
        const std::string code = std::to_string(info.model);
        // When the shown model name is just the code's text, the code is written once rather than
        // twice.
        text << "Model: " << (box.model == code ? code : box.model + " (" + code + ")") << "\n"
             << FieldSerial << box.serialNumber << "\n";
        if (!record.usbSerial.empty()) {
            text << "USB serial number: " << record.usbSerial << "\n";
        }
        text << "Current version: " << box.currentVersion << "\n"
             << "Updater version: " << box.updaterVersion.value_or("none shown") << "\n"
             << "Submodel: " << unsigned{info.submodel} << "\n";
    }
    // A verdict is written only together with the info it was given on, since verdictText needs
    // both.
    if (record.info && record.verdict) {
        text << "Verdict: "
             << words::verdictText(*record.info, *record.verdict, record.image, LangEnglish)
             << "\n";
    }
    // A newline is added only when the shown text lacks one, so exactly one empty line precedes
    // the trace heading.
    text << FieldOutcome << record.outcome << "\n"
         << "\nShown to the user:\n"
         << record.shown << (record.shown.empty() || record.shown.back() == '\n' ? "" : "\n")
         << "\nWire trace (ms from the start of the exchange):\n"
         << record.trace;
    return text.str();
}

std::optional<bool> imageSentWhole(const RecordSummary& record) {
    if (record.exchange != "update") {
        return std::nullopt;
    }
    // A completed update gives true and the three heads of an unfinished transfer give false. Any
    // other outcome, or any exchange besides an update, gives nullopt.
    if (record.outcome.starts_with(outcomehead::Completed)) {
        return true;
    }
    for (const char* head : {outcomehead::FailedAt, outcomehead::Stopped, outcomehead::NotSent}) {
        if (record.outcome.starts_with(head)) {
            return false;
        }
    }
    return std::nullopt;
}

std::optional<RecordSummary> readRecordSummary(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    // A file whose first line is not the title gives no summary, so rotation finds no serial for
    // it.
    if (!std::getline(in, line) || line != "Zelmark Updater record") {
        return std::nullopt;
    }
    RecordSummary summary;
    summary.file = file;
    // A field is kept only from a line that starts with its name. A repeated field keeps its last
    // value, and a missing one stays empty.
    auto take = [&line](const char* field, std::string& value) {
        const std::string name(field);
        if (line.rfind(name, 0) == 0) {
            value = line.substr(name.size());
        }
    };
    // The head ends with its first empty line.
    while (std::getline(in, line) && !line.empty()) {
        take(FieldTime, summary.time);
        take(FieldExchange, summary.exchange);
        take(FieldSerial, summary.serial);
        take(FieldOutcome, summary.outcome);
    }
    return summary;
}

}  // namespace zelmark
