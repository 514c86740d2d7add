#include "simulateddevice.h"

#include "flashtexts.h"
#include "virtualzelmark.h"
#include "zelmarkpresets.h"

namespace zelmark {

FlashDevice simulatedDevice(const FlashOptions& options, Clock& clock) {
    auto simulated = std::make_shared<VirtualZelmark>(clock);
    simulated->device().identity = *presetIdentity(options.preset);
    FlashDevice device;
    device.usb = std::move(simulated);
    device.clock = &clock;
    device.where = flashtext::say(flashtext::VirtualDevice, options.language).arg(options.preset);
    return device;
}

}  // namespace zelmark
