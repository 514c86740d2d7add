/*
 * Implements the image and list commands and the helpers that word a device and a transfer for the
 * report. Each value is given twice: set() stores it under a JSON key, and row() or line() prints
 * it for the user. The device values come from the same box texts the window uses, so both agree
 * with it. confirmed is the one place that asks the user before anything is sent.
 */
#include "flashcommands.h"

#include <cmath>
#include <istream>

#include "boxtexts.h"
#include "devicesources.h"
#include "flashtexts.h"
#include "imageheader.h"
#include "progressline.h"
#include "versiontext.h"
#include "words.h"

namespace zelmark {

using namespace flashtext;
using Json = nlohmann::json;

namespace {

// The model as the window shows it, with the code behind a name.
std::string modelText(const std::string& shown, std::uint16_t model) {
    const std::string code = std::to_string(model);
    // For a model of 42 shown as "42", the result is "42"; if the same model is shown by a name
    // such as "X", it is "X (42)".
    return shown == code ? code : shown + " (" + code + ")";
}

}  // namespace

int imageCommand(FlashReport& report) {
    const ImageBytes image = embeddedImage();
    const FirmwareBoxTexts box = firmwareBoxTexts(image);
    // The main firmware is only a JSON value when its version has a name; otherwise it is null,
    // though its row is printed anyway.
    const bool named = namesMainFirmwareVersion(MainFirmwareVersion(image));
    report.set("model", ModelCode(image));
    report.set("modelName", box.model);
    report.set("mainVersion", box.mainVersion);
    report.set("mainFirmware", named ? Json(box.mainFirmware) : Json(nullptr));
    report.set("target", TargetCode(image));
    report.set("submodel", Submodel(image));
    report.set("minUpdaterVersion", VersionText(MinUpdaterVersion(image)));

    const std::string target = hexNumber(TargetCode(image), 2);
    report.row(LabelModel, modelText(box.model, ModelCode(image)));
    report.row(LabelMainVersion, box.mainVersion);
    report.row(LabelMainFirmware, box.mainFirmware);
    // The target is printed in hex, followed by its name in parentheses when the box has a name
    // for it.
    report.row(LabelTarget, box.target.empty() ? target : target + " (" + box.target + ")");
    report.row(LabelSubmodel, std::to_string(Submodel(image)));
    report.row(LabelMinimumUpdater, VersionText(MinUpdaterVersion(image)));
    return ExitSuccess;
}

int listCommand(const FlashOptions& options, FlashEnvironment& env, FlashReport& report) {
    // The library is checked before listing, so a missing library is reported instead of an empty
    // list.
    if (const int code = checkLibrary(options, env, report); code != ExitSuccess) {
        return code;
    }
    const std::vector<AttachedDevice> devices = attachedOrSimulated(options, env);
    Json entries = Json::array();
    for (std::size_t index = 0; index < devices.size(); ++index) {
        const AttachedDevice& each = devices[index];
        const bool hasSerial = !each.usbSerial.empty();
        entries.push_back({{"index", index},
                           {"device", each.where},
                           {"serialNumber", hasSerial ? Json(each.usbSerial) : Json(nullptr)}});
        report.line(std::to_string(index) + "  " + each.where + "  " +
                    (hasSerial ? report.text(TxtSerialNumber).str() + " " + each.usbSerial
                               : report.text(NoSerialNumber).str()));
    }
    // The devices array is set even when it is empty, so the failure report below still carries
    // "devices": [].
    report.set("devices", entries);
    if (devices.empty()) {
        return report.fail(ExitNoDevice, "no-device", report.text(NoDevice));
    }
    return ExitSuccess;
}

std::string refusalReason(const DeviceInfo& info, Verdict verdict, const FlashReport& report) {
    return words::refusalReason(info, verdict, embeddedImage(), report.language());
}

// The values exactly as the window's device box shows them: an updater version the window does
// not show is not reported.
Json deviceFields(const DeviceInfo& info, Verdict verdict, const FlashReport& report) {
    const DeviceBoxTexts box = deviceBoxTexts(info);
    Json fields = {{"model", info.model},
                   {"serial", info.serial},
                   {"currentVersion", box.currentVersion},
                   {"updaterVersion", box.updaterVersion ? Json(*box.updaterVersion) : Json()},
                   {"submodel", info.submodel},
                   {"verdict", words::verdictName(verdict)},
                   {"fits", verdict == Verdict::Ready}};
    // Only a device that does not fit gets a refusal reason, worded in the report's language.
    if (verdict != Verdict::Ready) {
        fields["refusal"] = refusalReason(info, verdict, report);
    }
    return fields;
}

// The values exactly as the window's device box shows them: an updater version the window does
// not show is neither printed nor reported.
void reportDevice(const std::string& where, const DeviceInfo& info, Verdict verdict,
                  FlashReport& report) {
    const DeviceBoxTexts box = deviceBoxTexts(info);
    const Json fields = deviceFields(info, verdict, report);
    // Each field becomes a top-level key of the report, the same keys deviceFields gives a bench's
    // entries.
    for (const auto& [key, value] : fields.items()) {
        report.set(key, value);
    }

    report.row(LabelDevice, where);
    report.row(LabelModel, modelText(box.model, info.model));
    report.row(catalogueEntry(TxtSerialNumber), box.serialNumber);
    report.row(LabelCurrentVersion, box.currentVersion);
    // An updater version the box does not show prints as an empty row.
    report.row(LabelCurrentUpdater, box.updaterVersion.value_or(""));
    report.row(LabelSubmodel, std::to_string(info.submodel));
    report.row(LabelVerdict, words::verdictText(info, verdict, embeddedImage(), report.language()));
}

Json transferFields(const TransferResult& result, double seconds) {
    const TransferProgress& at = result.progress;
    // This array is indexed by the numeric value of TransferOutcome, so its order must follow that
    // enum's order.
    const char* outcomes[] = {"not-opened", "completed", "failed", "interrupted", "not-sent"};
    // Counts the frames the device confirmed. A completed transfer confirmed all of them, and a
    // failed one every frame before the one that failed: failing at frame 5 means 4. A transfer
    // that was never sent confirmed none. Any other outcome counts up to the frame reached.
    const unsigned acknowledged = result.outcome == TransferOutcome::Completed ? TransferFrameCount
                                  : result.outcome == TransferOutcome::Failed  ? at.frame - 1
                                  : result.outcome == TransferOutcome::NotSent ? 0
                                                                               : at.frame;
    Json fields = {{"outcome", outcomes[static_cast<int>(result.outcome)]},
                   {"frames", acknowledged},
                   {"resends", at.resends},
                   {"bytes", at.byteCounter},
                   {"seconds", std::round(seconds * 1000.0) / 1000.0}};
    if (result.outcome == TransferOutcome::Failed) {
        // The block name is always in English, because these fields are for machines rather than
        // for the user.
        fields["failure"] = {{"block", blockName(at.frame, LangEnglish)},
                             {"frame", at.frame},
                             {"flashAddress", hexNumber(at.flashAddress, 4)},
                             {"reason", words::failureReasonName(result.reason)}};
    }
    return fields;
}

// Standard input is a terminal here. A Ctrl-C ends the wait for the answer: the read is not
// restarted after the signal.
bool confirmed(const FlashOptions& options, FlashEnvironment& env, FlashReport& report,
               const std::string& question) {
    // With --yes the question is never printed and nothing is read.
    if (options.yes) {
        return true;
    }
    report.talk() << question << std::flush;
    std::string answer;
    // After a Ctrl-C or at the end of input, a newline ends the question's line so the next output
    // starts on a line of its own.
    if (env.interrupted() || !std::getline(env.in, answer)) {
        report.talk() << "\n";
        return false;
    }
    // Only the first character counts: a line beginning with y, Y, j or J is a yes, and an empty
    // line is a no.
    return !answer.empty() &&
           (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'j' || answer[0] == 'J');
}

std::string failureReason(const TransferResult& result, const FlashReport& report) {
    return words::failureReason(result, report.language());
}

Json identityFields(const DeviceIdentity& identity) {
    return {{"serial", identity.serial},
            {"model", identity.model},
            {"usbSerial", identity.usbSerial.empty() ? Json() : Json(identity.usbSerial)}};
}

}  // namespace zelmark
