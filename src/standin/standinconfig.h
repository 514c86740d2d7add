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
//
// On a bench every setting without @K applies to each device; each device writes its flash and
// its log to a file of its own, the path with "-K" before its extension (flash-2.bin).
namespace zelmark {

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

}  // namespace zelmark
