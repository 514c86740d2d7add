#include "recordlist.h"

#include <fstream>
#include <sstream>

#include "flashtool.h"
#include "flashreport.h"
#include "recordfolder.h"
#include "recordtexts.h"

namespace zelmark {

using namespace flashtext;

namespace {

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::string wholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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
    const std::vector<std::filesystem::path> files = RecordFolder(folder).records();
    report.set("folder", utf8(folder));
    if (files.empty()) {
        if (!options.json) {
            out << say(NoRecords, language).arg(utf8(folder)).str() << "\n";
        }
        report.set("records", nlohmann::json::array());
        return ExitSuccess;
    }
    if (options.last) {
        const std::string text = wholeFile(files.front());
        report.set("file", utf8(files.front()));
        report.set("record", text);
        if (!options.json) {
            out << text;
        }
        return ExitSuccess;
    }
    nlohmann::json entries = nlohmann::json::array();
    if (!options.json) {
        out << say(RecordsIn, language).arg(utf8(folder)).str() << "\n";
    }
    for (const std::filesystem::path& file : files) {
        const std::optional<RecordSummary> summary = readRecordSummary(file);
        if (!summary) {
            continue;  // a file of another making under a record's name
        }
        entries.push_back({{"file", utf8(file)},
                           {"time", summary->time},
                           {"serial", summary->serial},
                           {"exchange", summary->exchange},
                           {"outcome", summary->outcome}});
        if (!options.json) {
            const std::string serial = summary->serial.empty()
                                           ? say(NoRecordSerial, language).str()
                                           : say(RecordSerial, language).arg(summary->serial).str();
            out << summary->time << "  " << serial << "  " << summary->exchange << "  "
                << summary->outcome << "\n";
        }
    }
    report.set("records", entries);
    return ExitSuccess;
}

}  // namespace zelmark
