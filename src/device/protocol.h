#pragma once

#include <cstddef>
#include <cstdint>

// Every constant of the link to the device: indices, speeds, frame layouts, time-outs, pauses and
// attempt bounds live here and nowhere else.
namespace zelmark::protocol {

inline constexpr std::uint32_t DeviceIndex = 0;
inline constexpr std::uint32_t BaudRate = 921600;

// Read and write time-outs, in milliseconds.
inline constexpr std::uint32_t QueryTimeoutMs = 1500;    // information query
inline constexpr std::uint32_t TransferTimeoutMs = 500;  // transfer, and before the product string

// Pauses, in milliseconds. They block: no messages are processed during them.
inline constexpr std::uint32_t SettlePauseMs = 250;  // around commands and before closing
inline constexpr std::uint32_t NakPauseMs = 500;     // after the device refused a frame

// Bounds of the transfer. The device needs tens of milliseconds to program a block, so a frame
// whose reply has not come within ReplyTimeoutMs is written again.
inline constexpr std::uint32_t ReplyTimeoutMs = 1000;
inline constexpr unsigned MaxFrameAttempts = 10;

// How long bytes take on the wire: 10 bits each (start, 8 data, stop) at BaudRate, rounded down.
// The device answers a frame only once the frame has reached it, so a reply that comes sooner
// after a write's SI_Write began than the write's bytes take on the wire is not that write's.
inline constexpr std::uint32_t BitsPerByte = 10;
constexpr std::uint64_t wireTimeUs(std::uint64_t bytes) {
    return bytes * BitsPerByte * 1'000'000 / BaudRate;
}

// Replies. ACK and NAK carry no frame number, and a reply may come long after its write (the
// device's answers can queue behind bytes it is still sending). The device answers the frames in
// the order they reached it, each at most once, and only the device sends ACK: a stray byte on
// the line may look like a NAK, never like an ACK. So every write that may have reached the
// device is owed one reply for the whole exchange, and an ACK counts for a frame only when no
// write of another frame could have drawn it. A frame written more than once (after a NAK, a
// byte that was neither, or no reply in time) may still be owed a reply when its ACK comes, and
// the next frame goes out only once every write has had its ACK or the line has been quiet long
// enough, since the last write and the last byte heard, for none to be coming:
//
// - OwedReplyQuietMs when every write heard an answer (a NAK, a byte that was neither): one is
//   owed only if that answer was a stray byte hiding the device's own, late; a reply queued
//   behind another comes within the device's programming time (tens of milliseconds) of it, and
//   a quarter second is several of those while costing a refused frame half its pause.
//   Such writes stay doubtful for LateReplyLimitMs: the vector block makes a success only with
//   one ACK more than there are doubtful writes, each of which may yet send a stale ACK, and is
//   written again until it has them (the device takes the vector block again, as it does after
//   its ACK went astray).
// - LateReplyLimitMs when a write heard nothing before it was written again: its reply may be
//   late. The device answers a write within this long, programming included, even when slow.
inline constexpr std::uint32_t OwedReplyQuietMs = 250;
inline constexpr std::uint32_t LateReplyLimitMs = 2000;
// A line that keeps bringing bytes never settles: after this long the replies cannot be told
// apart, and the transfer fails rather than guess. Longer than the late limit, so that a late
// reply with the line's bytes around it can still settle.
inline constexpr std::uint32_t OwedReplyWaitLimitMs = 5000;

// Waits block in slices no longer than this and let the window process messages between them.
inline constexpr std::uint32_t WaitSliceMs = 10;
// The capture stops waiting for a reply that has not begun after this long.
inline constexpr std::uint32_t CaptureSilenceLimitMs = 5000;
// A reply is a few dozen bytes; a device that keeps sending is cut off after this long or this
// much, as if it had fallen silent.
inline constexpr std::uint32_t CaptureTimeLimitMs = 30000;
inline constexpr std::uint64_t CaptureByteLimit = 65536;
// A read that brings nothing although bytes were reported queued is tried again after this
// pause, for as long as the wait it belongs to lasts.
inline constexpr std::uint32_t EmptyReadRetryMs = 1;
// Before a frame is written, what is queued is heard in at most this many reads, so that a
// device that keeps talking cannot hold the transfer there.
inline constexpr int MaxQueuedReads = 16;

// After an update the device starts its new program when its cable has been pulled and put back.
// A check of its version waits this long for each of the two, looking every ReconnectPollMs, and
// gives the device RestartPauseMs to start before it asks it: a presence tick of the window's.
inline constexpr std::uint32_t ReconnectWaitMs = 120000;
inline constexpr std::uint32_t ReconnectPollMs = 250;
inline constexpr std::uint32_t RestartPauseMs = 1000;

// Buffers, and the largest single read.
inline constexpr std::size_t BufferSize = 4096;

// Command frame: 78 87, code, complement of the code, two parameters high byte first.
inline constexpr std::size_t CommandFrameSize = 8;
inline constexpr std::uint8_t CommandPreamble[2] = {0x78, 0x87};
inline constexpr std::uint8_t CommandInformation = 9;
// The device answers the update command with nothing: an ACK heard before the first block frame
// is no reply to any of the transfer's writes.
inline constexpr std::uint8_t CommandUpdate = 23;

// Information reply: a marker, then a 16-byte record. The USB bridge hands the reply over in as
// many reads as it likes, so the capture keeps every byte it reads.
inline constexpr std::uint8_t InfoMarkerByte = 0xCC;
inline constexpr std::size_t InfoRecordSize = 16;
// Once the marker and the whole record are in, the device has said what it has to say: the
// capture ends after this much silence instead of a whole read time-out. The device sends its
// reply back to back, so trailing bytes come well within it.
inline constexpr std::uint32_t RecordQuietGapMs = 50;

// Block frame: kind, CRC low, CRC high, 0x40, flash address low, high, 512 data bytes.
inline constexpr std::size_t BlockFrameSize = 518;
inline constexpr std::size_t BlockHeaderSize = 6;
inline constexpr std::uint8_t CodeBlockKind = 0xA1;
inline constexpr std::uint8_t VectorBlockKind = 0xA2;
inline constexpr std::uint8_t BlockTag = 0x40;

// Replies to a block frame.
inline constexpr std::uint8_t Ack = 0x06;
inline constexpr std::uint8_t Nak = 0x15;

}  // namespace zelmark::protocol
