/*
 * Each sentence is an inline constexpr Texts pair built with designated initializers, so every
 * file that includes this header shares one definition of it; Usage alone is declared extern here
 * and has no text in this header. A caller picks one half with say() from the words namespace,
 * which the using-directive brings in, and then fills the placeholders. The same arg calls fill
 * whichever half is chosen, so the Danish and English halves of a sentence keep the same
 * placeholders. The groups follow the tool's path: row labels, finding and opening the device, the
 * information query, the update, the trace file, and the command line.
 */
#pragma once

#include <cstdint>

#include "message.h"
#include "textcatalogue.h"
#include "words.h"

// Every sentence zelmark-flash writes, in Danish and English (UTF-8), as the catalogue holds its
// texts. The window's catalogue speaks of buttons and wizard steps; the tool speaks of commands,
// ports and exit codes, so it keeps its own sentences; what both say comes from the catalogue.
// %1, %2, ... are filled in with Message::arg.
namespace zelmark::flashtext {

// What the tool shares with the update records: say(), the verdicts, refusals and blocks.
using namespace words;

// Labels of the image and info rows.
inline constexpr Texts LabelDevice{.danish = "Enhed:", .english = "Device:"};
// The same word in both languages, kept as a pair so that every label goes through the same
// language lookup.
inline constexpr Texts LabelModel{.danish = "Model:", .english = "Model:"};
inline constexpr Texts LabelCurrentVersion{.danish = "Nuværende version:",
                                           .english = "Current version:"};
// The device's own updater, as distinct from the Main version and Main firmware labels below,
// which describe the image.
inline constexpr Texts LabelCurrentUpdater{.danish = "Nuværende opdaterer:",
                                           .english = "Current updater:"};
inline constexpr Texts LabelSubmodel{.danish = "Undermodel:", .english = "Submodel:"};
inline constexpr Texts LabelVerdict{.danish = "Vurdering:", .english = "Verdict:"};
inline constexpr Texts LabelMainVersion{.danish = "Hovedversion:", .english = "Main version:"};
inline constexpr Texts LabelMainFirmware{.danish = "Hovedfirmware:", .english = "Main firmware:"};
inline constexpr Texts LabelTarget{.danish = "Mål:", .english = "Target:"};
// The lowest updater version the image accepts; a device whose updater is older draws a refusal.
inline constexpr Texts LabelMinimumUpdater{.danish = "Mindste opdaterer:",
                                           .english = "Minimum updater:"};

// The verdict, and a refusal with both values.
inline constexpr Texts RefusedLine{.danish = "Afvist: %1.", .english = "Refused: %1."};

// Finding and opening the device.
inline constexpr Texts NoDevice{
    .danish = "Ingen Zelmark fundet. Tilslut den med USB kablet og tænd den.",
    .english = "No Zelmark found. Connect it with its USB cable and turn it on."};
// The phrases in the next group are lowercase and have no full stop, so each fits as a clause
// inside a sentence like this one.
inline constexpr Texts CannotOpen{.danish = "Enheden kunne ikke åbnes (%1): %2.",
                                  .english = "The device could not be opened (%1): %2."};
inline constexpr Texts VirtualDevice{.danish = "virtuel Zelmark (%1)",
                                     .english = "virtual Zelmark (%1)"};
// The bench form takes one more placeholder than VirtualDevice: the device's number first, then
// what is in the parentheses.
inline constexpr Texts VirtualBenchDevice{.danish = "virtuel Zelmark %1 (%2)",
                                          .english = "virtual Zelmark %1 (%2)"};
// This sentence and the next two are about a path given to the tool. PortFix follows them with the
// remedy, which names the usual Linux path.
inline constexpr Texts PortMissing{.danish = "%1 findes ikke.", .english = "%1 does not exist."};
inline constexpr Texts NotSerialPort{.danish = "%1 er ikke en seriel port.",
                                     .english = "%1 is not a serial port."};
inline constexpr Texts PortUnreachable{.danish = "%1 kan ikke nås: %2.",
                                       .english = "%1 cannot be reached: %2."};
inline constexpr Texts PortFix{.danish =
                                   "Angiv Zelmarks serielle port, normalt /dev/ttyUSB0 (ls "
                                   "/dev/ttyUSB*), eller udelad --port, "
                                   "så finder zelmark-flash den selv.",
                               .english =
                                   "Give the Zelmark's serial port, usually /dev/ttyUSB0 (ls "
                                   "/dev/ttyUSB*), or leave out --port "
                                   "and zelmark-flash finds it."};

// Only the problem is stated here; ChooseOneOrAll, which comes right after it, gives the two ways
// out.
inline constexpr Texts SeveralAttached{
    .danish = "Der er tilsluttet mere end én Zelmark, og ingen er valgt; ingen er åbnet.",
    .english = "More than one Zelmark is attached and none was chosen; none was opened."};
inline constexpr Texts ChooseOneOrAll{
    .danish =
        "Vælg én med --device N (zelmark-flash list viser dem), eller opdater dem alle på "
        "én gang med --all.",
    .english =
        "Choose one with --device N (zelmark-flash list names them), or update them all "
        "at once with --all."};
// The bench texts have a plural namesake, NoSuchDevices, in the same namespace. It is a separate
// constant, and its Danish wording differs from this one.
inline constexpr Texts NoSuchDevice{.danish = "Zelmark nummer %1 er ikke tilsluttet (%2 fundet).",
                                    .english = "No Zelmark number %1 is attached (%2 found)."};
// A lowercase phrase that stands where a serial number would go.
inline constexpr Texts NoSerialNumber{.danish = "intet serienummer", .english = "no serial number"};

// Why SI_Open failed, in words.
inline constexpr Texts StatusNotFound{.danish = "ingen enhed", .english = "no device"};
// These phrases belong to the tool and describe why opening a port failed. The words file keeps
// its own set of status phrases, with other wording, for libraryStatus.
inline constexpr Texts StatusIoFailed{.danish = "porten opfører sig ikke som en seriel port",
                                      .english = "the port does not behave as a serial port"};
inline constexpr Texts StatusAccessDenied{.danish = "adgang nægtet", .english = "access denied"};
inline constexpr Texts StatusBusy{.danish = "i brug af et andet program",
                                  .english = "in use by another program"};
inline constexpr Texts StatusSeveral{.danish = "mere end én Zelmark",
                                     .english = "more than one Zelmark"};
inline constexpr Texts StatusNotDistinct{
    .danish = "en anden tilsluttet enhed har samme USB serienummer",
    .english = "another attached device has the same USB serial number"};
// The fallback for a status that has no phrase of its own, with %1 standing for the status.
inline constexpr Texts StatusOther{.danish = "fejl %1", .english = "error %1"};

// The information query.
inline constexpr Texts Waiting{.danish = "Venter på svar fra enheden (op til %1 s)...",
                               .english = "Waiting for the device to answer (up to %1 s)..."};
// NoAnswerFix follows this sentence with what to check.
inline constexpr Texts NoAnswer{.danish = "Enheden svarede ikke (%1).",
                                .english = "The device did not answer (%1)."};
inline constexpr Texts NoAnswerFix{
    .danish = "Tænd Zelmark, og prøv et andet USB kabel: nogle kabler giver strøm, men ingen data.",
    .english =
        "Turn the Zelmark on, and try another USB cable: some cables carry power but no data."};
// This differs from NoAnswer: the device was there and then went away during the query, so the fix
// is to reconnect and rerun rather than to change the cable.
inline constexpr Texts QueryGone{
    .danish = "Forespørgslen stoppede (%1): enheden forsvandt (kablet trukket ud?).",
    .english = "The information query stopped (%1): the device went away (cable pulled?)."};
inline constexpr Texts QueryGoneFix{
    .danish = "Tilslut Zelmark igen, tænd den og kør kommandoen igen.",
    .english = "Connect the Zelmark again, turn it on and run the command again."};
// %2 is the number of bytes that did arrive. A nonzero count with no whole record tells an answer
// that was cut short from no answer at all.
inline constexpr Texts UnreadableReply{
    .danish =
        "Enhedens svar kunne ikke læses (%1): det rummer ingen hel informationspost (%2 bytes "
        "modtaget).",
    .english =
        "The device's information reply could not be read (%1): it holds no whole information "
        "record (%2 bytes arrived)."};

// The update.
inline constexpr Texts Confirm{.danish = "Send det nye program til denne Zelmark? [j/N] ",
                               .english = "Send the new firmware to this Zelmark? [y/N] "};
inline constexpr Texts NothingSent{.danish = "Intet er sendt.", .english = "Nothing was sent."};
inline constexpr Texts InterruptedNothingSent{.danish = "Afbrudt. Intet er sendt.",
                                              .english = "Interrupted. Nothing was sent."};
// This sentence and InterruptedAfter cover a stop once the transfer has begun.
// InterruptedNothingSent covers a stop before that.
inline constexpr Texts InterruptedBeforeFirstBlock{
    .danish = "Afbrudt før den første blok blev sendt; enheden er lukket.",
    .english = "Interrupted before the first block was sent; the device is closed."};
// %1 names the last part of the transfer that the device acknowledged.
inline constexpr Texts InterruptedAfter{
    .danish = "Afbrudt efter at %1 blev kvitteret; enheden er lukket.",
    .english = "Interrupted after %1 was acknowledged; the device is closed."};
// This starts with a comma and a space, so it is appended to other text and never stands alone.
inline constexpr Texts Vectors{.danish = ", vektorer", .english = ", vectors"};
// The same in both languages: only the number changes.
inline constexpr Texts Bytes{.danish = "%1 bytes", .english = "%1 bytes"};
inline constexpr Texts Resends{.danish = "gensendt %1", .english = "resends %1"};
// Three numbers in order: bytes sent, seconds taken and resends.
inline constexpr Texts Done{.danish = "Færdig: %1 bytes, %2 s, %3 gensendelser.",
                            .english = "Done: %1 bytes, %2 s, %3 resends."};
inline constexpr Texts NotSentFix{
    .danish = "Tilslut den Zelmark, du vil opdatere, og kør kommandoen igen.",
    .english = "Connect the Zelmark you mean to update and run the command again."};
// %1 is where the transfer stopped and %2 is why. The words file's blockPlace and failureReason
// build strings of those two kinds.
inline constexpr Texts TransferFailed{.danish = "Overførslen fejlede ved %1: %2.",
                                      .english = "Transfer failed at %1: %2."};
// After TxtUpdateIncomplete: how to try again with the tool.
inline constexpr Texts TryAgain{
    .danish = "Tag USB kablet ud, sæt det i igen og kør opdateringen igen.",
    .english = "Unplug the USB cable, plug it in again and run the update again."};

// The trace file.
inline constexpr Texts TraceCannotOpen{.danish = "Sporingen kan ikke skrives til %1: %2.",
                                       .english = "The trace cannot be written to %1: %2."};
// This differs from TraceCannotOpen: here the file was opened but a later write failed, so what
// was already written stays as a partial trace.
inline constexpr Texts TraceWriteFailed{
    .danish = "Sporingen kunne ikke skrives til %1: %2; den er ufuldstændig.",
    .english = "The trace could not be written to %1: %2; it is incomplete."};
// These lowercase phrases describe file-system failures and fit as the %2 of the two trace
// sentences above.
inline constexpr Texts ErrorNoEntry{.danish = "filen eller mappen findes ikke",
                                    .english = "no such file or directory"};
inline constexpr Texts ErrorAccess{.danish = "adgang nægtet", .english = "permission denied"};
inline constexpr Texts ErrorIsDirectory{.danish = "det er en mappe",
                                        .english = "it is a directory"};
inline constexpr Texts ErrorNoSpace{.danish = "disken er fuld", .english = "the disk is full"};
inline constexpr Texts ErrorReadOnly{.danish = "skrivebeskyttet filsystem",
                                     .english = "read-only file system"};
inline constexpr Texts ErrorQuota{.danish = "diskkvoten er opbrugt",
                                  .english = "disk quota exceeded"};

// The command line.
inline constexpr Texts SeeHelp{.danish = "se zelmark-flash --help",
                               .english = "see zelmark-flash --help"};
// Update asks with Confirm and waits for an answer typed at a terminal. Without a terminal, --yes
// has to give that answer in advance.
inline constexpr Texts NeedsYes{
    .danish = "update kræver --yes når standard input ikke er en terminal",
    .english = "update needs --yes when standard input is not a terminal"};
inline constexpr Texts SourcesExclude{.danish = "--port og --simulate udelukker hinanden",
                                      .english = "--port and --simulate exclude each other"};
inline constexpr Texts PortNeedsPath{.danish = "--port kræver en sti",
                                     .english = "--port needs a path"};
// The preset names stay in English in both halves, because they are words typed on the command
// line.
inline constexpr Texts UnknownPreset{
    .danish =
        "ukendt forudindstilling '%1' (fit, other-model, other-submodel, old-updater, corrupt)",
    .english = "unknown preset '%1' (fit, other-model, other-submodel, old-updater, corrupt)"};
inline constexpr Texts TraceNeedsFile{.danish = "--trace kræver et filnavn",
                                      .english = "--trace needs a file name"};
// Only the two languages that have texts can be chosen.
inline constexpr Texts LangValues{.danish = "--lang tager da eller en",
                                  .english = "--lang takes da or en"};
inline constexpr Texts UnknownOption{.danish = "ukendt tilvalg '%1'",
                                     .english = "unknown option '%1'"};
inline constexpr Texts UnknownCommand{.danish = "ukendt kommando '%1'",
                                      .english = "unknown command '%1'"};
// A second command word on the same command line draws this.
inline constexpr Texts OneCommand{.danish = "én kommando ad gangen",
                                  .english = "one command at a time"};
// Adjacent string literals join into one, so the Danish pieces "--device " and "N)" read as
// "--device N)".
inline constexpr Texts PortLinuxOnly{
    .danish =
        "--port er til Linux; på Windows nås Zelmark gennem SiUSBXp.dll (zelmark-flash list, "
        "--device "
        "N)",
    .english =
        "--port is for Linux; on Windows the Zelmark is reached through SiUSBXp.dll (zelmark-flash "
        "list, --device N)"};
inline constexpr Texts DeviceNeedsNumber{
    .danish = "--device kræver et nummer som zelmark-flash list viser",
    .english = "--device needs a number that zelmark-flash list shows"};
inline constexpr Texts DeviceExcludesPort{.danish = "--device kan ikke bruges med --port",
                                          .english = "--device does not go with --port"};
// This covers a device chosen twice, for example by the same --device number given twice.
inline constexpr Texts NamedTwice{.danish = "den samme Zelmark er nævnt to gange",
                                  .english = "the same Zelmark is named twice"};
inline constexpr Texts AllExcludesChoice{
    .danish = "--all tager hver tilsluttet Zelmark; --device og --port nævner dem én ad gangen",
    .english = "--all takes every attached Zelmark; --device and --port name them one by one"};
// Zero is refused, so a bench always expects at least one device.
inline constexpr Texts ExpectNeedsNumber{
    .danish = "--expect kræver det antal Zelmark som bænken skal have (1 eller flere)",
    .english = "--expect needs the number of Zelmarks the bench holds (1 or more)"};
inline constexpr Texts JobsNeedsNumber{
    .danish = "--jobs kræver hvor mange der opdateres ad gangen (1 eller flere)",
    .english = "--jobs needs how many are updated at once (1 or more)"};
// A bench means any of the listed options. Only the info and update commands accept them.
inline constexpr Texts BenchNeedsInfoOrUpdate{
    .danish =
        "en bænk (--all, flere --device eller --port, --expect, --jobs) hører til info og "
        "update",
    .english =
        "a bench (--all, several --device or --port, --expect, --jobs) goes with info and "
        "update"};
inline constexpr Texts VerifyNeedsUpdate{.danish = "--verify hører til update",
                                         .english = "--verify goes with update"};
// This needs both update and a bench. A single --device or --port is not enough, because --again
// chooses among several devices.
inline constexpr Texts AgainNeedsBenchUpdate{
    .danish = "--again hører til update på en bænk (--all, flere --device eller --port)",
    .english = "--again goes with update on a bench (--all, more than one --device or --port)"};
// This lists the five commands the tool knows.
inline constexpr Texts CommandNeeded{
    .danish = "en kommando mangler: image, info, list, records eller update",
    .english = "a command is needed: image, info, list, records or update"};

// The help text is only declared here; its text is not in this header.
extern const Texts Usage;

}  // namespace zelmark::flashtext
