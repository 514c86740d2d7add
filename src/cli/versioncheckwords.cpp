#include "versioncheckwords.h"

#include "benchtexts.h"
#include "boxtexts.h"
#include "imageheader.h"
#include "protocol.h"
#include "versiontext.h"

namespace zelmark {

using namespace flashtext;

namespace {

// The version as the window's device box shows it: "Corrupt" for a damaged program.
std::string shownVersion(const VersionCheck& check) {
    return deviceBoxTexts(check.reading.info).currentVersion;
}

}  // namespace

std::string versionCheckText(const VersionCheck& check, std::uint16_t before,
                             const FlashReport& report) {
    constexpr unsigned waitS = protocol::ReconnectWaitMs / 1000;
    switch (check.result) {
        case VersionCheck::Result::Verified:
            return report.text(Verified).arg(shownVersion(check));
        case VersionCheck::Result::OtherVersion:
            if (check.reading.info.currentVersion == before) {
                return report.text(StillReports).arg(shownVersion(check));
            }
            return report.text(ReportsOther)
                .arg(shownVersion(check), VersionText(MainVersion(embeddedImage())));
        case VersionCheck::Result::NotUnplugged:
            return report.text(NotUnplugged).arg(waitS);
        case VersionCheck::Result::NotReconnected:
            return report.text(NotReconnected).arg(waitS);
        case VersionCheck::Result::Unreadable:
            return report.text(VersionUnreadable);
        case VersionCheck::Result::Stopped:
            return report.text(VerifyStopped);
    }
    return {};
}

nlohmann::json versionCheckFields(const VersionCheck& check) {
    const char* results[] = {"verified",        "other-version", "not-unplugged",
                             "not-reconnected", "unreadable",    "interrupted"};
    const bool read = check.result == VersionCheck::Result::Verified ||
                      check.result == VersionCheck::Result::OtherVersion;
    return {{"result", results[static_cast<int>(check.result)]},
            {"version", read ? nlohmann::json(shownVersion(check)) : nlohmann::json()}};
}

}  // namespace zelmark
