#pragma once

#include "clock.h"
#include "flashoptions.h"
#include "flashtool.h"

// --simulate on both systems: the built-in virtual Zelmark with the chosen preset, in real time
// in the program.
namespace zelmark {

FlashDevice simulatedDevice(const FlashOptions& options, Clock& clock);

}  // namespace zelmark
