#include "flashreport.h"

#include <algorithm>

#include "flashtexts.h"

namespace zelmark {

using namespace flashtext;

Message FlashReport::text(const Texts& sentence) const {
    return say(sentence, language_);
}

Message FlashReport::text(TextId catalogued) const {
    return say(catalogued, language_);
}

// At least the 19 characters the English rows have always had. A row without a value is its
// label alone.
void FlashReport::row(const Texts& label, const std::string& value) {
    static const Texts* const labels[] = {
        &LabelDevice,         &LabelModel,          &catalogueEntry(TxtSerialNumber),
        &LabelCurrentVersion, &LabelCurrentUpdater, &LabelSubmodel,
        &LabelVerdict,        &LabelMainVersion,    &LabelMainFirmware,
        &LabelTarget,         &LabelMinimumUpdater};
    std::size_t column = 19;
    for (const Texts* each : labels) {
        column = std::max(column, characters(text(*each).str()) + 1);
    }
    line(value.empty() ? text(label).str() : padRight(text(label), column) + value);
}

void FlashReport::line(const std::string& text) {
    if (!json_) {
        env_.out << text << "\n";
    }
}

int FlashReport::fail(int code, const char* error, const std::string& message,
                      const std::string& fix) {
    env_.err << message << "\n";
    if (!fix.empty()) {
        env_.err << fix << "\n";
    }
    fields_["error"] = error;
    fields_["message"] = message;
    if (!fix.empty()) {
        fields_["fix"] = fix;
    }
    return code;
}

int FlashReport::usageError(const std::string& message) {
    env_.err << "zelmark-flash: " << message << "\n" << text(SeeHelp).str() << "\n";
    fields_["error"] = "usage";
    fields_["message"] = message;
    return ExitUsage;
}

void FlashReport::warn(const char* key, const std::string& message) {
    env_.err << message << "\n";
    fields_[key] = message;
}

// A text that is not UTF-8 (a port's name) is written with replacement characters rather than
// failing the report.
int FlashReport::finish(int code) {
    if (json_) {
        fields_["exitCode"] = code;
        env_.out << fields_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
    return code;
}

}  // namespace zelmark
