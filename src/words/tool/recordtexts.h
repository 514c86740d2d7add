#pragma once

#include "flashtexts.h"

// What zelmark-flash says about the update records, in Danish and English.
namespace zelmark::flashtext {

inline constexpr Texts RecordsIn{.danish = "Opdateringslog i %1, nyeste først:",
                                 .english = "Update records in %1, newest first:"};
inline constexpr Texts NoRecords{.danish = "Endnu ingen opdateringslog i %1.",
                                 .english = "No update records in %1 yet."};
inline constexpr Texts NoRecordsFolder{
    .danish =
        "Der er ingen mappe til opdateringslog: systemet angiver ingen (HOME, "
        "XDG_STATE_HOME eller LOCALAPPDATA).",
    .english =
        "There is no folder for update records: the system names none (HOME, "
        "XDG_STATE_HOME or LOCALAPPDATA)."};
inline constexpr Texts RecordSerial{.danish = "serienummer %1", .english = "serial %1"};
inline constexpr Texts NoRecordSerial{.danish = "intet serienummer", .english = "no serial"};
// After a record of a virtual device (the demo, --simulate) in the list.
inline constexpr Texts VirtualRecordMark{.danish = "(virtuel enhed)",
                                         .english = "(virtual device)"};
// Before the record --last prints, when no real device has left one.
inline constexpr Texts LastIsVirtual{
    .danish = "Ingen log fra en rigtig enhed endnu; den nyeste fra en virtuel enhed:",
    .english = "No record of a real device yet; the newest of a virtual device:"};
inline constexpr Texts LastNeedsRecords{.danish = "--last hører til kommandoen records",
                                        .english = "--last goes with the command records"};

// records --serial N: the records of one device.
inline constexpr Texts RecordsOfSerialIn{
    .danish = "Opdateringslog for serienummer %1 i %2, nyeste først:",
    .english = "Update records of serial number %1 in %2, newest first:"};
inline constexpr Texts NoRecordsOfSerial{.danish = "Ingen opdateringslog for serienummer %1 i %2.",
                                         .english = "No update records of serial number %1 in %2."};
inline constexpr Texts SerialNeedsNumber{
    .danish = "--serial kræver et serienummer: et helt tal fra 0 til 65535",
    .english = "--serial needs a serial number: a whole number from 0 to 65535"};
inline constexpr Texts SerialNeedsRecords{.danish = "--serial hører til kommandoen records",
                                          .english = "--serial goes with the command records"};

}  // namespace zelmark::flashtext
