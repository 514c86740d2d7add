/*
 * Holds the bench's messages as `Texts` constants, each with a Danish and an English form chosen
 * by the report's language. `%1`, `%2` and `%3` mark where arguments go; benchview.cpp fills them
 * with `arg` calls. For example, `BenchUnreadable` gets the device index and place, then the
 * reading problem. The groups follow the bench's course: the version check after an update, the
 * table read before sending, the reasons a bench stops, and the words of the update and its
 * summary.
 */
#pragma once

#include "flashtexts.h"

// What zelmark-flash says on a service bench and about the version check after an update, in
// Danish and English.
namespace zelmark::flashtext {

// The version check (--verify).
inline constexpr Texts VerifyUnplug{
    .danish = "Tag Zelmark ud, og sæt den i igen: så læses dens nye version (venter op til %1 s).",
    .english =
        "Unplug the Zelmark and connect it again: its new version is read then (waiting "
        "up to %1 s)."};
// `%1` is the serial that answered and `%2` the serial of the device that was updated, as the
// wording says.
inline constexpr Texts OtherConnectedWaiting{
    .danish =
        "En anden Zelmark (serienummer %1) blev sat i, ikke den opdaterede (serienummer %2): "
        "tag den ud, og sæt den opdaterede i.",
    .english =
        "Another Zelmark (serial %1) was connected, not the one updated (serial %2): "
        "unplug it and connect the updated one."};
inline constexpr Texts NotVerifiedLine{.danish = "Opdateringen er ikke bekræftet: %1.",
                                       .english = "The update is not confirmed: %1."};

// The bench's table of devices, read before anything is sent.
inline constexpr Texts ColumnDevice{.danish = "Enhed", .english = "Device"};
// `ColumnDevice` through `ColumnVerdict` head `drawTable`'s columns in this order, after a plain
// "#".
inline constexpr Texts ColumnUsbSerial{.danish = "USB serienr.", .english = "USB serial"};
inline constexpr Texts ColumnSerial{.danish = "Serienr.", .english = "Serial"};
inline constexpr Texts ColumnVersion{.danish = "Version", .english = "Version"};
inline constexpr Texts ColumnUpdater{.danish = "Opdaterer", .english = "Updater"};
inline constexpr Texts ColumnVerdict{.danish = "Vurdering", .english = "Verdict"};
// These short cells name a device's state in one word or phrase, short enough for a table cell or
// a live line.
inline constexpr Texts FitsShort{.danish = "passer", .english = "fits"};
inline constexpr Texts NotRead{.danish = "ikke læst: %1", .english = "not read: %1"};
inline constexpr Texts NoAnswerShort{.danish = "intet svar", .english = "no answer"};
inline constexpr Texts UnreadableShort{.danish = "svaret kan ikke læses (%1 bytes)",
                                       .english = "reply unreadable (%1 bytes)"};
inline constexpr Texts GoneShort{.danish = "forsvandt", .english = "went away"};

// Why a bench stops before anything is sent.
inline constexpr Texts BenchUnreadable{.danish = "Enhed %1 (%2) kan ikke læses: %3.",
                                       .english = "Device %1 (%2) cannot be read: %3."};
// `%1` takes the output of `devicesList`, so devices 0, 2 and 3 read "Devices 0, 2 & 3 answer
// with…".
inline constexpr Texts BenchSameSerial{
    .danish = "Enhederne %1 svarer med det samme serienummer %2.",
    .english = "Devices %1 answer with the same serial number %2."};
// `stopForProblems` passes the count found first and the `--expect` value second.
inline constexpr Texts BenchCount{.danish = "%1 Zelmark fundet, %2 forventet (--expect).",
                                  .english = "%1 Zelmarks found, %2 expected (--expect)."};
// Said after the problem lines, as the second text that `stopForProblems` gives to `report_.fail`.
inline constexpr Texts BenchStopped{.danish = "Bænken er stoppet; intet er sendt.",
                                    .english = "The bench is stopped; nothing was sent."};
// The failure text when `readingsJudged` ends with no device to update and no `--again` filtering
// emptied the list.
inline constexpr Texts NoneFits{.danish = "Ingen af dem passer; intet er sendt.",
                                .english = "None of them fits; nothing was sent."};
inline constexpr Texts NoSuchDevices{.danish = "Ingen Zelmark nummer %1 er tilsluttet (%2 fundet).",
                                     .english = "No Zelmark number %1 is attached (%2 found)."};

// The update of a bench.
inline constexpr Texts ConfirmBench{
    .danish = "Send det nye program til de %1 Zelmark som passer? [j/N] ",
    .english = "Send the new firmware to the %1 Zelmarks that fit? [y/N] "};
// `Queued` is every row's first state in `updatesStarting`; `Sending` replaces it when the
// transfer starts.
inline constexpr Texts Queued{.danish = "venter", .english = "waiting"};
inline constexpr Texts Sending{.danish = "sender", .english = "sending"};
inline constexpr Texts ReconnectNow{.danish = "tag den ud og sæt den i igen",
                                    .english = "unplug it and connect it again"};
inline constexpr Texts OutcomeUpdated{.danish = "opdateret", .english = "updated"};
inline constexpr Texts OutcomeRefused{.danish = "afvist: %1", .english = "refused: %1"};
inline constexpr Texts OutcomeFailed{.danish = "fejlede ved %1: %2", .english = "failed at %1: %2"};
inline constexpr Texts OutcomeFailedBefore{.danish = "fejlede før overførslen: %1",
                                           .english = "failed before the transfer: %1"};
inline constexpr Texts OutcomeGone{.danish = "forsvandt", .english = "gone"};
inline constexpr Texts OutcomeGoneAt{.danish = "forsvandt ved %1", .english = "gone at %1"};
inline constexpr Texts OutcomeSwapped{
    .danish = "ikke sendt: en anden enhed (serienummer %1) svarede i stedet",
    .english = "not sent: another device (serial %1) answered in its place"};
// `OutcomeStopped` is also the failure message that `updatesEnded` gives when the round's exit
// code is the interrupted one.
inline constexpr Texts OutcomeStopped{.danish = "afbrudt", .english = "interrupted"};
inline constexpr Texts OutcomeStoppedAfter{.danish = "afbrudt efter %1",
                                           .english = "interrupted after %1"};
inline constexpr Texts OutcomeNotVerified{.danish = "sendt, men %1", .english = "sent, but %1"};
// The columns of `drawSummary`, placed between `ColumnSerial` and `ColumnOutcome`.
inline constexpr Texts ColumnBefore{.danish = "Før", .english = "Before"};
inline constexpr Texts ColumnAfter{.danish = "Efter", .english = "After"};
inline constexpr Texts ColumnOutcome{.danish = "Udfald", .english = "Outcome"};
inline constexpr Texts ColumnTime{.danish = "Tid", .english = "Time"};
// `%1` is the summary's updated count and `%2` its taken count: 3 of 4 taken and updated read "3
// of 4 updated.".
inline constexpr Texts BenchTotal{.danish = "%1 af %2 opdateret.", .english = "%1 of %2 updated."};

}  // namespace zelmark::flashtext
