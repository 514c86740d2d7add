#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "recordfolder.h"
#include "tempdir.h"

// What a run of zelmark-flash left in its records folder, for the tests of the program on Linux
// and on Windows alike.
namespace recordsleft {

// The update records in that folder, newest first, each as its text.
inline std::vector<std::string> recordsIn(const std::filesystem::path& folder) {
    std::vector<std::string> texts;
    for (const auto& file : zelmark::RecordFolder(folder).records()) {
        const std::vector<std::uint8_t> bytes = TempDir::read(file);
        texts.emplace_back(bytes.begin(), bytes.end());
    }
    return texts;
}

// The record of the device with this serial number; empty if there is none.
inline std::string recordOf(const std::vector<std::string>& records, const std::string& serial) {
    for (const std::string& record : records) {
        if (record.find("Serial number: " + serial + "\n") != std::string::npos) {
            return record;
        }
    }
    return {};
}

// What a record's line that begins with field ("Outcome: ") says after it; empty if no line
// does.
inline std::string fieldOf(const std::string& record, const std::string& field) {
    for (std::size_t start = 0; start < record.size();) {
        const std::size_t end = std::min(record.find('\n', start), record.size());
        if (record.compare(start, field.size(), field) == 0) {
            return record.substr(start + field.size(), end - start - field.size());
        }
        start = end + 1;
    }
    return {};
}

}  // namespace recordsleft
