#pragma once

#include <vector>

#include "clock.h"
#include "flashoptions.h"
#include "flashtool.h"

// --simulate on both systems: the built-in virtual Zelmark with the chosen preset, in real time in
// the program; given several times, that many on one virtual bus, each told apart as real ones
// are (its own serial number, its bridge's USB serial number). The virtual owner does as the tool
// says after an update: the device is unplugged and connected again a moment later, so that
// --verify sees its new version.
namespace zelmark {

// The device of a command on one device: the virtual bus, with the --device N choice. In real
// time, or (virtualTime: tests, fuzzing) on a virtual clock.
AttachedDevice simulatedDevice(const FlashOptions& options, bool virtualTime);
// Every virtual device, each to be opened on its own: list, and a bench. In virtual time each
// device runs on a clock of its own, as each runs on a thread of its own.
std::vector<AttachedDevice> simulatedDevices(const FlashOptions& options, bool virtualTime);

}  // namespace zelmark
