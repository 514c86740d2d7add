/*
 * Turns the program's outcomes into sentences in the chosen language: library statuses, verdicts
 * on an image, transfer failures and version checks. Everything goes through the two say()
 * overloads, which pick the language's half of a Texts pair or a catalogue entry, and the
 * functions then fill placeholders with Message::arg. verdictName and failureReasonName are the
 * exception: they return fixed English tokens that do not depend on the language.
 */
#include "words.h"

#include "boxtexts.h"
#include "imageheader.h"
#include "protocol.h"
#include "versiontext.h"

namespace zelmark::words {

// textIn gives nullptr for a language without texts, such as German. The check turns that into an
// empty Message instead of building one from a null pointer.
Message say(const Texts& sentence, std::uint8_t language) {
    const char* text = textIn(sentence, language);
    return Message(text ? text : "");
}

// Catalogue lookups get the same fallback: no text gives an empty Message.
Message say(TextId catalogued, std::uint8_t language) {
    const char* text = catalogueText(catalogued, language);
    return Message(text ? text : "");
}

namespace {

// These phrases are visible only in this file. libraryStatus reaches them through statusTexts.
inline constexpr Texts StatusSuccess{.danish = "lykkedes", .english = "success"};
inline constexpr Texts StatusNotFound{.danish = "enheden blev ikke fundet",
                                      .english = "device not found"};
inline constexpr Texts StatusInvalidHandle{.danish = "ugyldig forbindelse",
                                           .english = "invalid handle"};
inline constexpr Texts StatusIoFailed{.danish = "enheden holdt op med at svare",
                                      .english = "device stopped answering"};
inline constexpr Texts StatusWriteTimeout{.danish = "tidsudløb ved skrivning",
                                          .english = "write time-out"};
inline constexpr Texts StatusAccessDenied{.danish = "adgang nægtet", .english = "access denied"};
inline constexpr Texts StatusBusy{.danish = "enheden er optaget", .english = "device busy"};
inline constexpr Texts StatusSeveral{.danish = "flere enheder tilsluttet",
                                     .english = "several devices attached"};
inline constexpr Texts StatusInvalidParameter{.danish = "ugyldig parameter",
                                              .english = "invalid parameter"};
inline constexpr Texts StatusNotDistinct{.danish = "kan ikke skelnes fra en anden enhed",
                                         .english = "not distinct from another device"};
inline constexpr Texts StatusUnknown{.danish = "ukendt status", .english = "unknown status"};

// Any value the switch does not list, including a code outside the known set, gives StatusUnknown
// instead of nothing.
const Texts& statusTexts(SiStatus status) {
    switch (status) {
        case SiSuccess:
            return StatusSuccess;
        case SiDeviceNotFound:
            return StatusNotFound;
        case SiInvalidHandle:
            return StatusInvalidHandle;
        case SiIoFailed:
            return StatusIoFailed;
        case SiWriteTimeout:
            return StatusWriteTimeout;
        case SiAccessDenied:
            return StatusAccessDenied;
        case SiDeviceBusy:
            return StatusBusy;
        case SiSeveralDevices:
            return StatusSeveral;
        case SiInvalidParameter:
            return StatusInvalidParameter;
        case SiNotDistinct:
            return StatusNotDistinct;
        default:
            return StatusUnknown;
    }
}

}  // namespace

std::string libraryStatus(SiStatus status, std::uint8_t language) {
    return say(statusTexts(status), language).str();
}

// WrongFirmware is reported with the token "wrong-updater". A value outside the enum skips every
// case and reaches "unknown" below.
const char* verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ready:
            return "ready";
        case Verdict::WrongFirmware:
            return "wrong-updater";
        case Verdict::WrongSubmodel:
            return "wrong-submodel";
        case Verdict::WrongModel:
            return "wrong-model";
    }
    return "unknown";
}

// NoAcknowledge, None and any value outside the enum all end as "no-acknowledge".
const char* failureReasonName(FailureReason reason) {
    switch (reason) {
        case FailureReason::DeviceGone:
            return "device-gone";
        case FailureReason::RepliesUnclear:
            return "replies-unclear";
        case FailureReason::NoAcknowledge:
        case FailureReason::None:
            break;
    }
    return "no-acknowledge";
}

// Each refusal pairs the device's value with the image's value. For WrongFirmware both versions go
// in one arg call. Ready has no refusal, so it gives an empty string.
std::string refusalReason(const DeviceInfo& info, Verdict verdict, ImageBytes image,
                          std::uint8_t language) {
    switch (verdict) {
        case Verdict::WrongModel:
            return say(OtherModel, language).arg(info.model).arg(ModelCode(image));
        case Verdict::WrongFirmware:
            return say(OldUpdater, language)
                .arg(VersionText(info.updaterVersion), VersionText(MinUpdaterVersion(image)));
        case Verdict::WrongSubmodel:
            return say(OtherSubmodel, language).arg(info.submodel).arg(Submodel(image));
        case Verdict::Ready:
            break;
    }
    return {};
}

// A fitting image is described by its main version. Every other verdict is wrapped in RefusedValue
// around refusalReason's text.
std::string verdictText(const DeviceInfo& info, Verdict verdict, ImageBytes image,
                        std::uint8_t language) {
    if (verdict == Verdict::Ready) {
        return say(Fits, language).arg(VersionText(MainVersion(image)));
    }
    return say(RefusedValue, language).arg(refusalReason(info, verdict, image, language));
}

// Frames up to BlockCount are code blocks, numbered as frame of BlockCount. Any higher frame is
// the vector block: if BlockCount were 8, frame 9 would read as VectorBlock.
std::string blockName(unsigned frame, std::uint8_t language) {
    if (frame > BlockCount) {
        return say(VectorBlock, language);
    }
    return say(CodeBlock, language).arg(frame).arg(BlockCount);
}

std::string blockPlace(const TransferProgress& at, std::uint8_t language) {
    return say(AtBlock, language).arg(blockName(at.frame, language), hexNumber(at.flashAddress, 4));
}

// A missing device and unmatched replies each have their own sentence. Every other reason, None
// included, is reported as no acknowledgement after MaxFrameAttempts tries.
std::string failureReason(const TransferResult& result, std::uint8_t language) {
    if (result.reason == FailureReason::DeviceGone) {
        return say(DeviceWentAway, language);
    }
    if (result.reason == FailureReason::RepliesUnclear) {
        return say(RepliesUnclear, language);
    }
    std::string reason = say(NoAck, language).arg(protocol::MaxFrameAttempts);
    // A negative lastReply means no reply was seen at all. Otherwise the reply is shown as "NAK"
    // when it equals protocol::Nak, and in hex when it does not.
    if (result.lastReply < 0) {
        return reason + say(NoReply, language).str();
    }
    return reason + say(LastReply, language)
                        .arg(result.lastReply == protocol::Nak
                                 ? std::string("NAK")
                                 : hexNumber(static_cast<unsigned>(result.lastReply), 4))
                        .str();
}

std::string identityText(const DeviceIdentity& identity, std::uint8_t language) {
    std::string text = say(IdentityNamed, language).arg(identity.serial).arg(identity.model);
    // The USB serial is appended only when there is one, so an empty one leaves no empty clause.
    if (!identity.usbSerial.empty()) {
        text += say(UsbSerialNamed, language).arg(identity.usbSerial).str();
    }
    return text;
}

std::string notSentText(const DeviceIdentity& checked, Answerer answered,
                        const std::optional<DeviceReading>& inItsPlace, std::uint8_t language) {
    // Another device is named only when a reading of it exists. If another device answered but
    // there is no reading, the text says that the checked device went away.
    if (answered == Answerer::Another && inItsPlace) {
        return say(AnotherAnswered, language).arg(inItsPlace->info.serial).arg(checked.serial);
    }
    return say(CheckedWentAway, language).arg(checked.serial);
}

std::string versionCheckText(const VersionCheck& check, std::uint16_t before, ImageBytes image,
                             std::uint8_t language) {
    // The wait is given in whole seconds, rounded down by integer division: 2500 ms would read as
    // 2.
    constexpr unsigned waitS = protocol::ReconnectWaitMs / 1000;
    // The version as the window's device box shows it: "Corrupt" for a damaged program.
    const std::string shown = deviceBoxTexts(check.reading.info).currentVersion;
    switch (check.result) {
        case VersionCheck::Result::Verified:
            return say(Verified, language).arg(shown);
        case VersionCheck::Result::OtherVersion:
            // A version equal to the one read before the update means the device still runs its
            // old program. Any other version is set against the image's main version.
            if (check.reading.info.currentVersion == before) {
                return say(StillReports, language).arg(shown);
            }
            return say(ReportsOther, language).arg(shown, VersionText(MainVersion(image)));
        case VersionCheck::Result::NotUnplugged:
            return say(NotUnplugged, language).arg(waitS);
        case VersionCheck::Result::NotReconnected:
            // When some other device appeared in its place, its serial is added after "; " so that
            // one line states both facts.
            if (check.other) {
                return say(NotReconnected, language).arg(waitS).str() + "; " +
                       say(OtherConnected, language).arg(check.other->serial).str();
            }
            return say(NotReconnected, language).arg(waitS);
        case VersionCheck::Result::Unreadable:
            return say(VersionUnreadable, language);
        case VersionCheck::Result::Stopped:
            return say(VerifyStopped, language);
    }
    // Every case above returns, so only a value outside the enum reaches this empty string.
    return {};
}

}  // namespace zelmark::words
