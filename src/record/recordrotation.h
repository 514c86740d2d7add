#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Which records leave a records folder that holds more than its bound, in bytes: first the older
// records of a device that has a newer one, oldest first, so that each device keeps its newest
// record as long as any room is left; only when that is not enough, the oldest records whatever
// their device. The newest record of all always stays, even one larger than the bound alone.
namespace zelmark {

struct HeldRecord {
    std::uintmax_t size = 0;
    // The device's serial number as the record names it. Empty when none can be read (a device
    // that never answered, a record the user may not read, a file of another making under a
    // record's name): such a record is a device of its own, never another's older record.
    std::string serial;
};

// The records newest first, as RecordFolder::records() lists them: the indices of those that go,
// in the order they go.
std::vector<std::size_t> recordsOverBound(const std::vector<HeldRecord>& newestFirst,
                                          std::uintmax_t bound);

// Removes from the folder's records, newest first, those that go. The serial numbers are read
// only when the records are over the bound. A record removed meanwhile (by another writer's
// rotation) counts for nothing, and one that cannot be removed is passed by. Returns whether every
// record that was to go is gone: on Windows a record another writer's rotation has open for a
// moment cannot be removed until it is closed, and the caller then lists the folder again.
bool rotateRecords(const std::vector<std::filesystem::path>& newestFirst, std::uintmax_t bound);

}  // namespace zelmark
