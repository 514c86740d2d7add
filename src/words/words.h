#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "deviceidentity.h"
#include "deviceinfo.h"
#include "devicelink.h"
#include "devicereading.h"
#include "firmwareimage.h"
#include "message.h"
#include "textcatalogue.h"
#include "versioncheck.h"

// The words zelmark-flash says and the update records hold alike, in Danish and English (UTF-8):
// what a verdict is called, why a device is refused, which block a transfer reached and why it
// failed. The tool says them in its language; a record holds them in English, as support reads it.
namespace zelmark::words {

// The sentence in a language with texts (Danish or English).
Message say(const Texts& sentence, std::uint8_t language);
Message say(TextId catalogued, std::uint8_t language);

// The one instruction that brings a device back for its version check, wherever it is given.
inline constexpr Texts ReconnectNow{.danish = "tag den ud og sæt den i igen",
                                    .english = "unplug it and connect it again"};
inline constexpr Texts Fits{.danish = "passer til det nye program (version %1)",
                            .english = "fits the image (version %1)"};
inline constexpr Texts RefusedValue{.danish = "afvist: %1", .english = "refused: %1"};
inline constexpr Texts OtherModel{.danish = "model %1, det nye program er til model %2",
                                  .english = "model %1, the image is for model %2"};
inline constexpr Texts OtherSubmodel{
    .danish = "undermodel %1, det nye program er til undermodel %2",
    .english = "submodel %1, the image is for submodel %2"};
inline constexpr Texts OldUpdater{.danish = "opdaterer %1, det nye program kræver %2 eller nyere",
                                  .english = "updater %1, the image needs %2 or newer"};
inline constexpr Texts CodeBlock{.danish = "blok %1 af %2", .english = "block %1 of %2"};
inline constexpr Texts VectorBlock{.danish = "vektorblokken", .english = "the vector block"};
inline constexpr Texts AtBlock{.danish = "%1 (flash %2)", .english = "%1 (flash %2)"};
inline constexpr Texts DeviceWentAway{.danish = "enheden forsvandt (kablet trukket ud?)",
                                      .english = "the device went away (cable pulled?)"};
inline constexpr Texts NoAck{.danish = "intet ACK efter %1 forsøg",
                             .english = "no ACK after %1 attempts"};
inline constexpr Texts NoReply{.danish = ", intet svar", .english = ", no reply"};
inline constexpr Texts RepliesUnclear{
    .danish = "enhedens svar kunne ikke knyttes til de sendte blokke",
    .english = "the device's answers could not be matched to the blocks sent"};
inline constexpr Texts LastReply{.danish = ", sidste svar %1", .english = ", last reply %1"};

// Nothing sent: the device that was checked is not the one that answers now.
inline constexpr Texts CheckedWentAway{
    .danish =
        "intet er sendt: den kontrollerede Zelmark (serienummer %1) forsvandt før overførslen",
    .english =
        "nothing was sent: the Zelmark that was checked (serial %1) went away before the transfer"};
inline constexpr Texts AnotherAnswered{
    .danish =
        "intet er sendt: en anden Zelmark (serienummer %1) svarede i stedet for den "
        "kontrollerede (serienummer %2)",
    .english =
        "nothing was sent: another Zelmark (serial %1) answered in place of the one "
        "checked (serial %2)"};
// A device as the records and the reports name it: "serial 4660, model 3098, USB serial 0001".
inline constexpr Texts IdentityNamed{.danish = "serienummer %1, model %2",
                                     .english = "serial %1, model %2"};
inline constexpr Texts UsbSerialNamed{.danish = ", USB serienummer %1",
                                      .english = ", USB serial %1"};

// How the check of the new version after an update ended.
inline constexpr Texts Verified{.danish = "verificeret %1", .english = "verified %1"};
inline constexpr Texts StillReports{.danish = "enheden viser stadig %1",
                                    .english = "the device still reports %1"};
inline constexpr Texts ReportsOther{.danish = "enheden viser %1, ikke %2",
                                    .english = "the device reports %1, not %2"};
inline constexpr Texts NotUnplugged{
    .danish = "enheden blev ikke taget ud inden for %1 s; dens version er ikke læst",
    .english = "the device was not unplugged within %1 s; its version was not read"};
inline constexpr Texts NotReconnected{
    .danish = "enheden blev ikke sat i igen inden for %1 s; dens version er ikke læst",
    .english = "the device was not connected again within %1 s; its version was not read"};
inline constexpr Texts VersionUnreadable{
    .danish = "enheden kom igen, men dens version kunne ikke læses",
    .english = "the device came back, but its version could not be read"};
inline constexpr Texts OtherConnected{.danish = "en anden Zelmark, serienummer %1, blev sat i",
                                      .english = "another Zelmark, serial %1, was connected"};
inline constexpr Texts VerifyStopped{
    .danish = "afbrudt før versionen blev læst; selve opdateringen gik igennem",
    .english = "interrupted before the version was read; the update itself went through"};

// What a status of the device's USB library means, in a language with texts; the traces and
// the records keep its English name (statusName).
std::string libraryStatus(SiStatus status, std::uint8_t language);

// The verdict's name in the JSON reports: "ready", "wrong-updater", "wrong-submodel",
// "wrong-model".
const char* verdictName(Verdict verdict);
// Why a transfer failed, by its name in the JSON reports: "no-acknowledge", "device-gone",
// "replies-unclear".
const char* failureReasonName(FailureReason reason);
// Why the device is refused, with both values; empty for a device that fits.
std::string refusalReason(const DeviceInfo& info, Verdict verdict, ImageBytes image,
                          std::uint8_t language);
// "fits the image (version 1.05)", or "refused: model 3099, the image is for model 3098".
std::string verdictText(const DeviceInfo& info, Verdict verdict, ImageBytes image,
                        std::uint8_t language);

// "block 30 of 91", or "the vector block" for the last frame.
std::string blockName(unsigned frame, std::uint8_t language);
// Where a transfer stopped: "block 30 of 91 (flash 0x7A00)".
std::string blockPlace(const TransferProgress& at, std::uint8_t language);
// Why a transfer's frame was not acknowledged: gone, answers that could not be matched to the
// frames, or the attempts and the last reply.
std::string failureReason(const TransferResult& result, std::uint8_t language);

// "serial 4660, model 3098, USB serial 0001" (the USB serial where one is known).
std::string identityText(const DeviceIdentity& identity, std::uint8_t language);
// Why nothing was sent although the device checked fitted: it went away, or another answered
// in its place (read as inItsPlace).
std::string notSentText(const DeviceIdentity& checked, Answerer answered,
                        const std::optional<DeviceReading>& inItsPlace, std::uint8_t language);

// How the check of the new version ended: "verified 1.05", "the device still reports 1.04"
// (before: the version read before the update).
std::string versionCheckText(const VersionCheck& check, std::uint16_t before, ImageBytes image,
                             std::uint8_t language);

}  // namespace zelmark::words
