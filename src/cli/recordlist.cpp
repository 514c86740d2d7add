#include "recordlist.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "flashreport.h"
#include "flashtool.h"
#include "recordfolder.h"
#include "recordtexts.h"

namespace zelmark {

using namespace flashtext;

namespace {

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::optional<std::string> wholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Listed {
    std::filesystem::path file;
    bool isVirtual;
};

// The records of real devices and of virtual ones, merged newest first by their names, which
// sort by time.
std::vector<Listed> recordsOfBoth(const std::filesystem::path& folder) {
    std::vector<Listed> listed;
    for (const auto& file : RecordFolder(folder).records()) {
        listed.push_back({file, false});
    }
    for (const auto& file : RecordFolder(virtualRecordsFolder(folder)).records()) {
        listed.push_back({file, true});
    }
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        return a.file.filename().string() > b.file.filename().string();
    });
    return listed;
}

// The records whose device has the serial number, as the record names it ("4661"). A record whose
// head cannot be read names none.
std::vector<Listed> recordsOfSerial(const std::vector<Listed>& listed, std::uint16_t serial) {
    std::vector<Listed> found;
    for (const Listed& each : listed) {
        const std::optional<RecordSummary> summary = readRecordSummary(each.file);
        if (!summary) {
            continue;
        }
        const std::string& text = summary->serial;
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (!text.empty() && error == std::errc() && end == text.data() + text.size() &&
            value == serial) {
            found.push_back(each);
        }
    }
    return found;
}

// What is said when no record is listed: none in the folder, or none of the serial number asked
// for.
std::string noneListed(const FlashOptions& options, const std::filesystem::path& folder) {
    return options.serial ? say(NoRecordsOfSerial, options.language)
                                .arg(std::to_string(*options.serial), utf8(folder))
                                .str()
                          : say(NoRecords, options.language).arg(utf8(folder)).str();
}

// --last: the newest record of a real device that can be read, whole. Support asks for it after an
// update went wrong, and a try of the demo or of --simulate since then must not hide it. Only
// when no real device has left one is the newest virtual one printed, said so before it.
int printLast(const std::vector<Listed>& listed, const std::filesystem::path& folder,
              const FlashOptions& options, std::ostream& out, FlashReport& report) {
    for (const bool isVirtual : {false, true}) {
        for (const Listed& each : listed) {
            if (each.isVirtual != isVirtual) {
                continue;
            }
            const std::optional<std::string> text =
                readRecordSummary(each.file) ? wholeFile(each.file) : std::nullopt;
            if (!text) {
                continue;  // one the user cannot read, or a file of another making
            }
            report.set("file", utf8(each.file));
            report.set("virtual", each.isVirtual);
            report.set("record", *text);
            if (!options.json) {
                if (each.isVirtual) {
                    out << say(LastIsVirtual, options.language).str() << "\n";
                }
                out << *text;
            }
            return ExitSuccess;
        }
    }
    if (!options.json) {
        out << noneListed(options, folder) << "\n";
    }
    return ExitSuccess;
}

}  // namespace

int listRecords(const FlashOptions& options, const std::filesystem::path& folder, std::ostream& out,
                FlashReport& report) {
    const std::uint8_t language = options.language;
    if (folder.empty()) {
        report.set("message", say(NoRecordsFolder, language).str());
        if (!options.json) {
            out << say(NoRecordsFolder, language).str() << "\n";
        }
        return ExitSuccess;
    }
    const std::vector<Listed> files = options.serial
                                          ? recordsOfSerial(recordsOfBoth(folder), *options.serial)
                                          : recordsOfBoth(folder);
    report.set("folder", utf8(folder));
    if (options.serial) {
        report.set("serial", std::to_string(*options.serial));
    }
    if (files.empty()) {
        if (!options.json) {
            out << noneListed(options, folder) << "\n";
        }
        report.set("records", nlohmann::json::array());
        return ExitSuccess;
    }
    if (options.last) {
        return printLast(files, folder, options, out, report);
    }
    nlohmann::json entries = nlohmann::json::array();
    if (!options.json) {
        out << (options.serial ? say(RecordsOfSerialIn, language)
                                     .arg(std::to_string(*options.serial), utf8(folder))
                                     .str()
                               : say(RecordsIn, language).arg(utf8(folder)).str())
            << "\n";
    }
    for (const auto& [file, isVirtual] : files) {
        const std::optional<RecordSummary> summary = readRecordSummary(file);
        if (!summary) {
            continue;  // one the user cannot read, or a file of another making under its name
        }
        entries.push_back({{"file", utf8(file)},
                           {"time", summary->time},
                           {"serial", summary->serial},
                           {"exchange", summary->exchange},
                           {"outcome", summary->outcome},
                           {"virtual", isVirtual}});
        if (!options.json) {
            const std::string serial = summary->serial.empty()
                                           ? say(NoRecordSerial, language).str()
                                           : say(RecordSerial, language).arg(summary->serial).str();
            out << summary->time << "  " << serial << "  " << summary->exchange << "  "
                << summary->outcome
                << (isVirtual ? "  " + say(VirtualRecordMark, language).str() : std::string())
                << "\n";
        }
    }
    report.set("records", entries);
    return ExitSuccess;
}

}  // namespace zelmark
