#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "checkeddevice.h"
#include "devicelink.h"
#include "devicereading.h"
#include "recordfolder.h"
#include "recordingusb.h"
#include "updaterecord.h"
#include "versioncheck.h"

// Keeps the record of one exchange at a time. The program talks to the device through usb(), which
// keeps the wire trace in memory; told when an exchange starts, what the device answered and how
// it ended, the recorder writes the record once the exchange is over and the user has been told
// its outcome. Writing never throws, and nothing is written while the device is talking.
namespace zelmark {

enum class Exchange { InformationQuery, Update };

class UpdateRecorder {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    // program: the program's name, as "zelmark-updater"; the version is added.
    UpdateRecorder(UsbXpress& device, Clock& clock, RecordFolder folder, std::string program,
                   WallClock now = std::chrono::system_clock::now);
    UpdateRecorder(const UpdateRecorder&) = delete;
    UpdateRecorder& operator=(const UpdateRecorder&) = delete;

    // The device, recorded: what the program gives its DeviceLink.
    UsbXpress& usb() { return usb_; }

    void started(Exchange exchange, std::string device = {});
    void queryEnded(QueryOutcome outcome, SiStatus openStatus);
    void deviceAnswered(const DeviceInfo& info, Verdict verdict, std::string usbSerial = {});
    // An information query as readDevice tells it: the answer, or why there is none.
    void readingEnded(const DeviceReading& reading);
    // A reply that holds no whole information record, or another error that ended the exchange.
    void failed(const std::string& what);
    void transferEnded(const TransferResult& result);
    // The update as CheckedDevice::update ended it: the transfer, or why nothing was sent and,
    // then, both the device checked and the one that answered in its place.
    void updateEnded(const UpdateResult& update);
    // After a completed transfer: whether the device, connected again, reports the new version.
    void versionChecked(const VersionCheck& check);
    // The exchange is over and the user has been told: the record is written (or, where it
    // cannot be, dropped). Nothing happens when no exchange was started.
    void finish(const std::string& shown);
    // The exchange leaves no record: the device went away before it could be read, so there is
    // nothing of it to keep.
    void discard();
    // The program must end at once (a second Ctrl-C, the session ending) while the exchange may
    // still run on another thread: its record is written as it stands, the outcome ending with
    // why, and the exchange's own end writes nothing more. Whether a record was written.
    bool finishNow(const std::string& why, const std::string& shown);
    // Whether an exchange is being recorded and its record not yet written.
    bool recording() const;

    const RecordFolder& folder() const { return folder_; }
    // The file of the last record written, if it could be written.
    const std::optional<std::filesystem::path>& lastSaved() const { return lastSaved_; }

private:
    // The exchange's thread tells the recorder what happens; another thread may end the record
    // at once (finishNow). Each call holds the lock for its own short work alone.
    mutable std::recursive_mutex mutex_;
    RecordingUsb usb_;
    RecordFolder folder_;
    std::string program_;
    std::string system_;
    WallClock now_;
    std::optional<UpdateRecord> record_;
    // The device's answer to the last query: the update record repeats what armed it.
    std::optional<DeviceInfo> lastInfo_;
    std::optional<Verdict> lastVerdict_;
    std::string lastUsbSerial_;
    std::optional<std::filesystem::path> lastSaved_;
};

}  // namespace zelmark
