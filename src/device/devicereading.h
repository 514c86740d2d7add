#pragma once

#include <cstddef>

#include "deviceinfo.h"
#include "devicelink.h"

// The information query as the tool and the bench use it: the device's answer and the verdict,
// or why there is none. The reply is kept in memory.
namespace zelmark {

struct DeviceReading {
    enum class Result {
        Read,        // info and verdict hold the device's answer
        NotOpened,   // SI_Open failed with openStatus
        Gone,        // the device went away before its record had arrived
        NoAnswer,    // nothing arrived (also when the query was stopped before the reply)
        Unreadable,  // replyBytes arrived, but no whole information record among them
    };
    Result result = Result::NoAnswer;
    SiStatus openStatus = SiSuccess;
    DeviceInfo info;
    Verdict verdict = Verdict::Ready;
    std::size_t replyBytes = 0;

    bool read() const { return result == Result::Read; }
};

DeviceReading readDevice(DeviceLink& link);

// Whether two readings are of one and the same device: its model, submodel and own serial
// number. A device put in another's place between two readings is not the one checked.
bool sameDevice(const DeviceInfo& a, const DeviceInfo& b);

}  // namespace zelmark
