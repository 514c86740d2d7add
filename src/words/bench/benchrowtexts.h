/*
 * Fixed Danish and English wordings for the rows of a service bench: the column headings, a short
 * verdict on a device that was read, the reasons a device could not be read, and how each device's
 * update ended. Each entry is a compile-time Texts pair, so choosing a language means choosing one
 * of two string literals. Place-holders %1 and %2 stay in the text for the caller to fill.
 * Verdicts such as NotRead, UnreadableShort or OutcomeFailed carry their detail only through those
 * place-holders.
 */
#pragma once

#include "textcatalogue.h"

// The words of a service bench, in Danish and English, said alike by zelmark-flash and the bench
// window: the columns, a device's verdict in a word, why it could not be read, and how its road
// ended.
namespace zelmark::benchwords {

inline constexpr Texts ColumnDevice{.danish = "Enhed", .english = "Device"};
inline constexpr Texts ColumnUsbSerial{.danish = "USB serienr.", .english = "USB serial"};
inline constexpr Texts ColumnSerial{.danish = "Serienr.", .english = "Serial"};
inline constexpr Texts ColumnVersion{.danish = "Version", .english = "Version"};
inline constexpr Texts ColumnUpdater{.danish = "Opdaterer", .english = "Updater"};
inline constexpr Texts ColumnVerdict{.danish = "Vurdering", .english = "Verdict"};
inline constexpr Texts FitsShort{.danish = "passer", .english = "fits"};
inline constexpr Texts NotOpenedShort{.danish = "kunne ikke åbnes (%1)",
                                      .english = "could not be opened (%1)"};
inline constexpr Texts NotRead{.danish = "ikke læst: %1", .english = "not read: %1"};
inline constexpr Texts NoAnswerShort{.danish = "intet svar", .english = "no answer"};
inline constexpr Texts UnreadableShort{.danish = "svaret kan ikke læses (%1 bytes)",
                                       .english = "reply unreadable (%1 bytes)"};
inline constexpr Texts GoneShort{.danish = "forsvandt", .english = "went away"};
// Two place-holders: the devices named together go into %1 and the serial they share into %2. Both
// languages keep that order.
inline constexpr Texts BenchSameSerial{
    .danish = "Enhederne %1 svarer med det samme serienummer %2.",
    .english = "Devices %1 answer with the same serial number %2."};
inline constexpr Texts Queued{.danish = "venter", .english = "waiting"};
inline constexpr Texts Sending{.danish = "sender", .english = "sending"};
inline constexpr Texts OutcomeUpdated{.danish = "opdateret", .english = "updated"};
inline constexpr Texts OutcomeRefused{.danish = "afvist: %1", .english = "refused: %1"};
// %1 comes before %2 in both languages, so filling the lowest place-holder first gives the place
// and then the reason in either language.
inline constexpr Texts OutcomeFailed{.danish = "fejlede ved %1: %2", .english = "failed at %1: %2"};
inline constexpr Texts OutcomeFailedBefore{.danish = "fejlede før overførslen: %1",
                                           .english = "failed before the transfer: %1"};
inline constexpr Texts OutcomeGone{.danish = "forsvandt", .english = "gone"};
inline constexpr Texts OutcomeGoneAt{.danish = "forsvandt ved %1", .english = "gone at %1"};
inline constexpr Texts OutcomeSwapped{
    .danish = "ikke sendt: en anden enhed (serienummer %1) svarede i stedet",
    .english = "not sent: another device (serial %1) answered in its place"};
inline constexpr Texts OutcomeStopped{.danish = "afbrudt", .english = "interrupted"};
inline constexpr Texts OutcomeStoppedAfter{.danish = "afbrudt efter %1",
                                           .english = "interrupted after %1"};
inline constexpr Texts OutcomeNotVerified{.danish = "sendt, men %1", .english = "sent, but %1"};
// Filled lowest place-holder first, as Message::arg does, the values 3 and then 5 read "3 of 5
// updated."
inline constexpr Texts BenchTotal{.danish = "%1 af %2 opdateret.", .english = "%1 of %2 updated."};

}  // namespace zelmark::benchwords
