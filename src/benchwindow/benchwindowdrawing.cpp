// What the bench window shows of its rows and buttons: the core's state put into words, colours
// and counts in the current language.
#include <algorithm>

#include "benchchecks.h"
#include "benchwindowcore.h"
#include "benchwindowtexts.h"
#include "benchwords.h"
#include "boxtexts.h"
#include "imageheader.h"
#include "roundrules.h"
#include "versiontext.h"
#include "words.h"

namespace zelmark {

using namespace benchwindowtext;

namespace {

// Frames of a transfer: 91 code blocks and the vector block.
constexpr unsigned TransferFrames = BlockCount + 1;

}  // namespace

std::string BenchWindowCore::statusOf(const Row& row) const {
    const ImageBytes image = settings_.image;
    switch (row.state) {
        case RowState::Reading:
            // Texts for each state in the current language. A Fits row read during a running round
            // is wrapped in the next-round text.
            return say(row.stillReading ? StillReading : Reading);
        case RowState::NotRead:
        case RowState::Refused:
            return benchwords::verdictShort(row.reading, image, language_);
        case RowState::Fits: {
            const std::string verdict = benchwords::verdictShort(row.reading, image, language_);
            return row.readDuringRound && roundRunning_
                       ? words::say(NextRound, language_).arg(verdict).str()
                       : verdict;
        }
        case RowState::Gone:
            return say(benchwords::OutcomeGone);
        case RowState::Queued:
            return say(benchwords::Queued);
        case RowState::Sending:
            // Frame 0 means no block has been sent yet. After that the row names the block being
            // sent.
            return row.progress.frame == 0 ? say(benchwords::Sending)
                                           : words::blockName(row.progress.frame, language_);
        case RowState::Reconnect: {
            std::string text = say(words::ReconnectNow);
            // A different device connected while this one is awaited is named by its serial before
            // the reconnect request.
            if (row.otherConnected) {
                text = words::say(words::OtherConnected, language_)
                           .arg(row.otherConnected->info.serial)
                           .str() +
                       "; " + text;
            }
            return text;
        }
        case RowState::Ended: {
            const BenchResult& result = *row.result;
            std::string text = benchwords::outcomeText(result, image, language_);
            // A transfer cut short leaves the device in its updater, waiting for the image.
            const bool partlySent = result.transfer && result.transfer->progress.frame > 0;
            if (result.outcome == BenchOutcome::Failed ||
                (partlySent && (result.outcome == BenchOutcome::Gone ||
                                result.outcome == BenchOutcome::Stopped))) {
                text += say(KeepsUpdater);
            }
            return text;
        }
    }
    return {};
}

namespace {

// Whether the whole image went to the device.
bool sent(const BenchResult& result) {
    return result.outcome == BenchOutcome::Updated || result.outcome == BenchOutcome::NotVerified;
}

}  // namespace

// What an updated device now holds: the version it reported when read again, or the image's
// until it is.
std::string BenchWindowCore::versionHeld(const BenchResult& result) const {
    // Without a check the result is treated as NotReconnected, so the text falls back to the
    // image's version.
    const VersionCheck::Result read =
        result.check ? result.check->result : VersionCheck::Result::NotReconnected;
    // Only a verified or other-version check has a reading whose version can be shown.
    if (read == VersionCheck::Result::Verified || read == VersionCheck::Result::OtherVersion) {
        return deviceBoxTexts(result.check->reading.info).currentVersion;
    }
    return words::say(VersionSent, language_).arg(VersionText(MainVersion(settings_.image))).str();
}

void BenchWindowCore::renderRow(const Row& row, BenchRowModel& out) const {
    // Shows "-" while reading again, even when an earlier reading exists, so stale values are not
    // shown as current.
    const bool read = row.reading.read() && row.state != RowState::Reading;
    const DeviceBoxTexts box = deviceBoxTexts(row.reading.info);
    const AttachedDevice& device = bench_->device(row.station);
    out.id = row.station;
    out.where = device.where;
    out.usbSerial = device.usbSerial.empty() ? "-" : device.usbSerial;
    out.serial = read ? box.serialNumber : "-";
    out.model = read ? box.model : "-";
    out.version = read ? box.currentVersion : "-";
    // An updated row shows the version held, not the one read before the update.
    if (row.state == RowState::Ended && sent(*row.result)) {
        out.version = versionHeld(*row.result);
    }
    out.updater = read ? box.updaterVersion.value_or("-") : "-";
    out.status = statusOf(row);
    out.statusColour.reset();
    // Green means it fits or was Updated. Red means not read, refused, gone, or any other ended
    // outcome, NotVerified included. Every other state keeps no colour.
    switch (row.state) {
        case RowState::Fits:
            out.statusColour = clGreen;
            break;
        case RowState::NotRead:
        case RowState::Refused:
        case RowState::Gone:
            out.statusColour = clRed;
            break;
        case RowState::Ended:
            out.statusColour = row.result->outcome == BenchOutcome::Updated ? clGreen : clRed;
            break;
        default:
            break;
    }
    out.tickable = row.state == RowState::Fits;
    // A row on its way in the round keeps its tick, greyed; once its road has ended the tick goes,
    // and the row is ticked again only when read again and chosen for another round.
    const bool onItsWay = row.state == RowState::Queued || row.state == RowState::Sending ||
                          row.state == RowState::Reconnect;
    // A Fits row shows its own tick. Queued, Sending and Reconnect rows show ticked. Every other
    // state shows unticked.
    out.ticked = row.state == RowState::Fits ? row.ticked : onItsWay;
    // The bar while the device waits for its turn and is sent to; its outcome as text after.
    out.progressShown = row.state == RowState::Sending || row.state == RowState::Queued;
    out.progressEnd = TransferFrames;
    // An ended transfer shows the full bar if the whole image was sent, else the frame it reached.
    // An ended row with no transfer shows its last live progress.
    out.progress = row.state == RowState::Ended && row.result->transfer
                       ? (row.result->outcome == BenchOutcome::Updated ||
                                  row.result->outcome == BenchOutcome::NotVerified
                              ? TransferFrames
                              : row.result->transfer->progress.frame)
                       : row.progress.frame;
    out.canReadAgain =
        row.state == RowState::NotRead || (row.state == RowState::Ended && row.present);
    const auto& columns = model_.columns;
    std::string spoken = out.where;
    // The indices are into model_.columns. Each cell is spoken after its column's heading,
    // starting from the device's place.
    const std::pair<std::size_t, const std::string*> cells[] = {{2, &out.usbSerial},
                                                                {3, &out.serial},
                                                                {4, &out.model},
                                                                {5, &out.version},
                                                                {6, &out.updater}};
    for (const auto& [column, value] : cells) {
        spoken += ", " + columns[column] + " " + *value;
    }
    spoken += ": " + out.status;
    // Only a tickable row says whether it is ticked.
    if (out.tickable) {
        spoken += ", " + say(row.ticked ? Ticked : NotTicked);
    }
    out.accessibleText = spoken;
    // Bumped so the window can redraw just this row.
    ++out.revision;
}

void BenchWindowCore::render() {
    const std::uint64_t now = settings_.clock->nowUs();
    // The captions are set on every render so a language change shows at once.
    model_.caption = say(Caption);
    model_.columns = {say(ColumnUpdate),
                      say(benchwords::ColumnDevice),
                      say(benchwords::ColumnUsbSerial),
                      say(benchwords::ColumnSerial),
                      say(ColumnModel),
                      say(benchwords::ColumnVersion),
                      say(benchwords::ColumnUpdater),
                      say(ColumnState)};
    std::vector<BenchRowModel> shown;
    std::size_t present = 0;
    for (Row& row : rows_) {
        if (!row.shown) {
            continue;
        }
        // A dirty row is drawn at once if urgent, or else once its throttle is due. Otherwise the
        // last drawn model is kept.
        if (row.dirty && (row.urgent || row.redraw.due(now))) {
            renderRow(row, row.drawn);
            row.dirty = false;
            row.urgent = false;
            row.redraw.drawn(now);
            modelChanged_ = true;
        }
        present += row.state != RowState::Gone && (row.state != RowState::Ended || row.present);
        shown.push_back(row.drawn);
    }
    (void)present;
    model_.rows = std::move(shown);
    // A standing problem takes the place of the count. Otherwise it says none, one or the number
    // attached.
    model_.looking = settings_.standingProblem
                         ? catalogueText(*settings_.standingProblem, language_)
                     : attached_ == 0 ? say(NoneAttached)
                     : attached_ == 1 ? say(OneAttached)
                                      : words::say(SomeAttached, language_).arg(attached_).str();

    // The button counts the ticked devices; two of them with one serial number keep it from
    // starting, as they stop the tool's bench.
    std::vector<Row*> ticked = tickedRows();
    model_.whyNotUpdate.clear();
    std::vector<DeviceReading> readings;
    for (Row* row : ticked) {
        readings.push_back(row->reading);
    }
    // Only the first SameSerial problem is reported. problem.devices are indices into readings,
    // which follow the order of ticked.
    for (const BenchProblem& problem : benchProblems(readings, std::nullopt)) {
        if (problem.kind != BenchProblem::Kind::SameSerial) {
            continue;
        }
        std::string devices;
        for (std::size_t i = 0; i < problem.devices.size(); ++i) {
            // Joins the places as "A, B" followed by the And text and "C": nothing before the
            // first, the And text before the last, a comma before the others.
            devices += (i == 0                            ? ""
                        : i + 1 == problem.devices.size() ? say(And)
                                                          : ", ") +
                       bench_->device(ticked[problem.devices[i]]->station).where;
        }
        model_.whyNotUpdate =
            words::say(SameSerialTicked, language_).arg(devices).arg(problem.serial).str();
        break;
    }
    const std::size_t count = ticked.size();
    // Every one ticked came back after a road that did not update it: the button says so.
    const bool allAgain =
        std::all_of(ticked.begin(), ticked.end(), [](const Row* row) { return row->again; });
    model_.update.caption =
        count == 0   ? say(UpdateNone)
        : allAgain   ? (count == 1 ? say(UpdateAgainOne)
                                   : words::say(UpdateAgainSome, language_).arg(count).str())
        : count == 1 ? say(UpdateOne)
                     : words::say(UpdateSome, language_).arg(count).str();
    // A running round overrides any other reason. "None ticked" is given only when there is no
    // other reason.
    if (roundRunning_) {
        model_.whyNotUpdate = say(RoundRunning);
    } else if (count == 0 && model_.whyNotUpdate.empty()) {
        model_.whyNotUpdate = say(NoneTicked);
    }
    // Enabled only when there is no reason against it, so a same-serial clash also disables the
    // button.
    model_.update.enabled = !roundRunning_ && count > 0 && model_.whyNotUpdate.empty();
    model_.stop.caption = say(Stop);
    model_.stop.enabled = roundRunning_ && !stopping_;
    model_.readAgain.caption = say(ReadAgain);
    model_.verify.caption = say(Verify);
    model_.verify.enabled = !roundRunning_;
    model_.verifyChecked = verify_;
    model_.copySummary.caption = say(CopySummary);
    model_.copySummary.enabled = hadRound_ && !roundRunning_;
    model_.openRecords.caption = say(OpenRecords);
    model_.openRecords.enabled = settings_.records.has_value();
    model_.danish.caption = say(DanishFlag);
    model_.english.caption = say(EnglishFlag);
    // After a round, the total counts the updated results among the lastRound_ stations, taken in
    // rows_ order, out of all of them.
    if (hadRound_ && !roundRunning_) {
        std::vector<std::optional<BenchResult>> round;
        for (const Row& row : rows_) {
            if (std::find(lastRound_.begin(), lastRound_.end(), row.station) != lastRound_.end()) {
                round.push_back(row.result);
            }
        }
        const RoundSummary summary = summarize(round);
        model_.summary = words::say(benchwords::BenchTotal, language_)
                             .arg(summary.updated)
                             .arg(lastRound_.size());
    }
    // The revision rises at most once per render, and only if something marked the model changed.
    if (modelChanged_) {
        modelChanged_ = false;
        ++model_.revision;
    }
}

// Tab-separated: a heading line of device, USB serial, serial, version and state, then one line
// per station of the last round.
std::string BenchWindowCore::summaryText() const {
    std::string text;
    const auto& columns = model_.columns;
    text += columns[1] + "\t" + columns[2] + "\t" + columns[3] + "\t" + columns[5] + "\t" +
            columns[7] + "\n";
    for (const Row& row : rows_) {
        if (std::find(lastRound_.begin(), lastRound_.end(), row.station) == lastRound_.end()) {
            continue;
        }
        const bool read = row.reading.read();
        const DeviceBoxTexts box = deviceBoxTexts(row.reading.info);
        // A Fits row not taken into the round is reported as left out instead of its verdict.
        const std::string status =
            row.state == RowState::Fits && !row.inRound ? say(LeftOut) : statusOf(row);
        text += bench_->device(row.station).where + "\t" +
                (bench_->device(row.station).usbSerial.empty()
                     ? std::string("-")
                     : bench_->device(row.station).usbSerial) +
                "\t" + (read ? box.serialNumber : "-") + "\t" + (read ? box.currentVersion : "-") +
                "\t" + status + "\n";
    }
    // The total is the one render last computed.
    text += model_.summary + "\n";
    return text;
}

}  // namespace zelmark
