/*
 * Builds one UpdateRecord per exchange from calls made by the exchange's thread. started opens the
 * record and starts the wire trace. The query, transfer, update and version calls set or extend
 * its outcome text. finish or finishNow attach the trace and save the record to the folder, while
 * discard drops it. The device's last answer is kept across exchanges, so an update record opened
 * after a query carries what that query found. Every method takes one recursive mutex:
 * readingEnded and updateEnded can call other members while holding it, and finishNow on another
 * thread can save the record between two of the exchange's calls.
 */
#include "updaterecorder.h"

#include <cstdio>

#include "protocol.h"
#include "versiontext.h"
#include "words.h"

namespace zelmark {

namespace {

using words::blockPlace;
using words::failureReason;

}  // namespace

// The program name gets a space and ZELMARK_VERSION appended, and the system description is
// computed once here rather than per record.
UpdateRecorder::UpdateRecorder(UsbXpress& device, Clock& clock, RecordFolder folder,
                               std::string program, WallClock now)
    : usb_(device, clock),
      folder_(std::move(folder)),
      program_(std::move(program) + " " + ZELMARK_VERSION),
      system_(systemDescription()),
      now_(std::move(now)) {}

void UpdateRecorder::started(Exchange exchange, std::string device) {
    const std::lock_guard lock(mutex_);
    // Any record still open is replaced without being saved, so a second started before finish or
    // discard loses the first exchange's record.
    record_.emplace();
    record_->program = program_;
    record_->system = system_;
    record_->time = now_();
    record_->exchange = exchange == Exchange::Update ? "update" : "information query";
    record_->device = std::move(device);
    // Only an update inherits the last query's answer; an information query starts without info
    // and gets it from deviceAnswered.
    if (exchange == Exchange::Update) {
        record_->info = lastInfo_;
        record_->verdict = lastVerdict_;
        record_->usbSerial = lastUsbSerial_;
    }
    // The trace begun here is taken again by finish, discard or finishNow.
    usb_.startTrace();
}

void UpdateRecorder::queryEnded(QueryOutcome outcome, SiStatus openStatus) {
    const std::lock_guard lock(mutex_);
    if (!record_) {
        return;
    }
    switch (outcome) {
        case QueryOutcome::NotOpened:
            record_->outcome =
                std::string("the device could not be opened: ") + statusName(openStatus);
            break;
        case QueryOutcome::DeviceGone:
            record_->outcome = "the device went away during the query";
            break;
        case QueryOutcome::Read:
            break;  // the verdict says it
    }
}

void UpdateRecorder::deviceAnswered(const DeviceInfo& info, Verdict verdict,
                                    std::string usbSerial) {
    const std::lock_guard lock(mutex_);
    // Kept even when no record is open, so that a later update's started can copy the answer into
    // its record.
    lastInfo_ = info;
    lastVerdict_ = verdict;
    lastUsbSerial_ = usbSerial;
    if (record_) {
        record_->info = info;
        record_->verdict = verdict;
        record_->usbSerial = std::move(usbSerial);
        // The verdict text replaces any earlier outcome rather than extending it.
        record_->outcome = words::verdictText(info, verdict, record_->image, LangEnglish);
    }
}

void UpdateRecorder::readingEnded(const DeviceReading& reading) {
    const std::lock_guard lock(mutex_);
    // The nested calls lock the same recursive mutex again. The Gone case passes SiSuccess only to
    // fill the parameter; queryEnded's DeviceGone branch does not read it.
    switch (reading.result) {
        case DeviceReading::Result::Read:
            deviceAnswered(reading.info, reading.verdict, reading.usbSerial);
            return;
        case DeviceReading::Result::NotOpened:
            queryEnded(QueryOutcome::NotOpened, reading.openStatus);
            return;
        case DeviceReading::Result::Gone:
            queryEnded(QueryOutcome::DeviceGone, SiSuccess);
            return;
        case DeviceReading::Result::NoAnswer:
            failed("the device did not answer");
            return;
        case DeviceReading::Result::Unreadable:
            failed("no information record in the device's reply of " +
                   std::to_string(reading.replyBytes) + " bytes");
            return;
    }
}

// In the words the tool says it in, after the transfer's outcome.
void UpdateRecorder::versionChecked(const VersionCheck& check) {
    const std::lock_guard lock(mutex_);
    // Skipped when the record has no device info, since the version text needs the current
    // version. Otherwise it is appended after the transfer's outcome with "; ".
    if (record_ && record_->info) {
        record_->outcome += "; " + words::versionCheckText(check, record_->info->currentVersion,
                                                           record_->image, LangEnglish);
    }
}

void UpdateRecorder::failed(const std::string& what) {
    const std::lock_guard lock(mutex_);
    if (record_) {
        record_->outcome = what;
    }
}

void UpdateRecorder::transferEnded(const TransferResult& result) {
    const std::lock_guard lock(mutex_);
    if (!record_) {
        return;
    }
    const TransferProgress& at = result.progress;
    std::string& outcome = record_->outcome;
    // Each case overwrites the outcome. For Stopped with frame 0 the text ends "before the first
    // block"; otherwise it names the last acknowledged block.
    switch (result.outcome) {
        case TransferOutcome::NotOpened:
            outcome =
                std::string("the device could not be opened: ") + statusName(result.lastStatus);
            return;
        case TransferOutcome::Completed:
            outcome = outcomehead::Completed + std::string("every frame acknowledged, ") +
                      std::to_string(at.byteCounter) + " bytes, " + std::to_string(at.resends) +
                      " resends";
            return;
        case TransferOutcome::Stopped:
            outcome =
                outcomehead::Stopped +
                (at.frame == 0 ? std::string("before the first block")
                               : "after " + blockPlace(at, LangEnglish) + " was acknowledged");
            return;
        case TransferOutcome::Failed:
            outcome = outcomehead::FailedAt + blockPlace(at, LangEnglish) + ": " +
                      failureReason(result, LangEnglish);
            return;
        case TransferOutcome::NotSent:
            outcome = outcomehead::NotSent +
                      std::string("the device checked went away before the transfer");
            return;
    }
}

void UpdateRecorder::updateEnded(const UpdateResult& update) {
    const std::lock_guard lock(mutex_);
    // Writes the generic not-sent text first; with NotSent and device info present, it is then
    // replaced by the fuller text below.
    transferEnded(update.transfer);
    if (!record_ || update.transfer.outcome != TransferOutcome::NotSent || !record_->info) {
        return;
    }
    // Both devices by name: the one the verdict was given for, and what answered in its place.
    const DeviceIdentity checked = DeviceIdentity::of(*record_->info, record_->usbSerial);
    record_->outcome =
        words::notSentText(checked, update.answered, update.inItsPlace, LangEnglish) +
        " (checked: " + words::identityText(checked, LangEnglish);
    // The answerer's identity is added only when another device answered and its reading is
    // present, giving "(checked: …; answered: …)".
    if (update.answered == Answerer::Another && update.inItsPlace) {
        record_->outcome +=
            "; answered: " + words::identityText(update.inItsPlace->identity(), LangEnglish);
    }
    record_->outcome += ")";
}

void UpdateRecorder::finish(const std::string& shown) {
    const std::lock_guard lock(mutex_);
    if (!record_) {
        return;
    }
    // The trace is taken out here, while finishNow only reads it with traceSoFar, since its
    // exchange may still be running.
    record_->trace = usb_.takeTrace();
    record_->shown = shown;
    // A record whose exchange never reported an outcome still gets one.
    if (record_->outcome.empty()) {
        record_->outcome = "ended without an answer";
    }
    // lastSaved_ is replaced on every save, so it reflects only the latest record.
    lastSaved_ = folder_.save(*record_);
    // Resetting makes any later call for this exchange a no-op; after finishNow, the exchange's
    // own finish writes nothing more.
    record_.reset();
}

void UpdateRecorder::discard() {
    const std::lock_guard lock(mutex_);
    record_.reset();
    // The trace is taken and thrown away along with the record.
    usb_.takeTrace();
}

bool UpdateRecorder::finishNow(const std::string& why, const std::string& shown) {
    const std::lock_guard lock(mutex_);
    if (!record_) {
        return false;
    }
    // Example: outcome "transfer failed" and why "ended by Ctrl-C" give "transfer failed; ended by
    // Ctrl-C"; an empty outcome gives just the why.
    record_->outcome = record_->outcome.empty() ? why : record_->outcome + "; " + why;
    record_->trace = usb_.traceSoFar();
    record_->shown = shown;
    lastSaved_ = folder_.save(*record_);
    record_.reset();
    return true;
}

bool UpdateRecorder::recording() const {
    const std::lock_guard lock(mutex_);
    return record_.has_value();
}

}  // namespace zelmark
