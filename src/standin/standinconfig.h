#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "virtualzelmark.h"

// What the stand-in USB library emulates, written as "key=value" settings separated by ';' or
// line breaks, for example "preset=fit;unplugAt=40;pieces=3;cable=in;flash=C:\out\flash.bin".
//
//   preset=NAME        the device: fit, other-model, other-submodel, old-updater, corrupt
//   cable=in|out       whether the cable is plugged in
//   nakRate=P          probability that the device refuses a block (NAK), from seed
//   lostRate=P         probability that a block's answer never arrives, from seed
//   seed=N             seed of those draws
//   unplugAt=N         the cable is pulled when block frame N arrives (resends counted)
//   silentFrom=N       from block frame N on (resends counted) the device answers nothing
//   pieces=N           the information reply arrives in N pieces
//   programmingUs=N    how long the device takes to program one block
//   read=early|strict  when SI_Read comes back: as soon as anything has arrived, or only when
//                      the count asked for has arrived or the read time-out has passed
//   library=concurrent|strict
//                      whether the library's calls may run at the same time. concurrent: calls
//                      from several threads are served side by side, each device's on its own.
//                      strict: nothing says the vendor's library allows it, so a call that begins
//                      while another call is still running (any two calls, any devices) fails,
//                      and every device's log says which two met; and a write takes its time on
//                      the USB inside the call (about 1 ms for a 518-byte frame), so that a
//                      program that lets its threads call at once is caught in every run
//   shortWrites=N,...  these writes (counted from 1 since the open) take half the bytes and
//                      report success
//   emptyReads=N,...   these reads (counted from 1 since the open) report success with nothing
//                      although bytes are queued
//   flash=PATH         where the emulated flash (64 KiB) is written at SI_Close and at unload
//   log=PATH           where every byte on the wire is logged
//   serial=N           the device's own serial number (default 4660, the next device's one more)
//   usbSerial=TEXT     its USB bridge's serial number (default 0001, 0002, ...)
//   devices=N          a bench of N Zelmarks on the bus, each emulated on its own
//   @K:key=value       a setting for device K of the bench alone (K from 0): @2:preset=corrupt
//   exchangeBefore=CALL:N[,after=CALL2:M]
//                      the device is exchanged for another just before the N-th call of CALL
//                      (SI_Open, SI_Write, SI_SetTimeouts, ... as the library exports them) that
//                      concerns it, counted from the library's load, or from just after the M-th
//                      call of CALL2 when after= is given: SI_CheckRXQueue:1,after=SI_Write:2 is
//                      the first look at the queue after the second write. A call concerns the
//                      device when it names it (SI_Open, SI_GetProductString: the device's number
//                      on the bus then) or one of its handles; SI_GetNumDevices and SI_SetTimeouts
//                      name no device and concern every one. The exchange: the device's cable is
//                      pulled for good, its handles die (every call on them fails as on a device
//                      that went away) and it is gone from the bus; the other device is plugged in
//                      at once and takes its number on the bus
//   exchangeWith=PRESET[,serial=N][,usbSerial=TEXT]
//                      the device put in its place: its preset (default fit), its own serial
//                      number (default 4660 + devices + K) and its bridge's USB serial number
//                      (default devices + K + 1: 4661 and 0002 for a lone device; bridges that
//                      left the factory with the same one may carry the exchanged device's own,
//                      usbSerial=0001). It writes its flash and
//                      its log to files of its own, the device's paths with "-new" before their
//                      extension (flash-new.bin, on a bench flash-0-new.bin)
//
// On a bench every setting without @K applies to each device; each device writes its flash and
// its log to a file of its own, the path with "-K" before its extension (flash-2.bin).
namespace zelmark {

// When the device is exchanged (exchangeBefore=): just before the count-th call of call that
// concerns it, counted from the library's load or from just after the afterCount-th call of
// afterCall when that is set.
struct ExchangeMoment {
    std::string call;
    unsigned count = 0;
    std::string afterCall;  // empty: counted from the library's load
    unsigned afterCount = 0;
    bool operator==(const ExchangeMoment&) const = default;
};

// The library's calls by the names it exports them under.
bool isLibraryCall(std::string_view name);

// Whether the library's calls may overlap (library=).
enum class LibraryCalls { Concurrent, Strict };

struct StandInConfig {
    std::string preset = "fit";
    std::optional<std::uint16_t> serial;
    std::optional<std::string> usbSerial;
    bool cableIn = true;
    double nakRate = 0.0;
    double lostRate = 0.0;
    std::uint32_t seed = 1;
    unsigned unplugAt = 0;
    unsigned silentFrom = 0;
    unsigned pieces = 1;
    std::optional<std::uint32_t> programmingUs;
    ReadMode readMode = ReadMode::Early;
    LibraryCalls library = LibraryCalls::Concurrent;
    std::set<unsigned> shortWrites;
    std::set<unsigned> emptyReads;
    std::optional<ExchangeMoment> exchangeBefore;
    std::string exchangePreset = "fit";
    std::optional<std::uint16_t> exchangeSerial;
    std::optional<std::string> exchangeUsbSerial;
    std::string flashPath;
    std::string logPath;
    unsigned devices = 1;
    // Settings that could not be read, each as "key=value: why".
    std::vector<std::string> problems;
    // Whether the text set the cable at all (a file re-read for the cable only acts on it then).
    bool cableGiven = false;
    // The settings for one device of a bench alone, by device, as "key=value" lines.
    std::map<unsigned, std::string> forDevice;
};

// Applies the settings in text on top of config.
void applySettings(StandInConfig& config, std::string_view text);

// The settings of device K of the bench: the bench's, then its own on top; its serial numbers
// and, on a bench, its files told apart from the others'.
StandInConfig deviceConfig(const StandInConfig& bench, unsigned device);

// The settings of the device that is put in device K's place (exchangeWith=): device K's, with
// the preset, serial numbers and files of its own, and no exchange of its own.
StandInConfig replacementConfig(const StandInConfig& bench, unsigned device);

}  // namespace zelmark
