/*
 * Picks and removes the records over a folder's bound. rotateRecords sums the file sizes and reads
 * serial numbers only when the total is over. It then removes the indices that recordsOverBound
 * returns. Both functions take the list newest first.
 */
#include "recordrotation.h"

#include <optional>
#include <set>
#include <system_error>

#include "updaterecord.h"

namespace zelmark {

std::vector<std::size_t> recordsOverBound(const std::vector<HeldRecord>& newestFirst,
                                          std::uintmax_t bound) {
    std::uintmax_t total = 0;
    for (const HeldRecord& each : newestFirst) {
        total += each.size;
    }
    std::vector<std::size_t> going;
    if (total <= bound) {
        return going;
    }
    // A record of a serial number seen already, going newest first, has a newer one.
    std::vector<bool> hasNewer(newestFirst.size(), false);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < newestFirst.size(); ++i) {
        const std::string& serial = newestFirst[i].serial;
        // insert's second is false for a serial met before, and since the walk is newest first,
        // that record has a newer one: with serials A, B, A, only index 2 is marked.
        hasNewer[i] = !serial.empty() && !seen.insert(serial).second;
    }
    std::vector<bool> gone(newestFirst.size(), false);
    // Oldest first among those wanted, until the rest fit; the newest (index 0) never goes.
    auto removeOldest = [&](auto wanted) {
        // Walks from the oldest index down to 1, stopping once the total fits.
        for (std::size_t i = newestFirst.size(); i-- > 1 && total > bound;) {
            if (!gone[i] && wanted(i)) {
                gone[i] = true;
                total -= newestFirst[i].size;
                going.push_back(i);
            }
        }
    };
    // Older records of a device go first; only if that is not enough does the second pass take any
    // record.
    removeOldest([&hasNewer](std::size_t i) { return hasNewer[i]; });
    removeOldest([](std::size_t) { return true; });
    return going;
}

bool rotateRecords(const std::vector<std::filesystem::path>& newestFirst, std::uintmax_t bound) {
    std::vector<HeldRecord> held(newestFirst.size());
    std::uintmax_t total = 0;
    for (std::size_t i = 0; i < newestFirst.size(); ++i) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(newestFirst[i], error);
        // An unreadable size counts as 0, so a record removed meanwhile takes no room.
        held[i].size = error ? 0 : size;
        total += held[i].size;
    }
    if (total <= bound) {
        return true;  // the common case: no record's head is read
    }
    for (std::size_t i = 0; i < newestFirst.size(); ++i) {
        if (const std::optional<RecordSummary> summary = readRecordSummary(newestFirst[i])) {
            held[i].serial = summary->serial;
        }
    }
    bool allGone = true;
    for (const std::size_t i : recordsOverBound(held, bound)) {
        std::error_code error;
        // remove gives false with no error for a file already gone; with an error, the record
        // counts as gone only if it no longer exists.
        if (!std::filesystem::remove(newestFirst[i], error) && error) {
            std::error_code ignored;
            allGone = allGone && !std::filesystem::exists(newestFirst[i], ignored);
        }
    }
    return allGone;
}

}  // namespace zelmark
