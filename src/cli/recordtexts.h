/*
 * Sentences about update records, each with an English and a Danish text. Each %1 is filled with a
 * folder or a serial number.
 */
#pragma once

#include "flashtexts.h"

// What zelmark-flash says about the update records, in English and Danish.
namespace zelmark::flashtext {

// Here %1 is the records folder, given as UTF-8 text.
inline constexpr Sentence RecordsIn{"Update records in %1, newest first:",
                                    "Opdateringslog i %1, nyeste først:"};
inline constexpr Sentence NoRecords{"No update records in %1 yet.",
                                    "Endnu ingen opdateringslog i %1."};
inline constexpr Sentence NoRecordsFolder{
    "There is no folder for update records: the system names none (HOME, XDG_STATE_HOME or "
    "LOCALAPPDATA).",
    "Der er ingen mappe til opdateringslog: systemet angiver ingen (HOME, XDG_STATE_HOME eller "
    "LOCALAPPDATA)."};
// Here %1 is a record's serial number. NoRecordSerial is said instead when a record names none.
inline constexpr Sentence RecordSerial{"serial %1", "serienummer %1"};
inline constexpr Sentence NoRecordSerial{"no serial", "intet serienummer"};
inline constexpr Sentence LastNeedsRecords{"--last goes with the command records",
                                           "--last hører til kommandoen records"};

}  // namespace zelmark::flashtext
