#pragma once

#include <string>

#include "devicelink.h"
#include "devicereading.h"
#include "flashoptions.h"
#include "flashreport.h"
#include "flashtool.h"

// zelmark-flash's commands on no device (image, list), and what its commands on devices say of a
// device alike for one device and for a bench.
namespace zelmark {

// The embedded image's header, as the window's firmware box shows it and more.
int imageCommand(FlashReport& report);
// The attached Zelmarks: the number --device takes, where each is, its USB serial number.
int listCommand(const FlashOptions& options, FlashEnvironment& env, FlashReport& report);
// The device's values and the verdict, as rows: where it is, then what it answered.
void reportDevice(const std::string& where, const DeviceInfo& info, Verdict verdict,
                  FlashReport& report);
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
// A device by who it is, as the JSON reports name it: {"serial", "model", "usbSerial"}.
nlohmann::json identityFields(const DeviceIdentity& identity);
// Why the device is refused, with both values; empty for a device that fits.
std::string refusalReason(const DeviceInfo& info, Verdict verdict, const FlashReport& report);

}  // namespace zelmark
