#include "devicestack.h"

namespace zelmark {

// Builds the layers bottom up, each wrapping the current top_ and then becoming it, so the
// recorder wraps the trace when both are asked for and usb() returns the outermost layer.
DeviceStack::DeviceStack(UsbXpress& backend, Clock& clock, Layers layers)
    : choice_(backend, std::move(layers.chosen)), top_(&choice_) {
    if (layers.trace) {
        trace_ = std::make_unique<TracingUsb>(*top_, clock, *layers.trace);
        top_ = trace_.get();
    }
    if (layers.records) {
        recorder_ = std::make_unique<UpdateRecorder>(*top_, clock, std::move(*layers.records),
                                                     std::move(layers.program));
        top_ = &recorder_->usb();
    }
}

}  // namespace zelmark
