#include "benchwindowcore.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "benchchecks.h"
#include "benchwindowtexts.h"
#include "benchwords.h"
#include "boxtexts.h"
#include "imageheader.h"
#include "versiontext.h"
#include "words.h"

namespace zelmark {

using namespace benchwindowtext;

namespace {

// Frames of a transfer: 91 code blocks and the vector block.
constexpr unsigned TransferFrames = BlockCount + 1;

}  // namespace

BenchWindowCore::BenchWindowCore(Settings settings)
    : settings_(std::move(settings)), language_(settings_.language) {
    recordLanguage_ = language_;
    const ImageBytes image = settings_.image;
    bench_ = std::make_unique<Bench>(
        std::vector<BenchDevice>{},
        BenchSettings{.image = image,
                      .records = settings_.records,
                      .program = settings_.program,
                      .exchange = Exchange::Update,
                      .stopRequested = {},
                      // Said on the device's thread as its road ends, in the language shown.
                      .shownAtEnd = [this, image](std::size_t, const BenchResult& result) {
                          return benchwords::outcomeText(result, image, recordLanguage_);
                      }});
    render();
}

BenchWindowCore::~BenchWindowCore() {
    bench_->stop();
    bench_->waitForStage();
    for (Row& row : rows_) {
        leaveOut(row, "the bench window was closed before the device was updated");
    }
    bench_.reset();
}

std::string BenchWindowCore::say(const Texts& texts) const {
    return words::say(texts, language_).str();
}

// A device is followed by its bridge's USB serial number where no other attached bridge has it,
// as the device choice follows it; otherwise by where it is.
std::string BenchWindowCore::keyOf(const BenchDevice& device, const std::vector<BenchDevice>& all) {
    const auto sharing = std::count_if(all.begin(), all.end(), [&](const BenchDevice& each) {
        return each.usbSerial == device.usbSerial;
    });
    if (!device.usbSerial.empty() && sharing == 1) {
        return "usb " + device.usbSerial;
    }
    return "at " + device.where;
}

bool BenchWindowCore::pump() {
    using namespace std::chrono_literals;
    while (const std::optional<BenchEvent> event = bench_->events().take(0ms)) {
        onEvent(*event);
    }
    const std::uint64_t now = settings_.clock->nowUs();
    if (!lookedAtUs_ || now - *lookedAtUs_ >= LookEveryUs) {
        lookedAtUs_ = now;
        lookForDevices();
    }
    const unsigned before = model_.revision;
    render();
    return model_.revision != before;
}

void BenchWindowCore::lookForDevices() {
    const std::vector<BenchDevice> found = settings_.findAttached();
    std::vector<std::string> keys;
    for (const BenchDevice& device : found) {
        keys.push_back(keyOf(device, found));
    }
    const auto attached = [&](const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    if (found.size() != attached_) {
        attached_ = found.size();
        modelChanged_ = true;
    }
    for (Row& row : rows_) {
        if (!row.shown) {
            continue;
        }
        const bool present = attached(row.key);
        switch (row.state) {
            case RowState::NotRead:
            case RowState::Fits:
            case RowState::Refused:
                if (!present) {
                    leaveOut(row, "the device went away before it was updated");
                    row.state = RowState::Gone;
                    row.ticked = false;
                    changed(row, true);
                }
                break;
            case RowState::Ended:
                if (row.present != present) {
                    row.present = present;
                    changed(row, true);
                }
                break;
            case RowState::Reading:  // its reading says whether it went away
            case RowState::Gone:
            case RowState::Queued:  // the round follows its own devices
            case RowState::Sending:
            case RowState::Reconnect:
                break;
        }
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::string& key = keys[i];
        Row* gone = nullptr;
        bool known = false;
        for (Row& row : rows_) {
            if (!row.shown || row.key != key) {
                continue;
            }
            if (row.state == RowState::Gone) {
                gone = &row;
            } else if (row.state != RowState::Ended || row.present) {
                known = true;
            }
        }
        if (known) {
            continue;
        }
        if (gone) {
            // Plugged in again before any update: read again in its own row.
            gone->state = RowState::Reading;
            gone->stillReading = false;
            gone->readDuringRound = roundRunning_;
            gone->recordOpen = true;
            bench_->startReadingOf({gone->station});
            changed(*gone, true);
            continue;
        }
        Row row;
        row.station = bench_->add(found[i]);
        row.key = key;
        row.readDuringRound = roundRunning_;
        row.recordOpen = true;
        rows_.push_back(row);
        bench_->startReadingOf({row.station});
        modelChanged_ = true;
    }
}

void BenchWindowCore::onEvent(const BenchEvent& event) {
    const auto found = std::find_if(rows_.begin(), rows_.end(),
                                    [&](const Row& row) { return row.station == event.device; });
    if (event.kind == BenchEvent::Kind::StageEnded) {
        roundEnded();
        return;
    }
    if (found == rows_.end()) {
        return;
    }
    Row& row = *found;
    switch (event.kind) {
        case BenchEvent::Kind::StillReading:
            row.stillReading = true;
            break;
        case BenchEvent::Kind::Read:
            row.reading = event.reading;
            row.stillReading = false;
            if (!event.reading.read()) {
                row.state = RowState::NotRead;
                row.ticked = false;
            } else if (event.reading.verdict == Verdict::Ready) {
                row.state = RowState::Fits;
                row.ticked = true;
            } else {
                row.state = RowState::Refused;
                row.ticked = false;
            }
            break;
        case BenchEvent::Kind::TransferStarted:
            row.state = RowState::Sending;
            break;
        case BenchEvent::Kind::Progress:
            row.progress = event.progress;
            changed(row, false);
            return;
        case BenchEvent::Kind::WaitingForReconnect:
            row.state = RowState::Reconnect;
            break;
        case BenchEvent::Kind::OtherConnected:
            row.otherConnected = event.reading;
            break;
        case BenchEvent::Kind::Finished:
            row.state = RowState::Ended;
            row.result = event.result;
            row.recordOpen = false;  // written by the bench as the road ended
            break;
        case BenchEvent::Kind::TransferEnded:
        case BenchEvent::Kind::StageEnded:
            return;
    }
    changed(row, true);
}

BenchWindowCore::Row* BenchWindowCore::rowShownAt(std::size_t row) {
    std::size_t place = 0;
    for (Row& each : rows_) {
        if (each.shown && place++ == row) {
            return &each;
        }
    }
    return nullptr;
}

std::vector<BenchWindowCore::Row*> BenchWindowCore::tickedRows() {
    std::vector<Row*> ticked;
    for (Row& row : rows_) {
        if (row.shown && row.state == RowState::Fits && row.ticked) {
            ticked.push_back(&row);
        }
    }
    return ticked;
}

void BenchWindowCore::toggle(std::size_t place) {
    Row* row = rowShownAt(place);
    if (!row || row->state != RowState::Fits) {
        return;
    }
    row->ticked = !row->ticked;
    changed(*row, true);
    render();
}

void BenchWindowCore::readAgain(std::size_t place) {
    Row* row = rowShownAt(place);
    if (!row) {
        return;
    }
    const bool endedHere = row->state == RowState::Ended && row->present;
    if (row->state != RowState::NotRead && !endedHere) {
        return;
    }
    leaveOut(*row, "read again");
    row->state = RowState::Reading;
    row->stillReading = false;
    row->readDuringRound = roundRunning_;
    row->result.reset();
    row->recordOpen = true;
    bench_->startReadingOf({row->station});
    changed(*row, true);
    render();
}

void BenchWindowCore::pressUpdate() {
    render();
    if (roundRunning_ || !model_.update.enabled || model_.question) {
        return;
    }
    const std::size_t count = tickedRows().size();
    const std::string version = VersionText(MainVersion(settings_.image));
    model_.question =
        BenchQuestion{.kind = BenchQuestion::Kind::Update,
                      .text = words::say(count == 1 ? AskUpdateOne : AskUpdateSome, language_)
                                  .arg(count)
                                  .arg(version),
                      .yes = say(SendYes),
                      .no = say(No)};
    modelChanged_ = true;
    render();
}

void BenchWindowCore::pressStop() {
    if (!roundRunning_ || stopping_ || model_.question) {
        return;
    }
    model_.question = BenchQuestion{.kind = BenchQuestion::Kind::Stop,
                                    .text = say(AskStop),
                                    .yes = say(StopYes),
                                    .no = say(KeepGoing)};
    modelChanged_ = true;
    render();
}

bool BenchWindowCore::requestClose() {
    if (!roundRunning_) {
        return true;
    }
    if (!model_.question && !closeAfterRound_) {
        model_.question = BenchQuestion{.kind = BenchQuestion::Kind::Close,
                                        .text = say(AskClose),
                                        .yes = say(CloseYes),
                                        .no = say(KeepGoing)};
        modelChanged_ = true;
        render();
    }
    return false;
}

void BenchWindowCore::answer(bool yes) {
    if (!model_.question) {
        return;
    }
    const BenchQuestion::Kind kind = model_.question->kind;
    model_.question.reset();
    modelChanged_ = true;
    if (yes) {
        switch (kind) {
            case BenchQuestion::Kind::Update:
                startRound();
                break;
            case BenchQuestion::Kind::Close:
                closeAfterRound_ = true;
                [[fallthrough]];
            case BenchQuestion::Kind::Stop:
                if (roundRunning_) {
                    stopping_ = true;
                    bench_->stop();
                } else if (closeAfterRound_) {
                    closeDue_ = true;
                }
                break;
        }
    }
    render();
}

bool BenchWindowCore::closeDue() {
    if (!closeDue_) {
        return false;
    }
    closeDue_ = false;
    return true;
}

void BenchWindowCore::startRound() {
    render();
    if (roundRunning_ || !model_.update.enabled) {
        return;  // what was ticked changed while the question was asked
    }
    const std::vector<Row*> ticked = tickedRows();
    // What ended earlier and has been unplugged, or went away before, makes room.
    for (Row& row : rows_) {
        if (row.shown &&
            (row.state == RowState::Gone || (row.state == RowState::Ended && !row.present))) {
            row.shown = false;
        }
    }
    lastRound_.clear();
    std::vector<std::size_t> stations;
    for (Row& row : rows_) {
        row.inRound = false;
        row.readDuringRound = false;
        if (!row.shown || row.state == RowState::Ended || row.state == RowState::Reading) {
            continue;
        }
        lastRound_.push_back(row.station);
    }
    for (Row* row : ticked) {
        row->inRound = true;
        row->state = RowState::Queued;
        row->progress = {};
        row->otherConnected.reset();
        row->result.reset();
        stations.push_back(row->station);
        changed(*row, true);
    }
    roundRunning_ = true;
    stopping_ = false;
    model_.summary.clear();
    modelChanged_ = true;
    bench_->startUpdates(std::move(stations), verify_);
}

void BenchWindowCore::roundEnded() {
    roundRunning_ = false;
    hadRound_ = true;
    if (stopping_) {
        stopping_ = false;
        bench_->resume();
    }
    for (Row& row : rows_) {
        if (row.shown && row.state == RowState::Fits && row.readDuringRound) {
            row.readDuringRound = false;
            changed(row, true);
        }
    }
    if (closeAfterRound_) {
        closeDue_ = true;
        model_.closeRequested = true;
    }
    modelChanged_ = true;
}

void BenchWindowCore::setVerify(bool verify) {
    if (roundRunning_) {
        return;
    }
    verify_ = verify;
    modelChanged_ = true;
    render();
}

void BenchWindowCore::setLanguage(std::uint8_t language) {
    if (!hasTexts(language)) {
        return;
    }
    language_ = language;
    recordLanguage_ = language;
    if (settings_.rememberLanguage) {
        settings_.rememberLanguage(language);
    }
    for (Row& row : rows_) {
        changed(row, true);
    }
    if (model_.question) {
        // Asked again in the new language.
        const BenchQuestion::Kind kind = model_.question->kind;
        model_.question.reset();
        if (kind == BenchQuestion::Kind::Update) {
            pressUpdate();
        } else if (kind == BenchQuestion::Kind::Stop) {
            pressStop();
        } else {
            requestClose();
        }
    }
    modelChanged_ = true;
    render();
}

void BenchWindowCore::endNow(const std::string& why) {
    bench_->writeRecordsNow(why, [this](std::size_t station) {
        for (const Row& row : rows_) {
            if (row.station == station) {
                return statusOf(row);
            }
        }
        return std::string();
    });
    for (Row& row : rows_) {
        row.recordOpen = false;
    }
}

void BenchWindowCore::leaveOut(Row& row, const std::string& why) {
    if (!row.recordOpen) {
        return;
    }
    row.recordOpen = false;
    bench_->leaveOut(row.station, statusOf(row), why);
}

void BenchWindowCore::changed(Row& row, bool now) {
    row.dirty = true;
    row.urgent = row.urgent || now;
}

std::string BenchWindowCore::statusOf(const Row& row) const {
    const ImageBytes image = settings_.image;
    switch (row.state) {
        case RowState::Reading:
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
            return row.progress.frame == 0 ? say(benchwords::Sending)
                                           : words::blockName(row.progress.frame, language_);
        case RowState::Reconnect: {
            std::string text = say(benchwords::ReconnectNow);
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

void BenchWindowCore::renderRow(const Row& row, BenchRowModel& out) const {
    const bool read = row.reading.read() && row.state != RowState::Reading;
    const DeviceBoxTexts box = deviceBoxTexts(row.reading.info);
    const BenchDevice& device = bench_->device(row.station);
    out.id = row.station;
    out.where = device.where;
    out.usbSerial = device.usbSerial.empty() ? "-" : device.usbSerial;
    out.serial = read ? box.serialNumber : "-";
    out.model = read ? box.model : "-";
    out.version = read ? box.currentVersion : "-";
    out.updater = read ? box.updaterVersion.value_or("-") : "-";
    out.status = statusOf(row);
    out.statusColour.reset();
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
    out.ticked = row.state == RowState::Fits ? row.ticked : row.inRound;
    // The bar while the device waits for its turn and is sent to; its outcome as text after.
    out.progressShown = row.state == RowState::Sending || row.state == RowState::Queued;
    out.progressEnd = TransferFrames;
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
    const std::pair<std::size_t, const std::string*> cells[] = {{2, &out.usbSerial},
                                                                {3, &out.serial},
                                                                {4, &out.model},
                                                                {5, &out.version},
                                                                {6, &out.updater}};
    for (const auto& [column, value] : cells) {
        spoken += ", " + columns[column] + " " + *value;
    }
    spoken += ": " + out.status;
    if (out.tickable) {
        spoken += ", " + say(row.ticked ? Ticked : NotTicked);
    }
    out.accessibleText = spoken;
    ++out.revision;
}

void BenchWindowCore::render() {
    const std::uint64_t now = settings_.clock->nowUs();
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
        if (row.dirty &&
            (row.urgent || !row.drawnAtUs || now - *row.drawnAtUs >= RedrawRowEveryUs)) {
            renderRow(row, row.drawn);
            row.dirty = false;
            row.urgent = false;
            row.drawnAtUs = now;
            modelChanged_ = true;
        }
        present += row.state != RowState::Gone && (row.state != RowState::Ended || row.present);
        shown.push_back(row.drawn);
    }
    (void)present;
    model_.rows = std::move(shown);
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
    for (const BenchProblem& problem : benchProblems(readings, std::nullopt)) {
        if (problem.kind != BenchProblem::Kind::SameSerial) {
            continue;
        }
        std::string devices;
        for (std::size_t i = 0; i < problem.devices.size(); ++i) {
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
    model_.update.caption = count == 0   ? say(UpdateNone)
                            : count == 1 ? say(UpdateOne)
                                         : words::say(UpdateSome, language_).arg(count).str();
    if (roundRunning_) {
        model_.whyNotUpdate = say(RoundRunning);
    } else if (count == 0 && model_.whyNotUpdate.empty()) {
        model_.whyNotUpdate = say(NoneTicked);
    }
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
    if (hadRound_ && !roundRunning_) {
        std::size_t updated = 0;
        for (const Row& row : rows_) {
            if (std::find(lastRound_.begin(), lastRound_.end(), row.station) != lastRound_.end() &&
                row.result && row.result->outcome == BenchOutcome::Updated) {
                ++updated;
            }
        }
        model_.summary =
            words::say(benchwords::BenchTotal, language_).arg(updated).arg(lastRound_.size());
    }
    if (modelChanged_) {
        modelChanged_ = false;
        ++model_.revision;
    }
}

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
        const std::string status =
            row.state == RowState::Fits && !row.inRound ? say(LeftOut) : statusOf(row);
        text += bench_->device(row.station).where + "\t" +
                (bench_->device(row.station).usbSerial.empty()
                     ? std::string("-")
                     : bench_->device(row.station).usbSerial) +
                "\t" + (read ? box.serialNumber : "-") + "\t" + (read ? box.currentVersion : "-") +
                "\t" + status + "\n";
    }
    text += model_.summary + "\n";
    return text;
}

}  // namespace zelmark
