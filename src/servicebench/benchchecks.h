#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "devicereading.h"

// What stops a bench before anything is sent: a device that cannot be read, two devices that
// answer with one serial number (one of them is not the device it claims to be, or the bench
// holds the same device twice), or another number of devices than the user expects.
namespace zelmark {

struct BenchProblem {
    enum class Kind { Unreadable, SameSerial, UnexpectedCount };
    Kind kind = Kind::Unreadable;
    std::vector<std::size_t> devices;  // the devices it concerns, in bench order
    std::uint16_t serial = 0;          // SameSerial: the serial number they share
    std::size_t found = 0;             // UnexpectedCount: how many were found and expected
    std::size_t expected = 0;
};

std::vector<BenchProblem> benchProblems(const std::vector<DeviceReading>& readings,
                                        std::optional<unsigned> expected);

}  // namespace zelmark
