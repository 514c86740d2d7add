#pragma once

#include "benchrowtexts.h"
#include "flashtexts.h"

// What zelmark-flash says on a service bench and about the version check after an update, in
// Danish and English.
namespace zelmark::flashtext {

// The words the bench window says alike.
using namespace zelmark::benchwords;

// The version check (--verify).
inline constexpr Texts VerifyUnplug{
    .danish = "For at læse Zelmarks nye version: %1 (venter op til %2 s).",
    .english = "To read the Zelmark's new version, %1 (waiting up to %2 s)."};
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

// Why a bench stops before anything is sent.
inline constexpr Texts BenchUnreadable{.danish = "Enhed %1 (%2) kan ikke læses: %3.",
                                       .english = "Device %1 (%2) cannot be read: %3."};
inline constexpr Texts BenchCount{.danish = "%1 Zelmark fundet, %2 forventet (--expect).",
                                  .english = "%1 Zelmarks found, %2 expected (--expect)."};
inline constexpr Texts BenchStopped{.danish = "Bænken er stoppet; intet er sendt.",
                                    .english = "The bench is stopped; nothing was sent."};
inline constexpr Texts NoneFits{.danish = "Ingen af dem passer; intet er sendt.",
                                .english = "None of them fits; nothing was sent."};
// update --again: the devices whose last update went through are left out.
inline constexpr Texts AgainLeftOut{
    .danish =
        "Enhed %1 (serienummer %2) springes over: dens seneste opdatering gik igennem, "
        "eller ingen er gemt.",
    .english =
        "Device %1 (serial %2) is left out: its last update went through, or none is "
        "recorded."};
inline constexpr Texts NoneAgain{
    .danish = "Ingen Zelmark skal opdateres igen: hver af dem fik det nye program sidst.",
    .english = "No Zelmark needs another try: each got the whole image last time."};
inline constexpr Texts AgainNeedsRecords{
    .danish = "--again kræver opdateringsloggene, og de kan ikke læses her.",
    .english = "--again needs the update records, and they cannot be read here."};
inline constexpr Texts NoSuchDevices{.danish = "Ingen Zelmark nummer %1 er tilsluttet (%2 fundet).",
                                     .english = "No Zelmark number %1 is attached (%2 found)."};

// The update of a bench.
inline constexpr Texts ConfirmBench{
    .danish = "Send det nye program til de %1 Zelmark som passer? [j/N] ",
    .english = "Send the new firmware to the %1 Zelmarks that fit? [y/N] "};
inline constexpr Texts ColumnBefore{.danish = "Før", .english = "Before"};
inline constexpr Texts ColumnAfter{.danish = "Efter", .english = "After"};
inline constexpr Texts ColumnOutcome{.danish = "Udfald", .english = "Outcome"};
inline constexpr Texts ColumnTime{.danish = "Tid", .english = "Time"};

}  // namespace zelmark::flashtext
