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

// The ACKs that the reads since a frame's first write brought. Only the device sends ACK: a
// stray byte on the line may look like a NAK or like nothing the device says, never like an ACK.
// Each write is owed one reply at most, so once a frame has as many ACKs as it had writes, every
// write has had its reply; a NAK or any other byte proves nothing of the kind.
struct DeviceLink::RepliesSeen {
    unsigned acks = 0;

    void add(const std::uint8_t* bytes, std::uint32_t count) {
        acks += static_cast<unsigned>(std::count(bytes, bytes + count, Ack));
    }
};

void DeviceLink::discardQueued(RepliesSeen& seen) {
    // Bounded, so that a device that keeps talking cannot hold the transfer here.
    for (int reads = 0; reads < MaxDiscardReads; ++reads) {
        std::uint32_t queued = 0;
        std::uint32_t queueStatus = 0;
        if (usb_.SI_CheckRXQueue(DeviceHandle, &queued, &queueStatus) != SiSuccess || queued == 0) {
            return;
        }
        std::uint32_t read = 0;
        if (usb_.SI_Read(DeviceHandle, RxBuf.data(), std::min<std::uint32_t>(queued, BufferSize),
                         &read) != SiSuccess ||
            read == 0) {
            return;
        }
        seen.add(RxBuf.data(), std::min<std::uint32_t>(read, BufferSize));
    }
}

// A reply owed to one of the acknowledged frame's writes may still be on its way, up to
// LateReplyLimitMs after the write. Unless every write has had its ACK, the line is read and
// dropped until the last write's reply can no longer come, so that no reply of this frame is
// ever taken for the next frame's, however many NAKs and stray bytes came between.
void DeviceLink::collectOwedReplies(unsigned writes, RepliesSeen& seen, std::uint64_t lastWriteUs) {
    const std::uint64_t owedUntilUs = lastWriteUs + std::uint64_t{LateReplyLimitMs} * 1000;
    while (seen.acks < writes) {
        const Reception late = receive(owedUntilUs, false);
        if (late.result != WaitResult::Queued) {
            return;
        }
        seen.add(RxBuf.data(), late.count);
    }
}

// One frame in flight: the frame in TxBuf is written, and written again only after a NAK, a
// reply that is neither ACK nor NAK, no reply within the reply time-out, or a write that did not
// take the whole frame. Whatever is queued before a write belongs to an earlier write of the
// same frame and is dropped, so no reply is ever credited to another frame.
DeviceLink::FrameResult DeviceLink::sendFrame(TransferProgress& progress, TransferResult& result) {
    unsigned writes = 0;  // writes of this frame that may have reached the device
    std::uint64_t lastWriteUs = 0;
    RepliesSeen seen;
    result.lastReply = -1;
    for (unsigned attempt = 1; attempt <= MaxFrameAttempts; ++attempt) {
        if (attempt > 1) {
            ++progress.resends;
        }
        discardQueued(seen);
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
        if (writeStatus != SiSuccess || lastWritten_ >= BlockFrameSize) {
            ++writes;
            lastWriteUs = clock_.nowUs();
        }
        if (writeStatus != SiSuccess || lastWritten_ < BlockFrameSize) {
            // No whole frame reached the device: it goes out whole again, as after a refusal.
            if (attempt < MaxFrameAttempts) {
                pause(NakPauseMs);
            }
            continue;
        }

        const Reception reply = receive(deadlineIn(ReplyTimeoutMs), false);
        if (reply.result != WaitResult::Queued) {
            // A dead handle is a device gone, not one that did not answer: whatever has been
            // plugged in since cannot be reached through it.
            if (deviceGone()) {
                return FrameResult::DeviceGone;
            }
            continue;  // no reply in time: the frame goes out again
        }
        seen.add(RxBuf.data(), reply.count);
        // Only the first byte of a read counts.
        result.lastReply = RxBuf[0];
        if (RxBuf[0] == Ack) {
            collectOwedReplies(writes, seen, lastWriteUs);
            return FrameResult::Acknowledged;
        }
        if (RxBuf[0] == Nak && attempt < MaxFrameAttempts) {
            pause(NakPauseMs);  // after the last attempt the transfer gives up at once
        }
    }
    return FrameResult::NoAcknowledge;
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
        if (reason != FailureReason::NoAcknowledge) {
            close();
        }
        return result;
    };
    observer.transferStarting();
    blockWrites_ = 0;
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
        return giveUp(TransferOutcome::Failed, frame == FrameResult::DeviceGone
                                                   ? FailureReason::DeviceGone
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
    observer.frameAcknowledged(progress);

    observer.transferCounted(progress.byteCounter);
    pause(SettlePauseMs);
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
