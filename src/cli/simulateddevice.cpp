#include "simulateddevice.h"

#include "flashtexts.h"
#include "virtualzelmark.h"
#include "zelmarkpresets.h"

namespace zelmark {

namespace {

std::string virtualName(const FlashOptions& options) {
    return flashtext::say(flashtext::VirtualDevice, options.language).arg(options.preset);
}

}  // namespace

FlashDevice simulatedDevice(const FlashOptions& options, Clock& clock) {
    auto simulated = std::make_shared<VirtualZelmark>(clock);
    simulated->device().identity = *presetIdentity(options.preset);
    FlashDevice device;
    device.usb = std::move(simulated);
    device.clock = &clock;
    device.where = virtualName(options);
    return device;
}

AttachedDevice simulatedListing(const FlashOptions& options) {
    return {0, virtualName(options), {}};
}

}  // namespace zelmark
