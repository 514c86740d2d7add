#include "devicelink.h"

#include <algorithm>

#include "frames.h"
#include "imageheader.h"

namespace zelmark {

using namespace protocol;

DeviceLink::DeviceLink(UsbXpress& usb, Clock& clock, ImageBytes image, LinkHooks hooks)
    : usb_(usb), clock_(clock), image_(image), hooks_(std::move(hooks)) {}

void DeviceLink::pump() {
    if (hooks_.pumpMessages) {
        hooks_.pumpMessages();
    }
}

bool DeviceLink::stopRequested() const {
    return hooks_.stopRequested && hooks_.stopRequested();
}

void DeviceLink::setTimeouts(std::uint32_t readMs, std::uint32_t writeMs) {
    readTimeoutMs_ = readMs;
    usb_.setDeviceTimeouts(DeviceHandle, readMs, writeMs);
}

// A write that reports fewer bytes than the frame's left no whole frame at the device, which
// drops the piece when the line has been quiet for a while: the frame goes out whole again after
// the pause a refusal costs.
SiStatus DeviceLink::SendCommand(std::uint8_t code, std::uint16_t first, std::uint16_t second) {
    buildCommandFrame(TxBuf.data(), code, first, second);
    for (unsigned attempt = 1;; ++attempt) {
        std::uint32_t written = 0;
        const SiStatus status =
            usb_.SI_Write(DeviceHandle, TxBuf.data(), CommandFrameSize, &written);
        if (status != SiSuccess || written >= CommandFrameSize || attempt == MaxFrameAttempts) {
            return status;
        }
        pause(NakPauseMs);
    }
}

DeviceLink::WaitResult DeviceLink::waitForQueued(std::uint64_t deadlineUs, bool stoppable,
                                                 std::uint32_t& queued) {
    for (;;) {
        pump();
        if (stoppable && stopRequested()) {
            return WaitResult::Stopped;
        }
        queued = 0;
        std::uint32_t queueStatus = 0;
        if (usb_.SI_CheckRXQueue(DeviceHandle, &queued, &queueStatus) != SiSuccess) {
            return WaitResult::Failed;
        }
        if (queued > 0) {
            return WaitResult::Queued;
        }
        const std::uint64_t now = clock_.nowUs();
        if (now >= deadlineUs) {
            return WaitResult::TimedOut;
        }
        const auto remainingMs = static_cast<std::uint32_t>((deadlineUs - now + 999) / 1000);
        if (usb_.waitForReceive(DeviceHandle, std::min(WaitSliceMs, remainingMs)) != SiSuccess) {
            return WaitResult::Failed;
        }
    }
}

DeviceLink::Reception DeviceLink::receive(std::uint64_t deadlineUs, bool stoppable) {
    for (;;) {
        std::uint32_t queued = 0;
        if (const WaitResult wait = waitForQueued(deadlineUs, stoppable, queued);
            wait != WaitResult::Queued) {
            return {wait};
        }
        const std::uint32_t asked = std::min<std::uint32_t>(queued, BufferSize);
        std::uint32_t read = 0;
        if (usb_.SI_Read(DeviceHandle, RxBuf.data(), asked, &read) != SiSuccess) {
            return {WaitResult::Failed};
        }
        if (read > 0) {
            return {WaitResult::Queued, std::min(read, asked)};
        }
        // The library reported bytes but handed none over; RxBuf holds nothing new.
        if (clock_.nowUs() >= deadlineUs) {
            return {WaitResult::TimedOut};
        }
        pause(EmptyReadRetryMs);
    }
}

namespace {

// Follows the reply as it arrives: the first marker, then the record's bytes behind it.
class RecordWatch {
public:
    void feed(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size && !complete(); ++i) {
            if (markerSeen_) {
                ++recordBytes_;
            } else {
                markerSeen_ = data[i] == InfoMarkerByte;
            }
        }
    }
    bool complete() const { return recordBytes_ >= InfoRecordSize; }

private:
    bool markerSeen_ = false;
    std::size_t recordBytes_ = 0;
};

}  // namespace

CaptureEnd DeviceLink::CaptureReply(ReplyStore& store) {
    store.create();
    CaptureEnd end = CaptureEnd::NothingArrived;
    try {
        // The capture ends by the program's own clock, never inside a read: when the device
        // falls silent, and also after CaptureTimeLimitMs or CaptureByteLimit bytes, so that a
        // device that never falls silent cannot hold the program.
        const std::uint64_t giveUpAtUs = deadlineIn(CaptureTimeLimitMs);
        std::uint64_t bytesRead = 0;
        RecordWatch record;
        auto ended = [](WaitResult wait) {
            return wait == WaitResult::Failed    ? CaptureEnd::Failed
                   : wait == WaitResult::Stopped ? CaptureEnd::Stopped
                                                 : CaptureEnd::Silent;
        };
        // Wait for the reply to begin; a failing queue, a stop or a long silence ends the capture.
        Reception received = receive(deadlineIn(CaptureSilenceLimitMs), true);
        if (received.result != WaitResult::Queued) {
            end = received.result == WaitResult::TimedOut ? CaptureEnd::NothingArrived
                                                          : ended(received.result);
        } else {
            end = CaptureEnd::CutOff;
            for (;;) {
                // Every byte is kept, in arrival order, whatever the size of the read.
                bytesRead += received.count;
                store.append(RxBuf.data(), received.count);
                record.feed(RxBuf.data(), received.count);
                if (clock_.nowUs() >= giveUpAtUs || bytesRead >= CaptureByteLimit) {
                    break;
                }
                // The device has fallen silent when nothing arrives within the read time-out, or
                // within a short gap once the whole record is in.
                const std::uint32_t silenceMs =
                    record.complete() ? std::min(RecordQuietGapMs, readTimeoutMs_) : readTimeoutMs_;
                received = receive(deadlineIn(silenceMs), true);
                if (received.result != WaitResult::Queued) {
                    end = ended(received.result);
                    break;
                }
            }
        }
    } catch (...) {
        store.close();
        throw;
    }
    store.close();
    return end;
}

QueryOutcome DeviceLink::queryInformation(ReplyStore& store, AfterQuery after) {
    if (!open()) {
        return QueryOutcome::NotOpened;
    }
    usb_.SI_SetBaudRate(DeviceHandle, BaudRate);
    setTimeouts(QueryTimeoutMs, QueryTimeoutMs);
    pause(SettlePauseMs);
    SendCommand(CommandInformation, 0, 0);
    CaptureEnd end = CaptureEnd::NothingArrived;
    try {
        end = CaptureReply(store);
    } catch (...) {
        close();
        throw;
    }
    pause(SettlePauseMs);

    // The first 0xCC in the reply is the marker; the record follows it.
    try {
        const std::unique_ptr<ByteReader> reply = store.openForReading();
        while (reply->readByte() != InfoMarkerByte) {
        }
        for (std::size_t i = 0; i < InfoRecordSize; ++i) {
            InfoBytes[i] = reply->readByte();
        }
    } catch (const IoError&) {
        // A device that went away during its reply is gone, not a device with an unreadable one.
        const bool gone = end != CaptureEnd::Stopped && end != CaptureEnd::CutOff && deviceGone();
        close();
        if (gone) {
            return QueryOutcome::DeviceGone;
        }
        throw;
    }
    if (after == AfterQuery::Close || verdict() != Verdict::Ready) {
        close();
    }
    return QueryOutcome::Read;
}

bool DeviceLink::open() {
    if (open_) {
        close();  // one device is open at a time, for one road
    }
    lastOpenStatus_ = usb_.SI_Open(DeviceIndex, &DeviceHandle);
    open_ = lastOpenStatus_ == SiSuccess;
    ledger_.opened();
    return open_;
}

void DeviceLink::close() {
    if (open_) {
        open_ = false;
        usb_.SI_Close(DeviceHandle);
    }
}

bool DeviceLink::handleAnswers() {
    std::uint32_t queued = 0;
    std::uint32_t queueStatus = 0;
    return open_ && usb_.SI_CheckRXQueue(DeviceHandle, &queued, &queueStatus) == SiSuccess;
}

bool DeviceLink::deviceGone() {
    return !handleAnswers() || !deviceAttached();
}

std::uint32_t DeviceLink::attachedCount() {
    // A library may answer success with a count of 0 when nothing is attached.
    std::uint32_t count = 0;
    return usb_.SI_GetNumDevices(&count) == SiSuccess ? count : 0;
}

Hearing DeviceLink::hear(std::uint32_t count, TransferResult& result) {
    const Hearing hearing = ledger_.heard(RxBuf.data(), count, clock_.nowUs());
    if (count > 0) {
        // What the frame was last told, as a failure reports it: a refusal among the bytes first.
        result.lastReply = hearing.refused ? Nak : RxBuf[0];
    }
    return hearing;
}

std::optional<DeviceLink::FrameResult> DeviceLink::verdictOn(const Hearing& hearing,
                                                             unsigned frame) const {
    if (hearing.unmatched) {
        return FrameResult::RepliesUnclear;
    }
    if (frame != 0 && ledger_.acknowledgements(frame) >= acknowledgementsNeeded(frame)) {
        return FrameResult::Acknowledged;
    }
    return std::nullopt;
}

unsigned DeviceLink::acknowledgementsNeeded(unsigned frame) const {
    return frame == TransferFrameCount ? 1 + doubtfulAtFirstWrite_ : 1;
}

std::optional<DeviceLink::FrameResult> DeviceLink::hearQueued(unsigned frame,
                                                              TransferResult& result) {
    for (int reads = 0; reads < MaxQueuedReads; ++reads) {
        std::uint32_t queued = 0;
        std::uint32_t queueStatus = 0;
        if (usb_.SI_CheckRXQueue(DeviceHandle, &queued, &queueStatus) != SiSuccess || queued == 0) {
            break;
        }
        const std::uint32_t asked = std::min<std::uint32_t>(queued, BufferSize);
        std::uint32_t read = 0;
        if (usb_.SI_Read(DeviceHandle, RxBuf.data(), asked, &read) != SiSuccess || read == 0) {
            break;
        }
        if (const auto verdict = verdictOn(hear(std::min(read, asked), result), frame)) {
            return verdict;
        }
    }
    return std::nullopt;
}

std::optional<DeviceLink::FrameResult> DeviceLink::listen(std::uint32_t ms, TransferResult& result,
                                                          const Judge& judge) {
    const std::uint64_t untilUs = deadlineIn(ms);
    for (;;) {
        const Reception heard = receive(untilUs, false);
        if (heard.result != WaitResult::Queued) {
            // A dead handle shows at the next write; the pause itself is kept whole.
            if (clock_.nowUs() < untilUs) {
                pause(static_cast<std::uint32_t>((untilUs - clock_.nowUs() + 999) / 1000));
            }
            return std::nullopt;
        }
        if (const auto verdict = judge(hear(heard.count, result))) {
            return verdict;
        }
    }
}

std::optional<DeviceLink::FrameResult> DeviceLink::settleOwedReplies(TransferResult& result) {
    const std::uint64_t giveUpUs = deadlineIn(OwedReplyWaitLimitMs);
    while (ledger_.owed() > 0) {
        // Bytes that came during a pause are heard first: the line was not quiet meanwhile.
        if (const auto unclear = hearQueued(0, result)) {
            return unclear;
        }
        if (ledger_.owed() == 0) {
            break;
        }
        const std::uint64_t quietUs =
            ledger_.quietSinceUs() + std::uint64_t{ledger_.quietNeededMs()} * 1000;
        if (clock_.nowUs() >= quietUs) {
            ledger_.settleByQuiet();
            break;
        }
        if (clock_.nowUs() >= giveUpUs) {
            return FrameResult::RepliesUnclear;  // the line never fell quiet
        }
        const Reception heard = receive(std::min(quietUs, giveUpUs), false);
        if (heard.result == WaitResult::Failed) {
            if (deviceGone()) {
                return FrameResult::DeviceGone;
            }
            pause(WaitSliceMs);  // a queue that cannot be asked now: not a reason to spin
        }
        if (heard.result == WaitResult::Queued && hear(heard.count, result).unmatched) {
            return FrameResult::RepliesUnclear;
        }
    }
    return std::nullopt;
}

// One frame in flight: the frame in TxBuf is written, and written again only after a NAK, a
// reply that is neither ACK nor NAK, no reply within the reply time-out, or a write that did not
// take the whole frame. It goes out only once no write of another frame is still owed a reply,
// and it is acknowledged only by an ACK that none but its own writes could have drawn.
DeviceLink::FrameResult DeviceLink::sendFrame(TransferProgress& progress, TransferResult& result) {
    const unsigned frame = progress.frame;
    if (const auto unsettled = settleOwedReplies(result)) {
        return *unsettled;
    }
    result.lastReply = -1;
    // The doubtful writes that may yet send a stale ACK are counted as the frame goes out: one
    // that expires meanwhile may already have sent it.
    doubtfulAtFirstWrite_ = ledger_.doubtful(clock_.nowUs());
    for (unsigned attempt = 1; attempt <= MaxFrameAttempts; ++attempt) {
        // An ACK queued since the last write spares the next one.
        if (const auto verdict = hearQueued(frame, result)) {
            return *verdict;
        }
        if (attempt > 1) {
            ++progress.resends;
        }
        const std::uint64_t writeStartUs = clock_.nowUs();
        const SiStatus writeStatus =
            usb_.SI_Write(DeviceHandle, TxBuf.data(), BlockFrameSize, &lastWritten_);
        result.lastStatus = writeStatus;
        if (writeStatus == SiSuccess) {
            ++blockWrites_;
        } else if (deviceGone()) {
            return FrameResult::DeviceGone;
        }
        // A write that failed may still have handed the whole frame over: it is owed a reply
        // as well. One that took part of the frame is not: the device drops the piece.
        const bool whole = lastWritten_ >= BlockFrameSize;
        if (writeStatus != SiSuccess || whole) {
            ledger_.wrote(frame, writeStartUs, BlockFrameSize);
        }
        if (writeStatus != SiSuccess || !whole) {
            // No whole frame reached the device: it goes out whole again, as after a refusal.
            if (attempt < MaxFrameAttempts) {
                pause(NakPauseMs);
            }
            continue;
        }

        const std::uint64_t replyByUs = deadlineIn(ReplyTimeoutMs);
        for (;;) {
            const Reception reply = receive(replyByUs, false);
            if (reply.result != WaitResult::Queued) {
                // A dead handle is a device gone, not one that did not answer: whatever has been
                // plugged in since cannot be reached through it.
                if (deviceGone()) {
                    return FrameResult::DeviceGone;
                }
                break;  // no reply in time: the frame goes out again
            }
            const Hearing heard = hear(reply.count, result);
            if (const auto verdict = verdictOn(heard, frame)) {
                return *verdict;
            }
            if (heard.refused) {
                // After the last attempt the transfer gives up at once.
                if (attempt < MaxFrameAttempts) {
                    const auto verdict = listen(NakPauseMs, result, [&](const Hearing& later) {
                        return verdictOn(later, frame);
                    });
                    if (verdict) {
                        return *verdict;
                    }
                }
                break;
            }
            if (heard.other || ledger_.acknowledgements(frame) > 0) {
                // Neither ACK nor NAK, or the vector block's ACK while doubtful writes may
                // still send a stale one: the frame goes out again at once.
                break;
            }
            // Only ACKs an earlier write may have drawn: this write's own may still come.
        }
    }
    // Acknowledged, but never more often than the doubtful writes could have been.
    return ledger_.acknowledgements(frame) > 0 ? FrameResult::RepliesUnclear
                                               : FrameResult::NoAcknowledge;
}

std::optional<DeviceLink::FrameResult> DeviceLink::confirmLastFrame(TransferResult& result) {
    if (const auto unsettled = settleOwedReplies(result)) {
        return unsettled;
    }
    if (!ledger_.rules().heardUntilClose) {
        pause(SettlePauseMs);
        return std::nullopt;
    }
    return listen(SettlePauseMs, result,
                  [this](const Hearing& later) -> std::optional<FrameResult> {
                      if (later.unmatched || (later.refused && ledger_.hadDoubtfulWrites())) {
                          return FrameResult::RepliesUnclear;
                      }
                      return std::nullopt;
                  });
}

TransferResult DeviceLink::sendFirmware(TransferObserver& observer, AfterTransfer after) {
    TransferResult result;
    if (!open_) {
        result.lastStatus = lastOpenStatus_;
        return result;
    }
    // A transfer that ends early says why, and closes the device, unless it is still there and
    // did not acknowledge: it stays open, so that the next try is sure to go to the same device.
    auto giveUp = [&](TransferOutcome outcome, FailureReason reason) {
        result.outcome = outcome;
        result.reason = reason;
        if (reason != FailureReason::NoAcknowledge && reason != FailureReason::RepliesUnclear) {
            close();
        }
        return result;
    };
    observer.transferStarting();
    blockWrites_ = 0;
    ledger_.transferStarting();
    // The device held since its check may have been pulled out meanwhile: its handle is then
    // dead, and nothing is sent, neither to it nor to whatever was plugged in in its place.
    const SiStatus baudStatus = usb_.SI_SetBaudRate(DeviceHandle, BaudRate);
    if (baudStatus != SiSuccess && deviceGone()) {
        result.lastStatus = baudStatus;
        return giveUp(TransferOutcome::NotSent, FailureReason::DeviceGone);
    }
    setTimeouts(TransferTimeoutMs, TransferTimeoutMs);

    TransferProgress& progress = result.progress;
    progress.byteCounter = 0;
    pause(SettlePauseMs);
    if (const SiStatus status = SendCommand(CommandUpdate, 0, 0);
        status != SiSuccess && deviceGone()) {
        result.lastStatus = status;
        return giveUp(TransferOutcome::NotSent, FailureReason::DeviceGone);
    }
    pause(SettlePauseMs);

    auto frameFailure = [&](FrameResult frame) {
        if (frame == FrameResult::DeviceGone && blockWrites_ == 0) {
            return giveUp(TransferOutcome::NotSent, FailureReason::DeviceGone);
        }
        return giveUp(TransferOutcome::Failed,
                      frame == FrameResult::DeviceGone       ? FailureReason::DeviceGone
                      : frame == FrameResult::RepliesUnclear ? FailureReason::RepliesUnclear
                                                             : FailureReason::NoAcknowledge);
    };

    std::uint16_t flashAddress = FlashStart;
    for (unsigned k = 1; k <= BlockCount; ++k) {
        if (stopRequested()) {
            return giveUp(TransferOutcome::Stopped, FailureReason::None);
        }
        progress.frame = k;
        progress.flashAddress = flashAddress;
        buildCodeBlock(TxBuf.data(), image_, k, flashAddress, Crc);
        if (const FrameResult frame = sendFrame(progress, result);
            frame != FrameResult::Acknowledged) {
            return frameFailure(frame);
        }
        flashAddress = static_cast<std::uint16_t>(flashAddress + BlockSize);
        progress.byteCounter += lastWritten_;
        observer.frameAcknowledged(progress);
        pump();
    }

    if (stopRequested()) {
        return giveUp(TransferOutcome::Stopped, FailureReason::None);
    }
    progress.frame = TransferFrameCount;
    progress.flashAddress = VectorFlashAddress;
    buildVectorBlock(TxBuf.data(), image_, Crc);
    if (const FrameResult frame = sendFrame(progress, result); frame != FrameResult::Acknowledged) {
        return frameFailure(frame);
    }
    if (const auto unclear = confirmLastFrame(result)) {
        return frameFailure(*unclear);
    }
    observer.frameAcknowledged(progress);

    observer.transferCounted(progress.byteCounter);
    if (after == AfterTransfer::Close) {
        close();
    }
    result.outcome = TransferOutcome::Completed;
    return result;
}

bool DeviceLink::deviceAnswers() {
    // The library's time-outs only: a capture that runs meanwhile keeps its own read time-out.
    usb_.SI_SetTimeouts(TransferTimeoutMs, TransferTimeoutMs);
    char product[SiMaxDeviceStringLength] = {};  // the text itself is not needed
    return usb_.SI_GetProductString(DeviceIndex, product, SiReturnDescription) == SiSuccess;
}

}  // namespace zelmark
