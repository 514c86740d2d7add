/*
 * Decodes the 16-byte information record into DeviceInfo and judges it against the image's header
 * fields.
 */
#include "deviceinfo.h"

#include "imageheader.h"

namespace zelmark {

DeviceInfo parseInfoRecord(const std::uint8_t* record) {
    DeviceInfo info;
    // For example, bytes 0x12 0x34 give the model 0x1234, while the same bytes as a serial give
    // 0x3412.
    info.model = static_cast<std::uint16_t>(record[0] * 256 + record[1]);
    info.serial = static_cast<std::uint16_t>(record[2] + record[3] * 256);
    info.currentVersion = static_cast<std::uint16_t>(record[7] + record[8] * 256);
    info.submodel = record[11];
    info.updaterVersion = record[12];
    return info;
}

Verdict judge(const DeviceInfo& info, ImageBytes image) {
    if (info.model != ModelCode(image)) {
        return Verdict::WrongModel;
    }
    // An updater newer than the image requires passes this test.
    if (MinUpdaterVersion(image) > info.updaterVersion) {
        return Verdict::WrongFirmware;
    }
    if (Submodel(image) != info.submodel) {
        return Verdict::WrongSubmodel;
    }
    return Verdict::Ready;
}

}  // namespace zelmark
