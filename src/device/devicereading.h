#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "deviceidentity.h"
#include "deviceinfo.h"
#include "usbheader.h"

// An information query as the tool, the bench and the version check see it: the device's answer
// and the verdict, or why there is none.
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
    std::string usbSerial;  // the bridge's, as the device choice reported it before the query

    bool read() const { return result == Result::Read; }
    DeviceIdentity identity() const { return DeviceIdentity::of(info, usbSerial); }
};

// What answered where a device that was checked is looked for again: nothing (no information
// record was read), the device that was checked, or another.
enum class Answerer { Nothing, Same, Another };

// The one place that decides it: by the identity read, held against the one checked.
inline Answerer whoAnswered(const std::optional<DeviceReading>& reading,
                            const DeviceIdentity& checked) {
    if (!reading || !reading->read()) {
        return Answerer::Nothing;
    }
    return sameDevice(reading->identity(), checked) ? Answerer::Same : Answerer::Another;
}

}  // namespace zelmark
