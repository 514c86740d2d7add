/*
 * Builds the layers bottom up over the line, with top_ moving up to each new layer. A planted
 * library goes first, and only when a fault lives in it. On top goes either a bare trace, for a
 * window without the device choice, or the programs' DeviceStack.
 */
#include "windowstack.h"

namespace zelmark::campaign {

WindowStack::WindowStack(UsbXpress& line, Clock& clock, std::ostream* trace,
                         const PlantedFaults& planted)
    : top_(&line) {
    if (planted.inLibrary()) {
        library_ = std::make_unique<PlantedLibrary>(*top_, clock, planted);
        top_ = library_.get();
    }
    // Here the window core reaches the library or the line directly. It is traced only when a
    // trace stream is given.
    if (planted.withoutDeviceChoice) {
        if (trace) {
            bareTrace_ = std::make_unique<TracingUsb>(*top_, clock, *trace);
            top_ = bareTrace_.get();
        }
        return;
    }
    // As the window programs build it, but for the records: thousands of runs keep none.
    programs_ = std::make_unique<DeviceStack>(*top_, clock,
                                              DeviceStack::Layers{.chosen = std::nullopt,
                                                                  .trace = trace,
                                                                  .records = std::nullopt,
                                                                  .program = "zelmark-updater"});
    top_ = &programs_->usb();
}

}  // namespace zelmark::campaign
