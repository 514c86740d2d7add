/*
 * Lists what stops a bench before anything is sent, from the readings in bench order and the count
 * the user may expect. A count mismatch comes first, then one Unreadable problem per unread device
 * in bench order, then one SameSerial problem per serial number shared by read devices, in
 * ascending serial order. Unread devices take no part in the serial check.
 */
#include "benchchecks.h"

#include <map>

namespace zelmark {

std::vector<BenchProblem> benchProblems(const std::vector<DeviceReading>& readings,
                                        std::optional<unsigned> expected) {
    std::vector<BenchProblem> problems;
    if (expected && *expected != readings.size()) {
        problems.push_back({.kind = BenchProblem::Kind::UnexpectedCount,
                            .devices = {},
                            .serial = 0,
                            .found = readings.size(),
                            .expected = *expected});
    }
    // Read devices grouped by serial number; indices go in ascending, so each list is in bench
    // order. Example: devices 0 and 2 both answering 4661 give one problem with devices {0, 2}.
    std::map<std::uint16_t, std::vector<std::size_t>> bySerial;
    for (std::size_t index = 0; index < readings.size(); ++index) {
        if (readings[index].read()) {
            bySerial[readings[index].info.serial].push_back(index);
        } else {
            problems.push_back({.kind = BenchProblem::Kind::Unreadable,
                                .devices = {index},
                                .serial = 0,
                                .found = 0,
                                .expected = 0});
        }
    }
    for (const auto& [serial, devices] : bySerial) {
        if (devices.size() > 1) {
            problems.push_back({.kind = BenchProblem::Kind::SameSerial,
                                .devices = devices,
                                .serial = serial,
                                .found = 0,
                                .expected = 0});
        }
    }
    return problems;
}

}  // namespace zelmark
