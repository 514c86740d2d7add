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
// Those values as the JSON report holds them, for one device of a bench as for the one device.
nlohmann::json deviceFields(const DeviceInfo& info, Verdict verdict, const FlashReport& report);
// How a transfer ended as the JSON report holds it: outcome, frames, resends, bytes, seconds,
// and for a failed one where and why.
nlohmann::json transferFields(const TransferResult& result, double seconds);
// The user's yes to a question (or --yes); a Ctrl-C or the end of the input is a no.
bool confirmed(const FlashOptions& options, FlashEnvironment& env, FlashReport& report,
               const std::string& question);
// Why a transfer's frame was not acknowledged: gone, or the attempts and the last reply.
std::string failureReason(const TransferResult& result, const FlashReport& report);
// After a completed update (--verify): the device unplugged and connected again, then read; exit
// code 0 only when it reports the image's version.
int verifyNewVersion(FlashEnvironment& env, FlashSession& session, FlashReport& report);
// zelmark-flash info or update on a service bench (--all, several --device or --port).
int benchCommand(const FlashOptions& options, FlashEnvironment& env, FlashReport& report);
// Why the device is refused, with both values; empty for a device that fits.
std::string refusalReason(const DeviceInfo& info, Verdict verdict, const FlashReport& report);

}  // namespace zelmark
