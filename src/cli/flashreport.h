#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "flashtool.h"
#include "message.h"
#include "textcatalogue.h"

// What a command of zelmark-flash tells, and how it fails: rows of text for a reader, or with
// --json one object on standard output that also holds the error and the exit code. Messages,
// the prompt and the progress then go to standard error, so that standard output holds the
// report alone.
namespace zelmark {

class FlashReport {
public:
    FlashReport(FlashEnvironment& env, bool json, std::uint8_t language)
        : env_(env), json_(json), language_(language) {}

    bool json() const { return json_; }
    std::uint8_t language() const { return language_; }
    Message text(const Texts& sentence) const;
    Message text(TextId catalogued) const;

    // A field of the JSON object; it is written only with --json.
    void set(const std::string& key, nlohmann::json value) { fields_[key] = std::move(value); }
    // A row of text, its label padded to one column for all rows of the language; written only
    // without --json.
    void row(const Texts& label, const std::string& value);
    // A line of text as it is, written only without --json.
    void line(const std::string& text);
    // Where the prompt, the progress and the closing lines of an update go.
    std::ostream& talk() { return json_ ? env_.err : env_.out; }

    // Says what went wrong and what to do about it, on standard error and in the JSON object;
    // the exit code comes back.
    int fail(int code, const char* error, const std::string& message, const std::string& fix = {});
    // A usage error is one line and where to read more, not the whole help that would scroll it
    // away.
    int usageError(const std::string& message);
    // Something that went wrong after the command's result: said and kept in the report.
    void warn(const char* key, const std::string& message);

    // A text field as it stands so far (the error's name, its message), empty when not set.
    std::string field(const std::string& key) const {
        const auto found = fields_.find(key);
        return found != fields_.end() && found->is_string() ? found->get<std::string>() : "";
    }

    // Ends the report: with --json the object is written, with its exit code.
    int finish(int code);

private:
    FlashEnvironment& env_;
    bool json_;
    std::uint8_t language_;
    nlohmann::json fields_ = nlohmann::json::object();
};

}  // namespace zelmark
