#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "flashreport.h"
#include "versioncheck.h"

// How the check of a device's new version ended, in the tool's words and in its JSON report, for
// one device and for each device of a bench.
namespace zelmark {

// "verified 1.05", "the device still reports 1.04" (before: the version read before the update).
std::string versionCheckText(const VersionCheck& check, std::uint16_t before,
                             const FlashReport& report);
// {"result": "verified", "version": "1.05"}; the version is null when none was read.
nlohmann::json versionCheckFields(const VersionCheck& check);

}  // namespace zelmark
