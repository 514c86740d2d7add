#pragma once

#include "flashoptions.h"
#include "flashreport.h"
#include "flashtool.h"

// zelmark-flash info and update, on one device or on a service bench (--all, several --device or
// --port, --expect, --jobs): the devices found, every one read at once by the bench engine, the
// readings judged, one confirmation, the fitting devices updated side by side over the handles
// they answered their checks on, and the outcome. One device is a bench of one, drawn as one
// device: every update of the tool takes the engine's road.
namespace zelmark {

int deviceCommand(const FlashOptions& options, FlashEnvironment& env, FlashReport& report);

}  // namespace zelmark
