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

UpdateRecorder::UpdateRecorder(UsbXpress& device, Clock& clock, RecordFolder folder,
                               std::string program, WallClock now)
    : usb_(device, clock),
      folder_(std::move(folder)),
      program_(std::move(program) + " " + ZELMARK_VERSION),
      system_(systemDescription()),
      now_(std::move(now)) {}

void UpdateRecorder::started(Exchange exchange, std::string device) {
    record_.emplace();
    record_->program = program_;
    record_->system = system_;
    record_->time = now_();
    record_->exchange = exchange == Exchange::Update ? "update" : "information query";
    record_->device = std::move(device);
    if (exchange == Exchange::Update) {
        record_->info = lastInfo_;
        record_->verdict = lastVerdict_;
    }
    usb_.startTrace();
}

void UpdateRecorder::queryEnded(QueryOutcome outcome, SiStatus openStatus) {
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

void UpdateRecorder::deviceAnswered(const DeviceInfo& info, Verdict verdict) {
    lastInfo_ = info;
    lastVerdict_ = verdict;
    if (record_) {
        record_->info = info;
        record_->verdict = verdict;
        record_->outcome = words::verdictText(info, verdict, record_->image, LangEnglish);
    }
}

void UpdateRecorder::readingEnded(const DeviceReading& reading) {
    switch (reading.result) {
        case DeviceReading::Result::Read:
            deviceAnswered(reading.info, reading.verdict);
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
    if (record_ && record_->info) {
        record_->outcome += "; " + words::versionCheckText(check, record_->info->currentVersion,
                                                           record_->image, LangEnglish);
    }
}

void UpdateRecorder::failed(const std::string& what) {
    if (record_) {
        record_->outcome = what;
    }
}

void UpdateRecorder::transferEnded(const TransferResult& result) {
    if (!record_) {
        return;
    }
    const TransferProgress& at = result.progress;
    std::string& outcome = record_->outcome;
    switch (result.outcome) {
        case TransferOutcome::NotOpened:
            outcome =
                std::string("the device could not be opened: ") + statusName(result.lastStatus);
            return;
        case TransferOutcome::Completed:
            outcome = "completed: every frame acknowledged, " + std::to_string(at.byteCounter) +
                      " bytes, " + std::to_string(at.resends) + " resends";
            return;
        case TransferOutcome::Stopped:
            outcome = at.frame == 0
                          ? std::string("stopped before the first block")
                          : "stopped after " + blockPlace(at, LangEnglish) + " was acknowledged";
            return;
        case TransferOutcome::Failed:
            outcome = "failed at " + blockPlace(at, LangEnglish) + ": " +
                      failureReason(result, LangEnglish);
            return;
    }
}

void UpdateRecorder::finish(const std::string& shown) {
    if (!record_) {
        return;
    }
    record_->trace = usb_.takeTrace();
    record_->shown = shown;
    if (record_->outcome.empty()) {
        record_->outcome = "ended without an answer";
    }
    lastSaved_ = folder_.save(*record_);
    record_.reset();
}

}  // namespace zelmark
