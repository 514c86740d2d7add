#pragma once

#include "flashoptions.h"
#include "flashreport.h"
#include "flashsession.h"
#include "flashtool.h"

// zelmark-flash's commands, one function each; each tells its result in the report and returns
// its exit code.
namespace zelmark {

// The embedded image's header, as the window's firmware box shows it and more.
int imageCommand(FlashReport& report);
// The attached Zelmarks: the number --device takes, where each is, its USB serial number.
int listCommand(const FlashOptions& options, FlashEnvironment& env, FlashReport& report);
// The device's values, as the window's device box shows them, and the verdict.
int infoCommand(FlashSession& session, FlashReport& report);
// The device's values and the verdict, and on a fit the image sent after the confirmation.
int updateCommand(const FlashOptions& options, FlashEnvironment& env, FlashSession& session,
                  FlashReport& report);

// The device's values and the verdict (info, and update before it sends anything).
void reportDevice(FlashSession& session, FlashReport& report);
// Why the device is refused, with both values; empty for a device that fits.
std::string refusalReason(const DeviceInfo& info, Verdict verdict, const FlashReport& report);

}  // namespace zelmark
