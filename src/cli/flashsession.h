#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <optional>
#include <vector>

#include "devicelink.h"
#include "devicestack.h"
#include "flashoptions.h"
#include "flashreport.h"
#include "flashtool.h"
#include "recordfolder.h"
#include "tracefile.h"

// The device a command of zelmark-flash works on: the one --simulate, --port or --device chose,
// its trace, the protocol over it and the information query. Every failure on the way is said in
// the report; a step that fails gives the exit code to end the command with.
namespace zelmark {

// --simulate is decided here alone: the virtual Zelmark (in real time, unless the environment
// puts it on a clock of its own), otherwise the device the program finds.
FlashDevice openChosenDevice(const FlashOptions& options, FlashEnvironment& env);
// Every device --simulate makes, or every attached one, each to be opened on its own.
std::vector<FlashDevice> attachedOrSimulated(const FlashOptions& options, FlashEnvironment& env);
// Where a command's update records go: none when the program keeps none, a folder of their own
// for a virtual device's.
std::optional<RecordFolder> recordFolderFor(const FlashOptions& options,
                                            const FlashEnvironment& env);

class FlashSession {
public:
    FlashSession(const FlashOptions& options, FlashEnvironment& env, FlashReport& report);
    ~FlashSession();

    // Opens the trace, looks at the port, opens the device and the protocol over it: ExitSuccess,
    // or the failure's exit code.
    int open();
    // The information query: ExitSuccess with info() and verdict() set, or the failure's code.
    int query();
    // Why the device did not open, and what to do about it.
    int explainOpenFailure(SiStatus status);
    // Closes the trace at the end of the command: a trace that could not be written in full
    // turns a success into ExitTraceFailed.
    int closeTrace(int code);
    // The exchange's update record (when the environment names a records folder): the
    // transfer's end, and at last everything the user was shown.
    void transferEnded(const TransferResult& result);
    void versionChecked(const VersionCheck& check);
    void finishRecord(const std::string& shown);

    DeviceLink& link() { return *link_; }
    Clock& clock() { return *device_.clock; }
    const std::string& where() const { return device_.where; }
    const DeviceInfo& info() const { return info_; }
    Verdict verdict() const { return verdict_; }

private:
    int openTrace();
    int checkPort();
    int interruptedNothingSent();
    int queryFailed(std::size_t replyBytes);
    void noticeWaiting();

    const FlashOptions& options_;
    FlashEnvironment& env_;
    FlashReport& report_;
    TraceFile trace_;
    bool traceOpen_ = false;
    FlashDevice device_;
    std::unique_ptr<DeviceStack> stack_;
    UpdateRecorder* recorder_ = nullptr;  // the stack's, when it keeps records
    std::unique_ptr<DeviceLink> link_;
    bool querying_ = false;
    bool waitingShown_ = false;
    std::uint64_t queryStartUs_ = 0;
    DeviceInfo info_;
    Verdict verdict_ = Verdict::Ready;
};

// What is wrong with a --port path, said in the report: ExitSuccess when nothing is.
int checkPortPath(const std::string& port, FlashEnvironment& env, FlashReport& report);

// Why a file could not be written, in the tool's language where it knows the words.
std::string fileError(int error, std::uint8_t language);

}  // namespace zelmark
