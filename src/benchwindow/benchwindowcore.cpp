/*
 * Runs the bench window's state on the service bench's engine. pump() drains the bench's events
 * into onEvent, which moves each row through its RowState, and at most once per LookEveryUs it has
 * lookForDevices add rows for new keys, read returning devices again and mark pulled ones gone.
 * The user's actions either act at once or set model_.question, and answer() carries out the
 * confirmed one: it starts a round with the ticked rows, or stops the running one. A row's record
 * stays open (recordOpen) until the bench writes it as a road ends, or leaveOut, endNow or the
 * destructor write it. Every change marks rows dirty, and render() turns that into the model and
 * its revision.
 */
#include "benchwindowcore.h"

#include <algorithm>
#include <chrono>

#include "benchwindowtexts.h"
#include "benchwords.h"
#include "imageheader.h"
#include "roundrules.h"
#include "versiontext.h"
#include "words.h"

namespace zelmark {

using namespace benchwindowtext;

// recordLanguage_ is atomic because shownAtEnd reads it on a device's thread while setLanguage
// writes it on the window's. The bench starts with no devices, and lookForDevices adds them as
// they are found.
BenchWindowCore::BenchWindowCore(Settings settings)
    : settings_(std::move(settings)), language_(settings_.language) {
    recordLanguage_ = language_;
    const ImageBytes image = settings_.image;
    bench_ = std::make_unique<Bench>(
        std::vector<AttachedDevice>{},
        BenchSettings{.image = image,
                      .records = settings_.records,
                      .program = settings_.program,
                      .exchange = Exchange::Update,
                      .stopRequested = {},
                      // Said on the device's thread as its road ends, in the language shown.
                      .shownAtEnd = [this, image](std::size_t, const BenchResult& result) {
                          return benchwords::outcomeText(result, image, recordLanguage_);
                      }});
    // Rendered once here so the model has its captions and texts before the window first draws it.
    render();
}

// The order matters. Stopping and waiting first means no device thread still raises events or
// writes records. leaveOut then writes each record still open through bench_, so bench_ is reset
// only afterwards.
BenchWindowCore::~BenchWindowCore() {
    bench_->stop();
    bench_->waitForStage();
    for (Row& row : rows_) {
        leaveOut(row, "left out: the bench window was closed before the device was updated");
    }
    bench_.reset();
}

std::string BenchWindowCore::say(const Texts& texts) const {
    return words::say(texts, language_).str();
}

bool BenchWindowCore::pump() {
    using namespace std::chrono_literals;
    // take(0ms) does not wait, so one pump handles only the events already queued.
    while (const std::optional<BenchEvent> event = bench_->events().take(0ms)) {
        onEvent(*event);
    }
    const std::uint64_t now = settings_.clock->nowUs();
    // An empty lookedAtUs_ makes the first pump look at once. After a look at 1800000 us, a pump
    // at 2500000 skips looking, because 700000 is less than LookEveryUs.
    if (!lookedAtUs_ || now - *lookedAtUs_ >= LookEveryUs) {
        lookedAtUs_ = now;
        lookForDevices();
    }
    const unsigned before = model_.revision;
    render();
    return model_.revision != before;
}

namespace {

// Returns one key per found device in the same order, so keys[i] belongs to found[i]. followingKey
// is given the whole list along with each device.
std::vector<std::string> followingKeys(const std::vector<AttachedDevice>& found) {
    std::vector<std::string> keys;
    for (const AttachedDevice& device : found) {
        keys.push_back(followingKey(device, found));
    }
    return keys;
}

}  // namespace

bool BenchWindowCore::attachedNow(const std::string& key) const {
    // Asks findAttached afresh instead of using the last look, so a reading is judged against what
    // is attached at this moment.
    const std::vector<std::string> keys = followingKeys(settings_.findAttached());
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void BenchWindowCore::lookForDevices() {
    const std::vector<AttachedDevice> found = settings_.findAttached();
    const std::vector<std::string> keys = followingKeys(found);
    const auto attached = [&](const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    // attached_ feeds the model's count of attached devices, and only a change in it marks the
    // model changed.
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
                // A row that was read but not yet sent, and whose key has vanished, becomes Gone.
                // Its open record is written as left out, and it loses its tick.
                if (!present) {
                    leaveOut(row, "left out: the device went away before it was updated");
                    row.state = RowState::Gone;
                    row.ticked = false;
                    changed(row, true);
                }
                break;
            case RowState::Ended: {
                // Back after a road that did not update it (seen away since, or gone when its
                // road ended): read at once, to be sent again.
                const bool cameBack = present && worthAnotherTry(*row.result) &&
                                      (!row.present || row.result->outcome == BenchOutcome::Gone);
                if (row.present != present) {
                    row.present = present;
                    changed(row, true);
                }
                if (cameBack) {
                    row.again = true;
                    startReading(row);
                }
                break;
            }
            case RowState::Reading:  // its reading says whether it went away
            case RowState::Gone:
            case RowState::Queued:  // the round follows its own devices
            case RowState::Sending:
            case RowState::Reconnect:
                break;
        }
    }
    // Second pass: every found device either matches a live row, revives a Gone row or gets a new
    // one. The first pass has already set present on Ended rows, so an Ended row whose device is
    // attached counts as known here.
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
        // The Gone row is reused, keeping its station, so a device that returns does not get a
        // second row.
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
        // bench_->add returns the station the bench's events will name. readDuringRound makes the
        // status say the device waits for the next round.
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
    // StageEnded is handled before the row lookup because it concerns the round, not one device.
    if (event.kind == BenchEvent::Kind::StageEnded) {
        roundEnded();
        return;
    }
    // An event for a station with no row, such as one forgotten by wentBeforeItWasRead, is
    // dropped.
    if (found == rows_.end()) {
        return;
    }
    Row& row = *found;
    switch (event.kind) {
        case BenchEvent::Kind::StillReading:
            row.stillReading = true;
            break;
        case BenchEvent::Kind::Read:
            // A first reading that finds the device already gone removes the row altogether, so
            // nothing more is done with it.
            if (wentBeforeItWasRead(row, event.reading)) {
                return;
            }
            row.everRead = true;
            row.reading = event.reading;
            row.stillReading = false;
            // The reading decides the state. An unread device is NotRead. One takenForUpdate
            // accepts is Fits and ticked by default. Any other is Refused.
            if (!event.reading.read()) {
                row.state = RowState::NotRead;
                row.ticked = false;
            } else if (takenForUpdate(event.reading)) {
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
            // Not urgent, so progress redraws are throttled to RedrawRowEveryUs. It returns early
            // to skip the urgent changed() at the end.
            changed(row, false);
            return;
        case BenchEvent::Kind::WaitingForReconnect:
            row.state = RowState::Reconnect;
            break;
        case BenchEvent::Kind::OtherConnected:
            row.otherConnected = event.reading;
            break;
        case BenchEvent::Kind::Finished:
            row.again = false;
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
    // place counts only shown rows, matching model_.rows, which render builds from the shown rows
    // in order. With rows_ shown, hidden, shown, place 1 is the third row.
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
    // Only a Fits row can be ticked, the same rule renderRow uses for tickable.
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
    // Allowed only where renderRow sets canReadAgain: a NotRead row, or an Ended row still
    // attached.
    if (row->state != RowState::NotRead && !endedHere) {
        return;
    }
    // The earlier reading's record is written before a new one opens.
    leaveOut(*row, "read again");
    startReading(*row);
    render();
}

void BenchWindowCore::startReading(Row& row) {
    row.state = RowState::Reading;
    row.stillReading = false;
    row.readDuringRound = roundRunning_;
    row.result.reset();
    row.recordOpen = true;
    bench_->startReadingOf({row.station});
    changed(row, true);
}

void BenchWindowCore::pressUpdate() {
    // render first, so update.enabled reflects the ticks as they are now.
    render();
    if (roundRunning_ || !model_.update.enabled || model_.question) {
        return;
    }
    const std::size_t count = tickedRows().size();
    // The question names the count and the image's version. The singular text is used only when
    // exactly one row is ticked.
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
    // Asks only once. Once a close is confirmed, further requests are refused without asking,
    // until the round ends and closeDue_ closes the window.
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
    // The question is cleared before acting, because startRound, pressUpdate and pressStop all
    // return early while a question stands.
    model_.question.reset();
    modelChanged_ = true;
    if (yes) {
        switch (kind) {
            case BenchQuestion::Kind::Update:
                startRound();
                break;
            case BenchQuestion::Kind::Close:
                closeAfterRound_ = true;
                // A confirmed close also stops the round. If the round ended while the question
                // was open, the window closes at once.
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
    // One-shot: reading true clears it, so the window closes once.
    if (!closeDue_) {
        return false;
    }
    closeDue_ = false;
    return true;
}

void BenchWindowCore::startRound() {
    render();
    // Checked again, because the ticks or the round may have changed while the question was shown.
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
        // lastRound_ takes every shown row that is not Ended or Reading, including NotRead,
        // Refused and unticked Fits rows, so the summary also lists devices left out.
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
    // Records that a round has run, which enables the summary.
    roundRunning_ = false;
    hadRound_ = true;
    // A stopped bench is resumed so that readings and later rounds can run.
    if (stopping_) {
        stopping_ = false;
        bench_->resume();
    }
    for (Row& row : rows_) {
        // Fits rows read during the round drop their waiting-for-next-round note.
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
    // The verify choice stays fixed for the duration of a round.
    if (roundRunning_) {
        return;
    }
    verify_ = verify;
    modelChanged_ = true;
    render();
}

void BenchWindowCore::setLanguage(std::uint8_t language) {
    // A language without texts is ignored.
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
    // The question is reset before it is asked again, since each press function returns while a
    // question stands.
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

std::optional<std::string> BenchWindowCore::sessionEndHeldBecause() const {
    if (!roundRunning_) {
        return std::nullopt;
    }
    return words::say(benchwindowtext::HoldsShutdown, language_).str();
}

void BenchWindowCore::endNow(const std::string& why) {
    // The bench writes each record with its row's current status text. A station with no row gets
    // an empty status.
    bench_->writeRecordsNow(why, [this](std::size_t station) {
        for (const Row& row : rows_) {
            if (row.station == station) {
                return statusOf(row);
            }
        }
        return std::string();
    });
    // Every record is marked written, so the destructor's leaveOut does not write them again.
    for (Row& row : rows_) {
        row.recordOpen = false;
    }
}

void BenchWindowCore::leaveOut(Row& row, const std::string& why) {
    // recordOpen makes sure each record is written only once.
    if (!row.recordOpen) {
        return;
    }
    row.recordOpen = false;
    // A refused device's record says it was refused, one not read why it was not: only a device
    // that fitted was left out.
    const bool toldAlready = row.state == RowState::Refused || row.state == RowState::NotRead;
    bench_->leaveOut(row.station, statusOf(row), toldAlready ? std::string() : why);
}

bool BenchWindowCore::wentBeforeItWasRead(Row& row, const DeviceReading& reading) {
    // Only a row never read counts: a reading of Gone, or a device that could not be opened
    // because it was not found, while its key is also missing from a fresh look. The station is
    // forgotten and the row hidden, with no record written.
    const bool notThere = reading.result == DeviceReading::Result::Gone ||
                          (reading.result == DeviceReading::Result::NotOpened &&
                           reading.openStatus == SiDeviceNotFound);
    if (row.everRead || !notThere || attachedNow(row.key)) {
        return false;
    }
    bench_->forget(row.station);
    row.recordOpen = false;
    row.shown = false;
    modelChanged_ = true;
    return true;
}

void BenchWindowCore::changed(Row& row, bool now) {
    row.dirty = true;
    // urgent stays set until render draws the row, so a later non-urgent change cannot delay an
    // urgent one.
    row.urgent = row.urgent || now;
}

}  // namespace zelmark
