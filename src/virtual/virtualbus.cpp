/*
 * Joins several devices behind one UsbXpress, each in a slot holding the device and the layer its
 * calls go through. Calls by device number go through plugged(), which asks each slot in turn,
 * under its lock, whether its cable is in and counts only those. Calls by handle go through
 * onHandle(), which looks the bus handle up under handlesMutex_, drops that lock, then calls the
 * device's own handle under the slot's lock. The two kinds of lock are never held together, so one
 * device waiting for bytes keeps no other handle's calls from running, though a call that visits
 * every slot waits for it.
 */
#include "virtualbus.h"

#include <cstdio>

namespace zelmark {

namespace {

constexpr std::uint16_t FirstSerialNumber = 4660;

}  // namespace

VirtualZelmark& VirtualBus::add(Clock& clock) {
    // An added device is owned by its slot and reached directly; attach() leaves ownership with
    // the caller.
    auto slot = std::make_unique<Slot>();
    slot->owned = std::make_unique<VirtualZelmark>(clock);
    slot->device = slot->owned.get();
    slot->access = slot->owned.get();
    // number is the count added before: the third device gets USB serial "0003" and serial number
    // 4662.
    const auto number = static_cast<unsigned>(slots_.size());
    char usbSerial[16];
    std::snprintf(usbSerial, sizeof usbSerial, "%04u", number + 1);
    slot->device->usbSerialNumber = usbSerial;
    slot->device->device().identity.serial = static_cast<std::uint16_t>(FirstSerialNumber + number);
    // Slots sit behind unique_ptr so the addresses kept in handles_ stay valid when the vector
    // grows.
    slots_.push_back(std::move(slot));
    return *slots_.back()->device;
}

void VirtualBus::attach(VirtualZelmark& device, UsbXpress& access) {
    auto slot = std::make_unique<Slot>();
    slot->device = &device;
    slot->access = &access;
    slots_.push_back(std::move(slot));
}

void VirtualBus::act(std::size_t index, const std::function<void(VirtualZelmark&)>& action) {
    Slot& slot = *slots_.at(index);
    const std::lock_guard lock(slot.mutex);
    action(*slot.device);
}

std::optional<std::size_t> VirtualBus::deviceOf(SiHandle handle) {
    const std::lock_guard lock(handlesMutex_);
    const auto found = handles_.find(handle);
    if (found == handles_.end()) {
        return std::nullopt;
    }
    // The table keeps slot addresses, so the index as added is found by searching for the address.
    for (std::size_t index = 0; index < slots_.size(); ++index) {
        if (slots_[index].get() == found->second.slot) {
            return index;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> VirtualBus::deviceAt(std::uint32_t deviceNum) {
    const Slot* slot = plugged(deviceNum);
    // A null slot means nothing is plugged at deviceNum, and the loop does not run.
    for (std::size_t index = 0; slot && index < slots_.size(); ++index) {
        if (slots_[index].get() == slot) {
            return index;
        }
    }
    return std::nullopt;
}

// Counts only slots whose layer reports a device, in the order they were added: with slot 1's
// cable out, bus number 1 is slot 2. For a VirtualZelmark, asking the count also applies a pull
// that has fallen due.
VirtualBus::Slot* VirtualBus::plugged(std::uint32_t deviceNum) {
    std::uint32_t number = 0;
    for (const auto& slot : slots_) {
        const std::lock_guard lock(slot->mutex);
        std::uint32_t count = 0;
        slot->access->SI_GetNumDevices(&count);
        if (count == 0) {
            continue;
        }
        // Compares before counting up, so the first plugged slot is number 0.
        if (number++ == deviceNum) {
            return slot.get();
        }
    }
    return nullptr;
}

SiStatus VirtualBus::SI_GetNumDevices(std::uint32_t* numDevices) {
    std::uint32_t attached = 0;
    for (const auto& slot : slots_) {
        const std::lock_guard lock(slot->mutex);
        std::uint32_t count = 0;
        slot->access->SI_GetNumDevices(&count);
        attached += count;
    }
    if (numDevices) {
        *numDevices = attached;
    }
    return attached > 0 ? SiSuccess : SiDeviceNotFound;
}

SiStatus VirtualBus::SI_GetProductString(std::uint32_t deviceNum, char* buffer,
                                         std::uint32_t options) {
    Slot* slot = plugged(deviceNum);
    if (!slot) {
        return SiDeviceNotFound;
    }
    const std::lock_guard lock(slot->mutex);
    // A slot's layer sees a single device, so it is always addressed as 0.
    return slot->access->SI_GetProductString(0, buffer, options);
}

SiStatus VirtualBus::SI_Open(std::uint32_t deviceNum, SiHandle* handle) {
    Slot* slot = plugged(deviceNum);
    if (!slot) {
        return SiDeviceNotFound;
    }
    // The device's own handle; each device hands out 1 first, so the caller gets a bus handle
    // instead, which keeps two devices' handles apart.
    SiHandle inner = 0;
    {
        const std::lock_guard lock(slot->mutex);
        if (const SiStatus status = slot->access->SI_Open(0, &inner); status != SiSuccess) {
            return status;
        }
    }
    // The slot lock was released before the table lock is taken, keeping the locks apart.
    const std::lock_guard lock(handlesMutex_);
    const SiHandle ours = nextHandle_++;
    handles_[ours] = {slot, inner};
    *handle = ours;
    return SiSuccess;
}

SiStatus VirtualBus::onHandle(SiHandle handle,
                              const std::function<SiStatus(UsbXpress&, SiHandle)>& call) {
    // Copied out under the table lock so that lock is not held while the device call runs, which
    // may sleep.
    Opened opened{};
    {
        const std::lock_guard lock(handlesMutex_);
        const auto found = handles_.find(handle);
        if (found == handles_.end()) {
            return SiInvalidHandle;
        }
        opened = found->second;
    }
    const std::lock_guard lock(opened.slot->mutex);
    return call(*opened.slot->access, opened.inner);
}

SiStatus VirtualBus::SI_Close(SiHandle handle) {
    const SiStatus status =
        onHandle(handle, [](UsbXpress& device, SiHandle inner) { return device.SI_Close(inner); });
    // The entry is dropped for any answer but SiInvalidHandle, which also comes back when the
    // device does not know its inner handle; the entry then stays.
    if (status != SiInvalidHandle) {
        const std::lock_guard lock(handlesMutex_);
        handles_.erase(handle);
    }
    return status;
}

SiStatus VirtualBus::SI_SetBaudRate(SiHandle handle, std::uint32_t baudRate) {
    return onHandle(handle, [&](UsbXpress& device, SiHandle inner) {
        return device.SI_SetBaudRate(inner, baudRate);
    });
}

// Every slot gets the values, plugged or not, and the bus reports success whatever they answer.
SiStatus VirtualBus::SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
    for (const auto& slot : slots_) {
        const std::lock_guard lock(slot->mutex);
        slot->access->SI_SetTimeouts(readTimeoutMs, writeTimeoutMs);
    }
    return SiSuccess;
}

SiStatus VirtualBus::SI_Write(SiHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                              std::uint32_t* bytesWritten) {
    *bytesWritten = 0;
    // The count was zeroed first so that an unknown handle still leaves it defined; reads and
    // queue checks below do the same.
    return onHandle(handle, [&](UsbXpress& device, SiHandle inner) {
        return device.SI_Write(inner, buffer, bytesToWrite, bytesWritten);
    });
}

SiStatus VirtualBus::SI_CheckRXQueue(SiHandle handle, std::uint32_t* numBytesInQueue,
                                     std::uint32_t* queueStatus) {
    *numBytesInQueue = 0;
    *queueStatus = 0;
    return onHandle(handle, [&](UsbXpress& device, SiHandle inner) {
        return device.SI_CheckRXQueue(inner, numBytesInQueue, queueStatus);
    });
}

SiStatus VirtualBus::SI_Read(SiHandle handle, void* buffer, std::uint32_t bytesToRead,
                             std::uint32_t* bytesReturned) {
    *bytesReturned = 0;
    return onHandle(handle, [&](UsbXpress& device, SiHandle inner) {
        return device.SI_Read(inner, buffer, bytesToRead, bytesReturned);
    });
}

SiStatus VirtualBus::waitForReceive(SiHandle handle, std::uint32_t timeoutMs) {
    // Runs under the slot's lock, so that device's lock is held for the whole wait.
    return onHandle(handle, [&](UsbXpress& device, SiHandle inner) {
        return device.waitForReceive(inner, timeoutMs);
    });
}

}  // namespace zelmark
