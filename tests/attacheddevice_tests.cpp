// Attached devices as every program finds them: followed by their bridges' USB serial numbers
// where those tell them apart, and a hub of virtual Zelmarks listed as the vendor's library lists
// its devices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "attacheddevice.h"
#include "presethub.h"

using namespace zelmark;

TEST(AttachedDevices, FollowedByTheirUsbSerialOnlyWhereItTellsThemApart) {
    struct Case {
        const char* name;
        std::vector<std::string> serials;  // the first is the device's own
        const char* key;
    };
    for (const Case& c : {Case{"alone", {"0001"}, "usb 0001"},
                          Case{"its own among others", {"0001", "0002", ""}, "usb 0001"},
                          Case{"shared with another", {"0001", "0002", "0001"}, "at port 0"},
                          Case{"none", {"", ""}, "at port 0"}}) {
        SCOPED_TRACE(c.name);
        std::vector<AttachedDevice> attached;
        for (std::size_t i = 0; i < c.serials.size(); ++i) {
            AttachedDevice device;
            device.where = "port " + std::to_string(i);
            device.usbSerial = c.serials[i];
            attached.push_back(device);
        }
        EXPECT_EQ(followingKey(attached.front(), attached), c.key);
        EXPECT_EQ(usbSerialTellsApart(c.serials.front(), c.serials),
                  std::string(c.key).starts_with("usb"));
    }
}

// Numbered among the plugged ones, each on its own clock with its preset's identity, named by its
// place on the hub; the devices keep the hub alive after its maker has let go of it.
TEST(AttachedDevices, PresetHubListsThePluggedOnesAsTheLibraryNumbersThem) {
    std::vector<AttachedDevice> attached;
    VirtualClock* secondClock = nullptr;
    {
        const auto hub = std::make_shared<PresetHub>(
            std::vector<std::string>{"fit", "other-model", "fit"}, PresetHub::Time::Virtual);
        hub->device(0).unplug();
        secondClock = dynamic_cast<VirtualClock*>(&hub->clock(1));
        attached = hub->attached([](std::size_t added, bool inEnglish) {
            return (inEnglish ? "port " : "stik ") + std::to_string(added);
        });
        EXPECT_EQ(hub->device(1).device().identity.model, 3099);
        EXPECT_EQ(hub->device(2).device().identity.serial, 4662);
    }
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(attached[0].where, "stik 1");
    EXPECT_EQ(attached[0].whereInEnglish, "port 1");
    EXPECT_EQ(attached[0].usbSerial, "0002");
    ASSERT_TRUE(attached[0].chosen);
    EXPECT_EQ(attached[0].chosen->index, 0u);
    EXPECT_EQ(attached[0].chosen->usbSerial, "0002");
    ASSERT_NE(secondClock, nullptr);
    EXPECT_EQ(attached[0].clock, secondClock);
    EXPECT_NE(attached[1].clock, attached[0].clock);
    EXPECT_EQ(attached[1].where, "stik 2");

    std::uint32_t count = 0;
    EXPECT_EQ(attached[1].usb->SI_GetNumDevices(&count), SiSuccess);
    EXPECT_EQ(count, 2u);
}
