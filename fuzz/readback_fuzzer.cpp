// Every file the program reads back, with whatever it may hold: the scratch file version.tmp,
// which the window's information query writes and reads the record back from (the query must
// come to the verdict the file's bytes say, or to "Read beyond end of file"); an update record,
// which `zelmark-flash records` lists (each field it takes is one line); and the settings file
// with the remembered language (the start is in Danish or English, whatever the file holds).
//
// Input: a byte that chooses the file, then its contents. A reader of a new file becomes one more
// row of Files, with its seeds in fuzz/corpus/readback/ beginning with its row's number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "languagechoice.h"
#include "replyquery.h"
#include "scratchfolder.h"
#include "textcatalogue.h"
#include "updaterecord.h"
#include "userpreferences.h"

using namespace zelmark;
using namespace zelmark::fuzz;

namespace {

std::filesystem::path& scratchFolder() {
    static std::filesystem::path folder;
    return folder;
}

// version.tmp: the device's reply as the capture wrote it, read back by the query.
void readScratchReply(const std::vector<std::uint8_t>& contents) {
    FileReplyStore store((scratchFolder() / "version.tmp").string());
    if (queryVerdict(contents, {}, store) != verdictOfBytes(contents)) {
        std::abort();
    }
}

void write(const std::filesystem::path& file, const std::vector<std::uint8_t>& contents) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(contents.data()),
              static_cast<std::streamsize>(contents.size()));
}

bool oneLine(const std::string& field) {
    return field.find('\n') == std::string::npos;
}

// An update record as `zelmark-flash records` reads its head.
void readRecord(const std::vector<std::uint8_t>& contents) {
    const std::filesystem::path file = scratchFolder() / "records" / "2026-12-12_10-00-00.txt";
    write(file, contents);
    if (const auto summary = readRecordSummary(file)) {
        if (!oneLine(summary->time) || !oneLine(summary->serial) || !oneLine(summary->exchange) ||
            !oneLine(summary->outcome)) {
            std::abort();
        }
    }
}

// The settings file with the language a flag press left (XDG_CONFIG_HOME points into the
// scratch folder).
void readSettings(const std::vector<std::uint8_t>& contents) {
    write(scratchFolder() / "config" / "zelmark-updater" / "settings.conf", contents);
    const std::uint8_t language =
        startLanguage(preferences::rememberedLanguage(), preferences::systemLocale());
    if (language != LangDanish && language != LangEnglish) {
        std::abort();
    }
}

struct File {
    const char* name;
    void (*readBack)(const std::vector<std::uint8_t>& contents);
};

constexpr File Files[] = {
    {"version.tmp", readScratchReply},
    {"update record", readRecord},
    {"settings.conf", readSettings},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratchFolder() = fuzz::targetScratchFolder("zelmark-fuzz-files");
    ::setenv("XDG_CONFIG_HOME", (scratchFolder() / "config").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 8192) {
        return 0;
    }
    const File& file = Files[data[0] % std::size(Files)];
    file.readBack(std::vector<std::uint8_t>(data + 1, data + size));
    return 0;
}
