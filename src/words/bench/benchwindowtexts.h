/*
 * Danish and English wordings of the service bench window that the shared bench words do not
 * cover. These include the caption and extra columns, the count of attached devices, the update
 * button's label and the confirmation questions with their answers. They also cover the states a
 * row shows while it is read, and the note shown while the session ends. Counting texts come in
 * separate none, one and some forms, so the caller picks the entry by the number and fills only
 * the count into %1. Entries with place-holders use the same numbers in both languages, so one set
 * of values fills either language.
 */
#pragma once

#include "textcatalogue.h"

// What the service bench window says beyond the bench's own words (benchrowtexts.h), in Danish and
// English.
namespace zelmark::benchwindowtext {

inline constexpr Texts Caption{.danish = "Zelmark servicebænk", .english = "Zelmark Service Bench"};
inline constexpr Texts ColumnUpdate{.danish = "Opdatér", .english = "Update"};
inline constexpr Texts ColumnModel{.danish = "Model", .english = "Model"};
inline constexpr Texts ColumnState{.danish = "Tilstand", .english = "State"};

// The zero case has no place-holder, so no count is filled in.
inline constexpr Texts NoneAttached{
    .danish = "Ingen Zelmark er tilsluttet. Sæt dem i hubben, og tænd dem: de vises her.",
    .english =
        "No Zelmark is attached. Plug them into the hub and switch them on: they show "
        "here."};
inline constexpr Texts OneAttached{.danish = "1 Zelmark er tilsluttet.",
                                   .english = "1 Zelmark is attached."};
// Danish uses one form for every count above one, while English needs the plural; that is why this
// entry is kept apart from OneAttached.
inline constexpr Texts SomeAttached{.danish = "%1 Zelmark er tilsluttet.",
                                    .english = "%1 Zelmarks are attached."};

// UpdateNone carries no count, for a button with nothing to send. UpdateOne and UpdateSome say how
// many devices fit, and the two Again entries say how many failed.
inline constexpr Texts UpdateNone{.danish = "Opdatér", .english = "Update"};
inline constexpr Texts UpdateOne{.danish = "Opdatér den Zelmark, som passer",
                                 .english = "Update the Zelmark that fits"};
inline constexpr Texts UpdateAgainOne{.danish = "Opdatér igen den Zelmark, der fejlede",
                                      .english = "Update again the Zelmark that failed"};
inline constexpr Texts UpdateAgainSome{.danish = "Opdatér igen de %1 Zelmark, der fejlede",
                                       .english = "Update again the %1 Zelmarks that failed"};
inline constexpr Texts UpdateSome{.danish = "Opdatér de %1 Zelmark, som passer",
                                  .english = "Update the %1 Zelmarks that fit"};
inline constexpr Texts NoneTicked{.danish = "Sæt kryds ved de Zelmark, der skal opdateres.",
                                  .english = "Tick the Zelmarks to update."};
inline constexpr Texts SameSerialTicked{
    .danish =
        "%1 svarer med det samme serienummer %2: fjern krydset ved den ene, eller tag den ud.",
    .english = "%1 answer with the same serial number %2: untick one of them, or unplug it."};
// Carries a blank on both sides, so names joined with it read "A and B" without any further
// spacing.
inline constexpr Texts And{.danish = " og ", .english = " and "};
inline constexpr Texts RoundRunning{.danish = "Opdaterer...", .english = "Updating..."};

inline constexpr Texts Stop{.danish = "Stop", .english = "Stop"};
inline constexpr Texts ReadAgain{.danish = "Læs igen", .english = "Read again"};
inline constexpr Texts Verify{.danish = "Læs den nye version, når hver Zelmark er sat i igen",
                              .english =
                                  "Read each Zelmark's new version once it is connected "
                                  "again"};
inline constexpr Texts CopySummary{.danish = "Kopiér oversigten", .english = "Copy the summary"};
inline constexpr Texts OpenRecords{.danish = "Åbn opdateringsloggen",
                                   .english = "Open the update records"};
// Each language by its own name, as the main window's flags say them.
inline constexpr Texts DanishFlag{.danish = "Dansk", .english = "Dansk"};
inline constexpr Texts EnglishFlag{.danish = "English", .english = "English"};

inline constexpr Texts Reading{.danish = "læser...", .english = "reading..."};
inline constexpr Texts StillReading{.danish = "venter på svar (er den tændt?)",
                                    .english = "waiting for its answer (is it switched on?)"};
// %1 takes another wording, and the note follows it after a semicolon.
inline constexpr Texts NextRound{.danish = "%1; venter på næste runde",
                                 .english = "%1; waits for the next round"};
inline constexpr Texts LeftOut{.danish = "udeladt", .english = "left out"};
// Starts with a full stop and a lower-case word, so it only reads right when it is appended to the
// end of another sentence.
inline constexpr Texts KeepsUpdater{
    .danish = ". Den beholder sin opdaterer: sæt den i igen, og opdatér den igen.",
    .english = ". It keeps its updater: connect it again and update it again."};
inline constexpr Texts Ticked{.danish = "afkrydset", .english = "ticked"};
inline constexpr Texts NotTicked{.danish = "ikke afkrydset", .english = "not ticked"};

// Holds only %2. Filled lowest place-holder first, as Message::arg does, a single value lands in
// %2 here, just as the second value does in AskUpdateSome.
inline constexpr Texts AskUpdateOne{
    .danish =
        "Send det nye program (version %2) til den Zelmark, som passer? Lad den være "
        "tilsluttet, til dens række siger, at den er færdig.",
    .english =
        "Send the new firmware (version %2) to the Zelmark that fits? Keep it connected "
        "until its row says it is done."};
inline constexpr Texts AskUpdateSome{
    .danish =
        "Send det nye program (version %2) til de %1 Zelmark, som passer? Lad dem være "
        "tilsluttet, til deres række siger, at de er færdige.",
    .english =
        "Send the new firmware (version %2) to the %1 Zelmarks that fit? Keep them "
        "connected until their rows say they are done."};
inline constexpr Texts AskStop{
    .danish =
        "Stop opdateringerne? Hver overførsel stopper efter sin næste blok. En Zelmark, der "
        "stoppes midt i, beholder sin opdaterer og kan opdateres igen.",
    .english =
        "Stop the updates? Every transfer stops after its next block. A Zelmark stopped "
        "midway keeps its updater and can be updated again."};
inline constexpr Texts AskClose{
    .danish = "Zelmark bliver opdateret nu. Stop opdateringerne, og luk vinduet?",
    .english = "Zelmarks are being updated now. Stop the updates and close the window?"};
inline constexpr Texts Yes{.danish = "Ja", .english = "Yes"};
inline constexpr Texts No{.danish = "Nej", .english = "No"};
inline constexpr Texts SendYes{.danish = "Send", .english = "Send"};
inline constexpr Texts StopYes{.danish = "Stop", .english = "Stop"};
inline constexpr Texts KeepGoing{.danish = "Fortsæt", .english = "Keep going"};
inline constexpr Texts CloseYes{.danish = "Stop og luk", .english = "Stop and close"};

// Why the window holds off the end of the session (Windows shows it at shutdown).
// The version an updated device holds before it has been read again: the image's, sent.
inline constexpr Texts VersionSent{.danish = "%1 (sendt)", .english = "%1 (sent)"};

inline constexpr Texts HoldsShutdown{
    .danish = "Zelmark bliver opdateret: luk ikke computeren, før de er færdige.",
    .english = "Zelmarks are being updated: do not shut down until they are done."};

}  // namespace zelmark::benchwindowtext
