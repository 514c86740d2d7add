// Whether the device that answers where a checked one was is that device: decided in one place,
// by the identity read against the one checked.
#include <gtest/gtest.h>

#include <optional>

#include "devicereading.h"

using namespace zelmark;

namespace {

// Builds a reading whose result is Read and which carries the given model, serial and bridge
// serial. The optional it returns is always engaged, so whoAnswered gets a reading to compare
// against the checked device.
std::optional<DeviceReading> answered(std::uint16_t model, std::uint16_t serial,
                                      std::string usbSerial) {
    DeviceReading reading;
    reading.result = DeviceReading::Result::Read;
    reading.info.model = model;
    reading.info.serial = serial;
    reading.usbSerial = std::move(usbSerial);
    return reading;
}

// Sets the result, and also fills in the checked device's own model and serial (3098, 4660). A
// case therefore gives Nothing only if whoAnswered looks at the result before it looks at the
// identity. The bridge serial is left at its default.
std::optional<DeviceReading> unanswered(DeviceReading::Result result) {
    DeviceReading reading;
    reading.result = result;
    reading.info.model = 3098;  // what a record left from before may hold: not an answer
    reading.info.serial = 4660;
    return reading;
}

}  // namespace

// From the table: Nothing comes from a missing reading or any result other than Read. Same needs
// the model and serial to match, with the bridge serials equal or either one empty. Another comes
// from a different model, a different serial, or two different non-empty bridge serials.
TEST(Identity, WhoAnsweredInTheCheckedDevicesPlace) {
    const DeviceIdentity checked{3098, 4660, "0001"};
    const DeviceIdentity checkedWithoutUsbSerial{3098, 4660, ""};
    struct Case {
        const char* name;
        std::optional<DeviceReading> reading;
        DeviceIdentity checked;
        Answerer expected;
    };
    const Case cases[] = {
        {"nothing read", std::nullopt, checked, Answerer::Nothing},
        {"not opened", unanswered(DeviceReading::Result::NotOpened), checked, Answerer::Nothing},
        {"gone during the query", unanswered(DeviceReading::Result::Gone), checked,
         Answerer::Nothing},
        {"no answer", unanswered(DeviceReading::Result::NoAnswer), checked, Answerer::Nothing},
        {"no record in the reply", unanswered(DeviceReading::Result::Unreadable), checked,
         Answerer::Nothing},
        {"the same device", answered(3098, 4660, "0001"), checked, Answerer::Same},
        {"the same, its bridge's serial not known now", answered(3098, 4660, ""), checked,
         Answerer::Same},
        {"the same, its bridge's serial not known then", answered(3098, 4660, "0001"),
         checkedWithoutUsbSerial, Answerer::Same},
        {"another model", answered(3099, 4660, "0001"), checked, Answerer::Another},
        {"another serial number", answered(3098, 4661, "0001"), checked, Answerer::Another},
        {"another bridge", answered(3098, 4660, "0002"), checked, Answerer::Another},
    };
    // EXPECT_EQ rather than ASSERT_EQ, so every case runs, and the streamed name marks which ones
    // failed.
    for (const Case& c : cases) {
        EXPECT_EQ(whoAnswered(c.reading, c.checked), c.expected) << c.name;
    }
}
