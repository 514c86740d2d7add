#pragma once

#include <cstdint>
#include <string>

#include "benchevent.h"
#include "benchrowtexts.h"
#include "firmwareimage.h"

// The words of a service bench's results, said alike by zelmark-flash and the bench window: a
// device's verdict in a word, why it could not be read, and how its road ended.
namespace zelmark::benchwords {

// Why a device could not be read: "no answer", "could not be opened (SI_DEVICE_NOT_FOUND)";
// empty for a device that was read.
std::string readingProblem(const DeviceReading& reading, std::uint8_t language);
// The verdict in a word: "fits", "refused: model 3099, the image is for model 3098", or "not
// read: no answer".
std::string verdictShort(const DeviceReading& reading, ImageBytes image, std::uint8_t language);
// How a device's road ended: "updated", "verified 1.05", "failed at block 40 of 91 (flash
// 0x8E00): the device went away (cable pulled?)", "not sent: another device (serial 4661)
// answered in its place". before: the version the device reported at its check.
std::string outcomeText(const BenchResult& result, ImageBytes image, std::uint8_t language);

}  // namespace zelmark::benchwords
