/*
 * Plays the device end of the update protocol: receive() gathers bytes into frames and hands each
 * whole one to handleFrame(), which sends commands to handleCommand() and blocks to handleBlock().
 * The update command erases flash from 0x4000 and resets the address cursor. Blocks must then come
 * in address order, code first and vector table last, and each gets an ACK or NAK through
 * answer(), which also keeps the statistics. Injected faults are drawn by fires(). powerCycle()
 * takes up the new program's version only when the flash holds it whole.
 */
#include "zelmarkemulator.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "imageheader.h"

namespace zelmark {

namespace {

constexpr std::uint8_t CommandPreamble0 = 0x78;
constexpr std::uint8_t CommandPreamble1 = 0x87;
// Length of a command frame: the two preamble bytes, the command code, its bitwise complement and
// four more bytes that are not checked.
constexpr std::size_t CommandFrameSize = 8;
constexpr std::uint8_t InformationCommand = 9;
constexpr std::uint8_t UpdateCommand = 23;
constexpr std::uint8_t CodeBlockKind = 0xA1;
constexpr std::uint8_t VectorBlockKind = 0xA2;
// Block frame layout: kind byte, CRC low then high, a byte that must be 0x40, address low then
// high, then 512 data bytes, which gives 1 + 2 + 1 + 2 + 512 = 518 bytes.
constexpr std::size_t BlockFrameSize = 518;
constexpr std::size_t BlockDataSize = 512;
constexpr std::uint32_t FirstCodeAddress = 0x4000;
// Code blocks stop below this address: from 0x4000 it leaves room for (0xF600 - 0x4000) / 512 = 91
// blocks.
constexpr std::uint32_t EndOfCode = 0xF600;
constexpr std::uint32_t VectorAddress = 0xFFE0;
constexpr std::size_t VectorSize = 32;
constexpr std::uint8_t InfoMarker = 0xCC;
// A pause on the line this long means the sender started over: a frame in progress is dropped.
constexpr std::uint64_t ResyncGapUs = 2000;

// The device's firmware checks frames with a table-driven CRC-16/XMODEM.
struct CrcTable {
    std::array<std::uint16_t, 256> entries{};
    CrcTable() {
        for (unsigned i = 0; i < 256; ++i) {
            // Each table entry is the CRC of one byte processed MSB first with polynomial 0x1021
            // and a start value of zero.
            std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
            for (int bit = 0; bit < 8; ++bit) {
                crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
            }
            entries[i] = crc;
        }
    }
};

// Covers the kind byte and bytes 3 to 517, skipping bytes 1 and 2 because they carry the CRC being
// checked. The caller must pass a full 518-byte frame.
std::uint16_t frameCrc(const std::vector<std::uint8_t>& frame) {
    static const CrcTable table;
    std::uint16_t crc = 0;
    auto feed = [&](std::uint8_t b) {
        // One table step per byte: the high byte of the CRC, XORed with the input, picks the entry
        // that is XORed into the CRC shifted left by 8.
        crc = static_cast<std::uint16_t>((crc << 8) ^ table.entries[((crc >> 8) ^ b) & 0xFF]);
    };
    feed(frame[0]);
    for (std::size_t i = 3; i < BlockFrameSize; ++i) {
        feed(frame[i]);
    }
    return crc;
}

}  // namespace

InfoReplyShape::InfoReplyShape() {
    static constexpr std::uint8_t DefaultLeading[] = {0x00, 0x55, 0xAA};
    leading.assign(std::begin(DefaultLeading), std::end(DefaultLeading));
    trailing.assign(2, 0x00);
}

ZelmarkEmulator::ZelmarkEmulator() {
    // A fresh device reads 0xFF everywhere, the same value the update command erases to.
    flash_.fill(0xFF);
}

void ZelmarkEmulator::powerCycle() {
    frame_.clear();
    stats_.updateMode = false;
    // The flash keeps its content across the power cycle. The version changes only when the vector
    // table was written and both the code area and the vectors match newProgram, so an update cut
    // short leaves the old version reported.
    if (stats_.vectorsProgrammed && flashHoldsImage(flash_.data(), newProgram)) {
        identity.currentVersion = MainVersion(newProgram);
    }
}

ReceiveResult ZelmarkEmulator::receive(const std::uint8_t* data, std::size_t size,
                                       std::uint64_t startUs, std::uint64_t endUs) {
    ReceiveResult result;
    // A gap longer than ResyncGapUs drops a half-built frame. For example, with the last byte
    // ending at 10000 µs, bytes starting at 12500 µs discard it, because 12500 > 10000 + 2000.
    if (!frame_.empty() && startUs > lastByteUs_ + ResyncGapUs) {
        frame_.clear();
    }
    lastByteUs_ = endUs;
    // Once the cable is pulled, the rest of the bytes in this call are not read.
    for (std::size_t i = 0; i < size && !result.cablePulled; ++i) {
        const std::uint8_t b = data[i];
        if (frame_.empty()) {
            const bool startsFrame =
                b == CommandPreamble0 ||
                (stats_.updateMode && (b == CodeBlockKind || b == VectorBlockKind));
            if (!startsFrame) {
                continue;  // noise between frames
            }
        }
        frame_.push_back(b);
        const bool isCommand = frame_[0] == CommandPreamble0;
        // When the second byte is not 0x87, that byte is discarded together with the 0x78; it is
        // not tried as the start of a new frame.
        if (isCommand && frame_.size() == 2 && b != CommandPreamble1) {
            frame_.clear();
            continue;
        }
        if (frame_.size() == (isCommand ? CommandFrameSize : BlockFrameSize)) {
            handleFrame(result);
            frame_.clear();
        }
    }
    return result;
}

void ZelmarkEmulator::handleFrame(ReceiveResult& result) {
    if (frame_[0] == CommandPreamble0) {
        handleCommand(result);
    } else {
        handleBlock(result);
    }
}

void ZelmarkEmulator::handleCommand(ReceiveResult& result) {
    const std::uint8_t code = frame_[2];
    // The code is accepted only when byte 3 is its complement. For the information command, 9 must
    // be followed by 0xF6.
    if (static_cast<std::uint8_t>(~code) != frame_[3]) {
        return;  // a damaged command is ignored
    }
    ++stats_.commandsReceived;
    if (code == InformationCommand && !stats_.updateMode) {
        const std::vector<std::uint8_t> reply = informationReply();
        std::uint64_t delay = timing.infoAnswerUs;
        std::size_t sent = 0;
        // The reply is cut by splitSizes, each piece leaving splitGapUs after the previous one.
        // With a 22-byte reply, sizes {5, 10} and the default timings, 5 bytes go at 1000 µs and
        // 10 bytes at 4000 µs, and the last 7 bytes follow at 7000 µs.
        for (std::size_t piece : infoReply.splitSizes) {
            if (sent >= reply.size()) {
                break;
            }
            const std::size_t n = std::min(piece, reply.size() - sent);
            result.emissions.push_back(
                {delay, std::vector<std::uint8_t>(reply.begin() + static_cast<long>(sent),
                                                  reply.begin() + static_cast<long>(sent + n))});
            sent += n;
            delay += infoReply.splitGapUs;
        }
        if (sent < reply.size()) {
            result.emissions.push_back(
                {delay,
                 std::vector<std::uint8_t>(reply.begin() + static_cast<long>(sent), reply.end())});
        }
        // The information reply bypasses answer(), so it is not counted as an ACK or NAK and
        // lastReply stays unchanged.
        stats_.busyUs += timing.infoAnswerUs;
    } else if (code == UpdateCommand) {
        // Update mode: the main flash is erased and programmed block by block from 0x4000 on.
        stats_.updateMode = true;
        ++stats_.updateCommands;
        stats_.framesReceived = 0;
        stats_.blocksProgrammed = 0;
        stats_.vectorsProgrammed = false;
        // The erase runs to the end of flash, so the old vector table at 0xFFE0 is wiped along
        // with the code.
        std::fill(flash_.begin() + FirstCodeAddress, flash_.end(), 0xFF);
        nextAddress_ = FirstCodeAddress;
        // With -1, no block address can match the repeat check until a first block is programmed.
        lastProgrammedAddress_ = -1;
    }
}

bool ZelmarkEmulator::fires(const FaultTrigger& trigger, unsigned frame) {
    // The generator is reseeded whenever faults.seed changes, so the same seed gives the same
    // draws from that point on.
    if (seededWith_ != faults.seed) {
        random_.seed(faults.seed);
        seededWith_ = faults.seed;
    }
    bool fired = trigger.atFrames.count(frame) > 0;
    if (trigger.probability > 0.0) {
        // The draw is taken before fired is looked at, so every trigger with a probability uses up
        // one draw per call whatever atFrames says.
        fired = std::uniform_real_distribution<double>(0.0, 1.0)(random_) < trigger.probability ||
                fired;
    }
    return fired;
}

void ZelmarkEmulator::answer(ReceiveResult& result, std::uint8_t reply, std::uint64_t delayUs) {
    result.emissions.push_back({delayUs, {reply}});
    stats_.busyUs += delayUs;
    stats_.lastReply = reply;
    if (reply == Ack) {
        ++stats_.acks;
    } else if (reply == Nak) {
        ++stats_.naks;
    }
}

void ZelmarkEmulator::handleBlock(ReceiveResult& result) {
    // The count includes refused and resent frames, and stays in step with FaultTrigger frame
    // numbers.
    const unsigned frameNumber = ++stats_.framesReceived;
    // The test is >=, so every frame after the unplug frame also pulls the cable.
    if (faults.unplugAtFrame != 0 && frameNumber >= faults.unplugAtFrame) {
        result.cablePulled = true;
        return;
    }
    if (faults.silentFromFrame != 0 && frameNumber >= faults.silentFromFrame) {
        return;
    }
    if (fires(faults.corruptFrame, frameNumber)) {
        // The damaged byte lies in the data area, for example byte 9 for frame 3. The CRC check
        // below then refuses the frame.
        frame_[6 + frameNumber % BlockDataSize] ^= 0x5A;
    }
    if (fires(faults.nak, frameNumber)) {
        answer(result, Nak, timing.refusalUs);
        return;
    }

    const std::uint16_t crc = static_cast<std::uint16_t>(frame_[1] | (frame_[2] << 8));
    const std::uint32_t address = static_cast<std::uint32_t>(frame_[4] | (frame_[5] << 8));
    bool accepted = false;
    // Both the CRC and the address are little-endian on the wire.
    if (crc == frameCrc(frame_) && frame_[3] == 0x40) {
        // Blocks are accepted only in order. For example, after 0x4000 the next one must be
        // 0x4200, and nothing is accepted once the cursor reaches 0xF600.
        const bool inOrder = address == nextAddress_ && nextAddress_ < EndOfCode;
        const bool again = static_cast<std::int32_t>(address) == lastProgrammedAddress_;
        if (frame_[0] == CodeBlockKind && (inOrder || again)) {
            // A block already programmed may come again when its ACK went astray.
            std::memcpy(flash_.data() + address, frame_.data() + 6, BlockDataSize);
            // A repeated block is written again but does not move the cursor or the count.
            if (address == nextAddress_) {
                nextAddress_ += BlockDataSize;
                ++stats_.blocksProgrammed;
            }
            lastProgrammedAddress_ = static_cast<std::int32_t>(address);
            accepted = true;
        } else if (frame_[0] == VectorBlockKind && address == VectorAddress &&
                   (nextAddress_ == EndOfCode || stats_.vectorsProgrammed)) {
            std::memcpy(flash_.data() + VectorAddress, frame_.data() + 6, VectorSize);
            stats_.vectorsProgrammed = true;
            accepted = true;
        }
    }
    if (!accepted) {
        answer(result, Nak, timing.refusalUs);
        return;
    }

    std::uint8_t reply = Ack;
    std::uint64_t delay = timing.programmingUs;
    if (fires(faults.garbageReply, frameNumber)) {
        reply = GarbageByte;
    }
    if (fires(faults.lateReply, frameNumber)) {
        // The lateness is added to the programming time. With the defaults, the answer leaves
        // after 38000 + 1500 × 1000 µs.
        delay += std::uint64_t{faults.lateDelayMs} * 1000;
    }
    if (fires(faults.lostReply, frameNumber)) {
        // The block stays programmed and the time is counted, but no answer is emitted.
        stats_.busyUs += timing.programmingUs;
        return;
    }
    answer(result, reply, delay);
}

std::vector<std::uint8_t> ZelmarkEmulator::informationReply() const {
    // With the defaults, the reply is 3 leading bytes, the marker, the 16-byte record and 2
    // trailing bytes, 22 in all.
    std::vector<std::uint8_t> reply = infoReply.leading;
    if (!infoReply.omitMarker) {
        reply.push_back(InfoMarker);
    }
    std::array<std::uint8_t, 16> record{};
    // The model is sent high byte first, while serial and version are sent low byte first. For
    // example, serial 4660 (0x1234) goes out as 0x34 0x12. Bytes 4 to 6, 9, 10 and 13 to 15 stay
    // zero.
    record[0] = static_cast<std::uint8_t>(identity.model >> 8);
    record[1] = static_cast<std::uint8_t>(identity.model & 0xFF);
    record[2] = static_cast<std::uint8_t>(identity.serial & 0xFF);
    record[3] = static_cast<std::uint8_t>(identity.serial >> 8);
    record[7] = static_cast<std::uint8_t>(identity.currentVersion & 0xFF);
    record[8] = static_cast<std::uint8_t>(identity.currentVersion >> 8);
    record[11] = identity.submodel;
    record[12] = identity.updaterVersion;
    const std::size_t recordLength = std::min(infoReply.recordLength, record.size());
    reply.insert(reply.end(), record.begin(), record.begin() + static_cast<long>(recordLength));
    // A shortened record also drops the trailing bytes.
    if (recordLength == record.size()) {
        reply.insert(reply.end(), infoReply.trailing.begin(), infoReply.trailing.end());
    }
    if (reply.size() < infoReply.padTo) {
        // Padding only makes the reply longer; a padTo at or below the reply's length changes
        // nothing.
        reply.resize(infoReply.padTo, 0x00);
    }
    return reply;
}

bool flashHoldsImage(const std::uint8_t* flash, ImageBytes image) {
    // Only the code area and the vector table are compared. The bytes between them are not.
    return std::memcmp(flash + FirstCodeAddress, image.data() + CodeAreaOffset,
                       BlockCount * BlockSize) == 0 &&
           std::memcmp(flash + VectorAddress, image.data() + VectorTableOffset, VectorTableSize) ==
               0;
}

}  // namespace zelmark
