#pragma once

#include <optional>
#include <string>
#include <vector>

#include "flashoptions.h"
#include "flashreport.h"
#include "flashtool.h"
#include "recordfolder.h"

// Where zelmark-flash finds the devices a command works on: the one --simulate, --port or
// --device chose, every attached or simulated one for a bench, and where their records go.
namespace zelmark {

// --simulate is decided here alone: the virtual Zelmark (in real time, unless the environment
// puts it on a clock of its own), otherwise the device the program finds.
AttachedDevice openChosenDevice(const FlashOptions& options, FlashEnvironment& env);
// Every device --simulate makes, or every attached one, each to be opened on its own.
std::vector<AttachedDevice> attachedOrSimulated(const FlashOptions& options, FlashEnvironment& env);
// Why no device can be found: the device library's problem, said in the report, when there is
// one and the command does not simulate; ExitSuccess otherwise.
int checkLibrary(const FlashOptions& options, FlashEnvironment& env, FlashReport& report);
// Where a command's update records go: none when the program keeps none, a folder of their own
// for a virtual device's.
std::optional<RecordFolder> recordFolderFor(const FlashOptions& options,
                                            const FlashEnvironment& env);

// What is wrong with a --port path, said in the report: ExitSuccess when nothing is.
int checkPortPath(const std::string& port, FlashEnvironment& env, FlashReport& report);

// Why a file could not be written, in the tool's language where it knows the words.
std::string fileError(int error, std::uint8_t language);

}  // namespace zelmark
