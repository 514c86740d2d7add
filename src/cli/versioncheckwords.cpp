/*
 * Turns a VersionCheck into the sentence the tool says, through words::versionCheckText in the
 * report's language, and into the object stored under "verify" in the JSON report.
 */
#include "versioncheckwords.h"

#include "boxtexts.h"
#include "words.h"

namespace zelmark {

std::string versionCheckText(const VersionCheck& check, std::uint16_t before,
                             const FlashReport& report) {
    return words::versionCheckText(check, before, embeddedImage(), report.language());
}

nlohmann::json versionCheckFields(const VersionCheck& check) {
    // Indexed by the result's integer value, so this order must follow the declaration of
    // VersionCheck::Result.
    const char* results[] = {"verified",        "other-version", "not-unplugged",
                             "not-reconnected", "unreadable",    "interrupted"};
    // Only these two results come from a reply that carried a version; for every other result
    // "version" is null.
    const bool read = check.result == VersionCheck::Result::Verified ||
                      check.result == VersionCheck::Result::OtherVersion;
    const std::string shown = deviceBoxTexts(check.reading.info).currentVersion;
    return {{"result", results[static_cast<int>(check.result)]},
            {"version", read ? nlohmann::json(shown) : nlohmann::json()}};
}

}  // namespace zelmark
