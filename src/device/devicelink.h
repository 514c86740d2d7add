#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "clock.h"
#include "deviceinfo.h"
#include "firmwareimage.h"
#include "protocol.h"
#include "replyledger.h"
#include "replystore.h"
#include "usbheader.h"

// The protocol with one Zelmark: the command frame, the capture of the information reply, the
// information query and the firmware transfer. It owns the device handle and the buffers; the
// window, the command-line tool and the tests all run their exchanges through it.
namespace zelmark {

// What the link needs from whoever runs it while it waits for the device.
struct LinkHooks {
    std::function<void()> pumpMessages;   // keep the window (or the progress line) alive
    std::function<bool()> stopRequested;  // the user wants out: stop at the next safe point
};

// NotOpened: SI_Open failed. DeviceGone: the device went away before its record had arrived.
enum class QueryOutcome { NotOpened, Read, DeviceGone };

// Why a capture ended: the device fell silent, a call failed (the device may be gone), the user
// stopped it, nothing arrived at all, or a device that kept talking was cut off.
enum class CaptureEnd { Silent, Failed, Stopped, NothingArrived, CutOff };

// NotSent: the device checked went away before the first block frame reached it (its handle
// is dead, whatever has been plugged in since): nothing of the image was sent to any device.
enum class TransferOutcome { NotOpened, Completed, Failed, Stopped, NotSent };
// RepliesUnclear: the device's answers could not be told apart from answers to earlier writes
// (an ACK no write still owed could have drawn, or a line that never fell quiet), so no frame
// can be taken as acknowledged.
enum class FailureReason { None, NoAcknowledge, DeviceGone, RepliesUnclear };

struct TransferProgress {
    unsigned frame = 0;  // 1..91 code blocks, 92 the vector block
    std::uint16_t flashAddress = 0;
    std::uint32_t byteCounter = 0;  // bytes of acknowledged code blocks, as written
    unsigned resends = 0;           // frames written again so far in this transfer
};

struct TransferResult {
    TransferOutcome outcome = TransferOutcome::NotOpened;
    FailureReason reason = FailureReason::None;
    TransferProgress progress;  // for a failure: the frame that was not acknowledged
    int lastReply = -1;         // the last reply byte of that frame, -1 for none
    SiStatus lastStatus = SiSuccess;
};

class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    virtual void transferStarting() {}  // the device is open and the update command comes next
    virtual void frameAcknowledged(const TransferProgress&) {}
    virtual void transferCounted(std::uint32_t /*byteCounter*/) {}
};

inline constexpr unsigned TransferFrameCount = 92;  // 91 code blocks and the vector block

class DeviceLink {
public:
    DeviceLink(UsbXpress& usb, Clock& clock, ImageBytes image, LinkHooks hooks = {});

    // What happens to the device after its information query.
    enum class AfterQuery {
        Close,     // closed, whatever it answered
        HoldIfFit  // kept open for its transfer when the image fits it, else closed
    };
    // What happens to the device after a completed transfer.
    enum class AfterTransfer {
        Close,           // closed at the end of a completed transfer
        HoldIfCompleted  // kept open: the device's handle tells when its cable is pulled
    };

    // The information record of the last query, and the verdict on it.
    DeviceInfo deviceInfo() const { return parseInfoRecord(InfoBytes.data()); }
    Verdict verdict() const { return judge(deviceInfo(), image_); }

    bool isOpen() const { return open_; }
    // What SI_Open answered the last time the link opened the device: why a device did not open.
    SiStatus lastOpenStatus() const { return lastOpenStatus_; }
    // Whether the device open now has gone away: its handle no longer answers (a pulled cable
    // ends it, whatever is plugged in since), or no device is attached at all. A device that
    // merely does not answer is still there.
    bool deviceGone();

    // Whether a device is attached: the one question everybody asks of the bus (the window at
    // start-up and every tick, the command-line tool, the transfer when a frame goes unanswered).
    bool deviceAttached() { return attachedCount() > 0; }
    // How many devices are attached, by the same one question.
    std::uint32_t attachedCount();

    // Whether the attached device answers: its product string can be read, with the short
    // time-outs set first. The window asks this when a device arrives, before it trusts it.
    bool deviceAnswers();

protected:
    // What sends to the device. Only CheckedDevice, which holds a device from its check to its
    // last frame, reaches these; tests, benchmarks and fuzz targets that drive the protocol step
    // by step do so through DrivenLink (drivenlink.h), which no program includes.
    friend class CheckedDevice;

    // Writes an 8-byte command frame to the open device; the status of its last write.
    SiStatus SendCommand(std::uint8_t code, std::uint16_t first, std::uint16_t second);
    // Copies every byte of the device's reply into the store until the device falls silent.
    CaptureEnd CaptureReply(ReplyStore& store);
    // Sets the read and write time-outs; the capture waits for more bytes up to the read time-out.
    void setTimeouts(std::uint32_t readMs, std::uint32_t writeMs);

    // Opens the device, asks for its information, and reads the record back from the store. A
    // reply without a whole record raises IoError, unless the device went away. The device is
    // closed before any error leaves, and after the query unless it is held for its transfer.
    QueryOutcome queryInformation(ReplyStore& store, AfterQuery after = AfterQuery::Close);

    // Sends the image to the device held open since its query. Completed only when every frame,
    // the vector block included, was acknowledged by a reply that only its own writes could have
    // drawn; NotOpened when no device is open. The device is closed at the end, unless it is
    // still there without having acknowledged a frame: it stays open for another try, until the
    // caller lets go of it; or, when asked, after it took the whole image, for the check of its
    // new version. The replies still owed are kept from the open to the close, over a transfer
    // given up and the next one.
    TransferResult sendFirmware(TransferObserver& observer,
                                AfterTransfer after = AfterTransfer::Close);

    // The device interface the link talks to.
    UsbXpress& usb() { return usb_; }
    // Opens device 0 (the protocol's device), or says why not in lastOpenStatus().
    bool open();
    void close();

private:
    enum class WaitResult { Queued, TimedOut, Failed, Stopped };
    enum class FrameResult { Acknowledged, NoAcknowledge, DeviceGone, RepliesUnclear };
    // What a wait for the device brought: Queued with the count of bytes now in RxBuf, or why
    // nothing came.
    struct Reception {
        WaitResult result;
        std::uint32_t count = 0;
    };

    void pump();
    bool stopRequested() const;
    void pause(std::uint32_t ms) { clock_.sleepMs(ms); }
    // Waits, in slices that let messages through, until a byte is queued or the clock reaches
    // deadlineUs; queued receives the count the queue reported.
    WaitResult waitForQueued(std::uint64_t deadlineUs, bool stoppable, std::uint32_t& queued);
    // Waits as above and reads what arrived into RxBuf, asking for no more than the queue
    // reported: a library may keep a read waiting until every byte asked for has arrived. A read
    // that brings nothing is tried again until the deadline.
    Reception receive(std::uint64_t deadlineUs, bool stoppable);
    std::uint64_t deadlineIn(std::uint32_t ms) const {
        return clock_.nowUs() + std::uint64_t{ms} * 1000;
    }
    // The count bytes now in RxBuf, told to the ledger; the first is the frame's last reply.
    Hearing hear(std::uint32_t count, TransferResult& result);
    // What the bytes heard mean for the frame on its way: acknowledged, unclear, or nothing yet.
    std::optional<FrameResult> verdictOn(const Hearing& hearing, unsigned frame) const;
    // The ACKs a frame needs: one, and for the vector block, which makes the success, one more
    // for each doubtful write that may yet send a stale ACK.
    unsigned acknowledgementsNeeded(unsigned frame) const;
    // Hears what is queued before a write, in a bounded number of reads.
    std::optional<FrameResult> hearQueued(unsigned frame, TransferResult& result);
    // Hears the line for ms (the pause after a refusal, or the one before the close), the pause
    // kept whole unless judge ends it with what a read's bytes mean.
    using Judge = std::function<std::optional<FrameResult>(const Hearing&)>;
    std::optional<FrameResult> listen(std::uint32_t ms, TransferResult& result, const Judge& judge);
    // Hears the line until no write is owed a reply, or it has been quiet as long as the ledger
    // needs (OwedReplyQuietMs, or LateReplyLimitMs after a write that heard nothing); unclear
    // when it never falls quiet within OwedReplyWaitLimitMs.
    std::optional<FrameResult> settleOwedReplies(TransferResult& result);
    FrameResult sendFrame(TransferProgress& progress, TransferResult& result);
    // After the vector block's ACK, through the pause before the close: an ACK that no write
    // could have drawn, or a refusal since a write was let go of as doubtful, says the replies
    // were not what they were taken for.
    std::optional<FrameResult> confirmLastFrame(TransferResult& result);
    bool handleAnswers();

    UsbXpress& usb_;
    Clock& clock_;
    ImageBytes image_;
    LinkHooks hooks_;

    // The exchange's state: the handle while the device is open, the running CRC of the block
    // being framed, the last information record, and the transmit and receive buffers.
    SiHandle DeviceHandle = 0;
    bool open_ = false;
    std::uint16_t Crc = 0;
    std::array<std::uint8_t, protocol::InfoRecordSize> InfoBytes{};
    std::array<std::uint8_t, protocol::BufferSize> TxBuf{};
    std::array<std::uint8_t, protocol::BufferSize> RxBuf{};

    std::uint32_t readTimeoutMs_ = 0;
    SiStatus lastOpenStatus_ = SiSuccess;
    std::uint32_t lastWritten_ = 0;
    unsigned blockWrites_ = 0;           // block frames the library took, in this transfer
    ReplyLedger ledger_;                 // the replies owed, from the open to the close
    unsigned doubtfulAtFirstWrite_ = 0;  // doubtful writes when the frame first went out
};

}  // namespace zelmark
