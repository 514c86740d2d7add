#pragma once

#include "clock.h"
#include "flashoptions.h"
#include "flashtool.h"

// --simulate on both systems: the built-in virtual Zelmark in real time, with the chosen preset.
namespace zelmark {

FlashDevice simulatedDevice(const FlashOptions& options, Clock& clock);
// The virtual Zelmark as `list` names it.
AttachedDevice simulatedListing(const FlashOptions& options);

}  // namespace zelmark
