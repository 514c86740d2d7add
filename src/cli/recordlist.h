#pragma once

#include <filesystem>
#include <ostream>

#include "flashoptions.h"
#include "flashreport.h"

// zelmark-flash records: the update records in the user's folder, newest first (their time, the
// device's serial number, what ran and how it ended), those of virtual devices among them and
// marked so; or with --last the newest of a real device whole. With --serial N, of those only
// the records of the device with that serial number.
namespace zelmark {

int listRecords(const FlashOptions& options, const std::filesystem::path& folder, std::ostream& out,
                FlashReport& report);

}  // namespace zelmark
