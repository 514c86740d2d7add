#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "benchevent.h"
#include "devicereading.h"

// What zelmark-flash shows of info and update, and the exit code they end with, as the bench
// engine reports each device's road: one device as its values in rows and a progress line
// (onedeviceview.h), a bench as a table, a line per device and a summary (benchview.h). The
// command that runs the engine (devicecommand.h) asks the view at each stage.
namespace zelmark {

class DeviceView {
public:
    virtual ~DeviceView() = default;

    // The reading stage: a device that has not answered for a second, and each device read.
    virtual void stillReading(std::size_t /*device*/) {}
    virtual void read(std::size_t /*device*/) {}
    // Every device read: ExitSuccess with the devices to update (none for info), or the code the
    // command ends with, said.
    virtual int readingsJudged(std::vector<std::size_t>& toUpdate) = 0;
    // The one question before anything is sent, for that many devices; and a no to it.
    virtual std::string question(std::size_t devices) const = 0;
    virtual void declined(bool /*interrupted*/) {}
    // The update stage: its start, each event of a device's road, and its end with the code.
    virtual void updatesStarting(const std::vector<std::size_t>& devices) = 0;
    virtual void updateEvent(const BenchEvent& event) = 0;
    // No event came for a while: what waits to be shown can be.
    virtual void quiet() {}
    virtual int updatesEnded() = 0;
    // Whatever ended the command: the last of the report (the bench's devices in the JSON).
    virtual void reportEnd() {}

    // For the update records. What the user is shown of a device whose update has ended: the
    // engine writes it into the device's record the moment its road ends, on the device's
    // thread. Empty: the command writes every record itself when it ends.
    virtual std::function<std::string(std::size_t, const BenchResult&)> shownAtRoadsEnd() = 0;
    // The record of a device the engine did not write: what the user was shown of it, and why
    // nothing or not all was done (empty: what the record holds says it).
    virtual std::string shownOf(std::size_t device) const = 0;
    virtual std::string recordNote(std::size_t device) const = 0;
};

}  // namespace zelmark
