// The Windows backend against the stand-in USB library (src/standin), loaded from beside this
// program, in real time: the library's nine calls, its status values and handles, the device
// found, queried, updated and pulled, and a library that is missing or incomplete.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "checkeddevice.h"
#include "devicelink.h"
#include "imageheader.h"
#include "siusbxpapi.h"
#include "siusbxplibrary.h"
#include "siusbxpstatus.h"
#include "standinconfig.h"
#include "tempdir.h"

using namespace zelmark;

namespace {

std::wstring widened(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

std::filesystem::path programFolder() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// Each test loads the stand-in afresh (the library is unloaded with its SiUsbXpLibrary) with
// the settings it gives it through the environment; the flash and the log go to a fresh folder.
struct StandInFixture : ::testing::Test {
    TempDir dir;
    std::filesystem::path flashFile = dir.file("flash.bin");
    std::filesystem::path logFile = dir.file("wire.log");
    RealClock clock;

    // A device that programs a block in 0.2 ms, so that an update takes a second or two.
    void useDevice(const std::string& settings) {
        const std::wstring all = widened(settings + ";programmingUs=200;flash=") +
                                 flashFile.wstring() + L";log=" + logFile.wstring();
        SetEnvironmentVariableW(L"ZELMARK_STANDIN", all.c_str());
    }
    void useSettingsFile(const std::filesystem::path& file) {
        SetEnvironmentVariableW(L"ZELMARK_STANDIN_FILE", file.wstring().c_str());
    }
    ~StandInFixture() override {
        SetEnvironmentVariableW(L"ZELMARK_STANDIN", nullptr);
        SetEnvironmentVariableW(L"ZELMARK_STANDIN_FILE", nullptr);
    }

    std::string logText() const { return textOf(logFile); }
    // The log of device K of a bench.
    std::string logText(unsigned device) const {
        return textOf(dir.file("wire-" + std::to_string(device) + ".log"));
    }
    static std::string textOf(const std::filesystem::path& file) {
        const std::vector<std::uint8_t> bytes = TempDir::read(file);
        return std::string(bytes.begin(), bytes.end());
    }
};

}  // namespace

TEST(SiUsbXpStatus, LibraryStatusesMeanWhatTheCallSays) {
    using namespace siusbxp;
    struct Case {
        Call call;
        std::uint32_t library;
        SiStatus ours;
    };
    const Case cases[] = {
        {Call::Close, LibSuccess, SiSuccess},
        {Call::GetNumDevices, LibDeviceIoFailed, SiDeviceNotFound},
        {Call::Open, LibDeviceNotFound, SiDeviceNotFound},
        {Call::Open, LibDeviceIoFailed, SiDeviceBusy},
        {Call::Open, LibInvalidParameter, SiInvalidParameter},
        {Call::GetProductString, LibDeviceNotFound, SiDeviceNotFound},
        {Call::Write, LibDeviceNotFound, SiIoFailed},
        {Call::Write, LibWriteError, SiIoFailed},
        {Call::Write, LibWriteTimedOut, SiWriteTimeout},
        {Call::Read, LibWriteTimedOut, SiIoFailed},
        {Call::Read, LibReadError, SiIoFailed},
        {Call::Read, LibInvalidHandle, SiInvalidHandle},
        {Call::CheckRXQueue, LibRxQueueNotReady, SiIoFailed},
        {Call::SetBaudRate, LibInvalidParameter, SiInvalidParameter},
        {Call::SetTimeouts, 0x42, SiIoFailed},  // a value this program does not know
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toSiStatus(c.call, c.library), c.ours)
            << callName(c.call) << " with library status " << c.library;
    }
}

TEST(StandInSettings, AreReadAndBadOnesAreReported) {
    StandInConfig config;
    applySettings(config,
                  "preset=other-model; cable=out\nunplugAt=40;silentFrom=5;pieces=3;nakRate=0.25;"
                  "flash=C:\\out\\flash.bin;read=strict;shortWrites=3, 7;emptyReads=2;"
                  "library=strict;"
                  "preset=nosuch;nakRate=2;pieces=0;colour=red;read=sometimes;emptyReads=0;"
                  "library=sometimes");
    EXPECT_EQ(config.preset, "other-model");
    EXPECT_FALSE(config.cableIn);
    EXPECT_EQ(config.unplugAt, 40u);
    EXPECT_EQ(config.silentFrom, 5u);
    EXPECT_EQ(config.pieces, 3u);
    EXPECT_DOUBLE_EQ(config.nakRate, 0.25);
    EXPECT_EQ(config.flashPath, "C:\\out\\flash.bin");
    EXPECT_EQ(config.readMode, ReadMode::Strict);
    EXPECT_EQ(config.shortWrites, (std::set<unsigned>{3, 7}));
    EXPECT_EQ(config.emptyReads, (std::set<unsigned>{2}));
    EXPECT_EQ(config.library, LibraryCalls::Strict);
    const std::vector<std::string> problems = {
        "preset=nosuch: no such preset",
        "nakRate=2: a probability from 0 to 1",
        "pieces=0: a count of 1 or more",
        "colour=red: unknown setting",
        "read=sometimes: early or strict",
        "emptyReads=0: read numbers from 1, separated by commas",
        "library=sometimes: concurrent or strict"};
    EXPECT_EQ(config.problems, problems);
}

// A bench: every setting for each device, @K:... for device K alone, each device told apart by
// its serial numbers and its own files.
TEST(StandInSettings, BenchDevicesHaveTheirOwn) {
    StandInConfig bench;
    applySettings(bench,
                  "devices=3;unplugAt=40;flash=C:\\out\\flash.bin;@1:preset=corrupt;"
                  "@1:unplugAt=0;@2:serial=4660;@2:usbSerial=0001;@x:preset=fit");
    EXPECT_EQ(bench.problems, std::vector<std::string>{"@x:preset=fit: @device:key=value"});
    const StandInConfig first = deviceConfig(bench, 0);
    EXPECT_EQ(first.preset, "fit");
    EXPECT_EQ(first.unplugAt, 40u);
    EXPECT_EQ(first.serial, 4660);
    EXPECT_EQ(first.usbSerial, "0001");
    EXPECT_EQ(first.flashPath, "C:\\out\\flash-0.bin");
    const StandInConfig second = deviceConfig(bench, 1);
    EXPECT_EQ(second.preset, "corrupt");
    EXPECT_EQ(second.unplugAt, 0u);
    EXPECT_EQ(second.serial, 4661);
    EXPECT_EQ(second.usbSerial, "0002");
    const StandInConfig third = deviceConfig(bench, 2);
    EXPECT_EQ(third.serial, 4660);
    EXPECT_EQ(third.usbSerial, "0001");
    EXPECT_EQ(third.flashPath, "C:\\out\\flash-2.bin");
}

// The exchange of a device: when (a call and its count, from the load or after another call)
// and for which device (its preset, and its serial numbers and files of its own).
TEST(StandInSettings, ExchangeIsReadAndBadOnesAreReported) {
    struct Case {
        const char* text;
        std::optional<ExchangeMoment> moment;
        const char* problem;  // nullptr: read
    };
    const char* const badMoment =
        "CALL:N or CALL:N,after=CALL:M, a library call and a count of 1 or more";
    const Case cases[] = {
        {"exchangeBefore=SI_Open:2", ExchangeMoment{"SI_Open", 2, "", 0}, nullptr},
        {"exchangeBefore= SI_CheckRXQueue:1 , after=SI_Write:2",
         ExchangeMoment{"SI_CheckRXQueue", 1, "SI_Write", 2}, nullptr},
        {"exchangeBefore=SI_Write:0", std::nullopt, badMoment},
        {"exchangeBefore=SI_Flush:1", std::nullopt, badMoment},
        {"exchangeBefore=SI_Write", std::nullopt, badMoment},
        {"exchangeBefore=SI_Write:1,before=SI_Read:1", std::nullopt, badMoment},
        {"exchangeBefore=SI_Write:1,after=SI_Read:x", std::nullopt, badMoment},
    };
    for (const Case& c : cases) {
        StandInConfig config;
        applySettings(config, c.text);
        EXPECT_EQ(config.exchangeBefore, c.moment) << c.text;
        const std::vector<std::string> problems =
            c.problem ? std::vector<std::string>{std::string(c.text) + ": " + c.problem}
                      : std::vector<std::string>{};
        EXPECT_EQ(config.problems, problems) << c.text;
    }

    StandInConfig lone;
    applySettings(lone,
                  "exchangeBefore=SI_Write:2;flash=C:\\out\\flash.bin;log=C:\\out\\wire.log;"
                  "exchangeWith=other-model;exchangeWith=nosuch;exchangeWith=fit,colour=red");
    EXPECT_EQ(lone.problems,
              (std::vector<std::string>{
                  "exchangeWith=nosuch: PRESET[,serial=N][,usbSerial=TEXT]",
                  "exchangeWith=fit,colour=red: PRESET[,serial=N][,usbSerial=TEXT]"}));
    const StandInConfig b = replacementConfig(lone, 0);
    EXPECT_EQ(b.preset, "other-model");
    EXPECT_EQ(b.serial, 4661);
    EXPECT_EQ(b.usbSerial, "0002");
    EXPECT_EQ(b.flashPath, "C:\\out\\flash-new.bin");
    EXPECT_EQ(b.logPath, "C:\\out\\wire-new.log");
    EXPECT_FALSE(b.exchangeBefore);

    // On a bench: device 0 alone is exchanged, for a fitting one of the serial numbers given.
    StandInConfig bench;
    applySettings(bench,
                  "devices=2;flash=C:\\out\\flash.bin;@0:exchangeBefore=SI_Read:1;"
                  "@0:exchangeWith=fit,serial=4700,usbSerial=0001");
    EXPECT_TRUE(bench.problems.empty());
    EXPECT_TRUE(deviceConfig(bench, 0).exchangeBefore);
    EXPECT_FALSE(deviceConfig(bench, 1).exchangeBefore);
    const StandInConfig benchB = replacementConfig(bench, 0);
    EXPECT_EQ(benchB.preset, "fit");
    EXPECT_EQ(benchB.serial, 4700);
    EXPECT_EQ(benchB.usbSerial, "0001");
    EXPECT_EQ(replacementConfig(bench, 1).usbSerial, "0004");
    EXPECT_EQ(benchB.flashPath, "C:\\out\\flash-0-new.bin");
}

TEST_F(StandInFixture, LibraryBesideTheProgramIsLoadedWithItsNineCalls) {
    useDevice("preset=fit");
    SiUsbXpLibrary library;
    ASSERT_TRUE(library.loaded()) << library.describeLoadProblem();
    EXPECT_EQ(library.loadProblem().kind, LibraryProblem::None);
    EXPECT_EQ(std::filesystem::path(library.libraryPath()).parent_path(), programFolder());

    std::uint32_t count = 0;
    EXPECT_EQ(library.SI_GetNumDevices(&count), SiSuccess);
    EXPECT_EQ(count, 1u);
    char product[SiMaxDeviceStringLength] = {};
    EXPECT_EQ(library.SI_GetProductString(0, product, SiReturnDescription), SiSuccess);
    EXPECT_STREQ(product, "Zelmark");

    // The library's handle lies above 4 GiB; ours is a small number that reaches it.
    SiHandle handle = 0;
    ASSERT_EQ(library.SI_Open(0, &handle), SiSuccess);
    EXPECT_EQ(library.SI_Open(0, &handle), SiDeviceBusy);
    EXPECT_EQ(library.SI_SetBaudRate(handle, 921600), SiSuccess);
    EXPECT_EQ(library.SI_SetBaudRate(handle + 1, 921600), SiInvalidHandle);
    std::uint32_t queued = 99;
    std::uint32_t queueStatus = 99;
    EXPECT_EQ(library.SI_CheckRXQueue(handle, &queued, &queueStatus), SiSuccess);
    EXPECT_EQ(queued, 0u);
    EXPECT_EQ(library.SI_Close(handle), SiSuccess);
    EXPECT_EQ(library.SI_Close(handle), SiInvalidHandle);
}

// The backend's query and update through the library, under each reading of when the library's
// read comes back: early, as soon as anything has arrived, or strict, only when the count asked
// for has arrived or the read time-out has passed. No read may wait for bytes that have not
// arrived, which the stand-in's log counts.
class StandInReadings : public StandInFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void useDevice(const std::string& settings) {
        StandInFixture::useDevice(settings + ";read=" + GetParam());
    }
    void expectNoReadWaited() {
        const std::string log = logText();
        EXPECT_NE(log.find(std::string("reads ") + GetParam()), std::string::npos);
        const std::string waited = "reads have waited ";
        for (std::size_t at = log.find(waited); at != std::string::npos;
             at = log.find(waited, at + 1)) {
            EXPECT_EQ(log.compare(at + waited.size(), 5, "0 us "), 0)
                << log.substr(at, log.find('\n', at) - at);
        }
        EXPECT_EQ(log.find("calls overlap"), std::string::npos) << log.substr(0, 2000);
    }
};

TEST_P(StandInReadings, WholeUpdateLeavesTheImageInTheFlash) {
    struct Case {
        const char* settings;
        unsigned resends;
    };
    const Case cases[] = {
        {"preset=fit;pieces=3", 0},
        // Write 3 is block 2's first copy, read 2 would bring block 2's ACK.
        {"preset=fit;shortWrites=3;emptyReads=2", 1},
        // No call may begin while another runs, and each write takes its time on the USB.
        {"preset=fit;library=strict", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        useDevice(c.settings);
        SiUsbXpLibrary library;
        ASSERT_TRUE(library.loaded()) << library.describeLoadProblem();
        CheckedDevice road(library, clock, embeddedImage());
        MemoryReplyStore store;

        ASSERT_EQ(road.check(store), QueryOutcome::Read);
        EXPECT_EQ(road.deviceInfo().model, 3098);
        EXPECT_EQ(road.verdict(), Verdict::Ready);

        TransferObserver observer;
        const TransferResult result = road.update(observer).transfer;
        ASSERT_EQ(result.outcome, TransferOutcome::Completed);
        EXPECT_EQ(result.progress.frame, TransferFrameCount);
        EXPECT_EQ(result.progress.resends, c.resends);
        // The stand-in wrote its flash when the link closed the device.
        EXPECT_TRUE(flashHoldsImage(TempDir::read(flashFile), embeddedImage()));
        const std::string log = logText();
        EXPECT_NE(log.find("command 23"), std::string::npos) << log.substr(0, 2000);
        EXPECT_NE(log.find("block 91 at 0xF400"), std::string::npos);
        EXPECT_NE(log.find("vector block at 0xFFE0"), std::string::npos);
        expectNoReadWaited();
    }
}

TEST_P(StandInReadings, RefusingDevicesAreReadRight) {
    struct Case {
        const char* settings;
        std::uint16_t model;
        std::uint8_t updaterVersion;
        Verdict verdict;
    };
    const Case cases[] = {
        {"preset=other-model;pieces=3", 3099, 100, Verdict::WrongModel},
        {"preset=old-updater;emptyReads=1", 3098, 99, Verdict::WrongFirmware},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        useDevice(c.settings);
        SiUsbXpLibrary library;
        CheckedDevice road(library, clock, embeddedImage());
        MemoryReplyStore store;
        ASSERT_EQ(road.check(store), QueryOutcome::Read);
        EXPECT_EQ(road.deviceInfo().model, c.model);
        EXPECT_EQ(road.deviceInfo().updaterVersion, c.updaterVersion);
        EXPECT_EQ(road.verdict(), c.verdict);
        expectNoReadWaited();
    }
}

TEST_P(StandInReadings, CablePulledDuringTheTransferEndsAsDeviceGone) {
    useDevice("preset=fit;unplugAt=40");
    SiUsbXpLibrary library;
    CheckedDevice road(library, clock, embeddedImage());
    ASSERT_TRUE(road.read().read());
    TransferObserver observer;
    const TransferResult result = road.update(observer).transfer;
    EXPECT_EQ(result.outcome, TransferOutcome::Failed);
    EXPECT_EQ(result.reason, FailureReason::DeviceGone);
    EXPECT_EQ(result.progress.frame, 40u);
    std::uint32_t count = 1;
    EXPECT_EQ(library.SI_GetNumDevices(&count), SiDeviceNotFound);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(road.deviceAttached());
}

INSTANTIATE_TEST_SUITE_P(Reads, StandInReadings, ::testing::Values("early", "strict"),
                         [](const auto& test) { return std::string(test.param); });

namespace {

// The stand-in's calls straight from its exports, as the vendor's library offers them, with
// nothing of ours between them and the threads that call them.
struct Exports {
    HMODULE module = LoadLibraryW((programFolder() / "SiUSBXp.dll").c_str());
    siusbxp::GetNumDevicesFn getNumDevices = resolved<siusbxp::GetNumDevicesFn>("SI_GetNumDevices");
    siusbxp::GetProductStringFn getProductString =
        resolved<siusbxp::GetProductStringFn>("SI_GetProductString");
    siusbxp::OpenFn open = resolved<siusbxp::OpenFn>("SI_Open");
    siusbxp::SetTimeoutsFn setTimeouts = resolved<siusbxp::SetTimeoutsFn>("SI_SetTimeouts");
    siusbxp::WriteFn write = resolved<siusbxp::WriteFn>("SI_Write");
    siusbxp::CheckRXQueueFn checkRXQueue = resolved<siusbxp::CheckRXQueueFn>("SI_CheckRXQueue");
    siusbxp::ReadFn read = resolved<siusbxp::ReadFn>("SI_Read");

    Exports() = default;
    Exports(const Exports&) = delete;
    Exports& operator=(const Exports&) = delete;
    ~Exports() {
        if (module) {
            FreeLibrary(module);  // writes the logs
        }
    }

    template <typename Function>
    Function resolved(const char* name) const {
        return module ? reinterpret_cast<Function>(
                            reinterpret_cast<void (*)()>(GetProcAddress(module, name)))
                      : nullptr;
    }
};

// The lines of a log that report calls meeting in the library.
std::vector<std::string> overlapsIn(const std::string& log) {
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("calls overlap: ") != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

}  // namespace

// Under library=strict a call that begins while another call of the library is still running
// fails, whatever the two calls and their devices, and every device's log says which met; under
// library=concurrent the same calls are served side by side. A strict read with nothing to read
// runs half a second on device 0 while this thread makes its call on device 1 (or on none) again
// and again, a millisecond apart, until one fails or the read has come back.
TEST_F(StandInFixture, StrictLibraryRefusesACallWhileAnotherRuns) {
    const std::uint8_t noise[8] = {};  // bytes between frames, which the device ignores
    struct Case {
        const char* library;
        const char* call;
        std::function<DWORD(Exports&, HANDLE)> make;
    };
    const Case cases[] = {
        {"strict", "SI_GetNumDevices",
         [](Exports& e, HANDLE) {
             DWORD count = 0;
             return e.getNumDevices(&count);
         }},
        {"strict", "SI_GetProductString",
         [](Exports& e, HANDLE) {
             char text[SiMaxDeviceStringLength] = {};
             return e.getProductString(1, text, SiReturnDescription);
         }},
        {"strict", "SI_SetTimeouts", [](Exports& e, HANDLE) { return e.setTimeouts(500, 500); }},
        {"strict", "SI_Write",
         [&](Exports& e, HANDLE other) {
             DWORD written = 0;
             return e.write(other, const_cast<std::uint8_t*>(noise), sizeof noise, &written,
                            nullptr);
         }},
        {"strict", "SI_CheckRXQueue",
         [](Exports& e, HANDLE other) {
             DWORD queued = 0;
             DWORD state = 0;
             return e.checkRXQueue(other, &queued, &state);
         }},
        {"concurrent", "SI_CheckRXQueue",
         [](Exports& e, HANDLE other) {
             DWORD queued = 0;
             DWORD state = 0;
             return e.checkRXQueue(other, &queued, &state);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + ", " + c.call);
        useDevice(std::string("devices=2;read=strict;library=") + c.library);
        DWORD readStatus = siusbxp::LibSuccess;
        DWORD callStatus = siusbxp::LibSuccess;
        unsigned calls = 0;
        {
            Exports library;
            ASSERT_NE(library.module, nullptr);
            HANDLE reader = nullptr;
            HANDLE other = nullptr;
            ASSERT_EQ(library.open(0, &reader), siusbxp::LibSuccess);
            ASSERT_EQ(library.open(1, &other), siusbxp::LibSuccess);
            ASSERT_EQ(library.setTimeouts(500, 500), siusbxp::LibSuccess);
            std::atomic<bool> reading = false;
            std::atomic<bool> read = false;
            std::thread readsDevice0([&] {
                std::uint8_t one = 0;
                DWORD got = 0;
                reading = true;
                readStatus = library.read(reader, &one, 1, &got, nullptr);
                read = true;
            });
            while (!reading) {
                std::this_thread::yield();
            }
            while (!read && callStatus == siusbxp::LibSuccess) {
                callStatus = c.make(library, other);
                ++calls;
                Sleep(1);
            }
            readsDevice0.join();
        }
        const std::vector<std::string> reported = overlapsIn(logText(0));
        if (std::string(c.library) == "strict") {
            // Whichever began second failed: mostly this thread's call, or the read when this
            // thread's call was running as the read began.
            EXPECT_TRUE(callStatus != siusbxp::LibSuccess || readStatus != siusbxp::LibSuccess);
            ASSERT_FALSE(reported.empty());
            EXPECT_NE(reported.front().find(c.call), std::string::npos) << reported.front();
            EXPECT_NE(reported.front().find("SI_Read"), std::string::npos) << reported.front();
            EXPECT_EQ(overlapsIn(logText(1)), reported);
        } else {
            EXPECT_EQ(callStatus, siusbxp::LibSuccess);
            EXPECT_EQ(readStatus, siusbxp::LibSuccess);
            EXPECT_GT(calls, 10u) << "the calls did not meet the read";
            EXPECT_TRUE(reported.empty()) << reported.front();
        }
    }
}

// SI_SetTimeouts takes no handle: in the library the values set last govern every device. The
// backend keeps each device's own and puts them in force before each write and read on it. Each
// row gives one device long time-outs and then the other device short ones: a strict read with
// nothing to read on the first comes back only after its own read time-out, and each device's log
// shows the time-outs in force at each of its writes.
TEST_F(StandInFixture, EachDeviceWritesAndReadsUnderItsOwnTimeouts) {
    useDevice("devices=2;read=strict;library=strict");
    struct Timeouts {
        std::uint32_t readMs;
        std::uint32_t writeMs;
        std::string logged() const {
            return "time-outs read " + std::to_string(readMs) + " ms, write " +
                   std::to_string(writeMs) + " ms";
        }
    };
    struct Case {
        unsigned patient;  // the device whose read waits
        Timeouts patients;
        Timeouts others;  // set last
    };
    const Case cases[] = {{0, {400, 410}, {20, 30}}, {1, {300, 310}, {40, 50}}};
    std::vector<std::string> expected[2];  // the time-outs each device's writes ran under
    {
        SiUsbXpLibrary library;
        SiHandle handles[2] = {};
        ASSERT_EQ(library.SI_Open(0, &handles[0]), SiSuccess);
        ASSERT_EQ(library.SI_Open(1, &handles[1]), SiSuccess);
        EXPECT_EQ(library.setDeviceTimeouts(handles[1] + 1, 1, 1), SiInvalidHandle);
        const std::uint8_t noise[8] = {};  // bytes between frames, which the device ignores
        for (const Case& c : cases) {
            const unsigned other = 1 - c.patient;
            const Timeouts own[2] = {c.patient == 0 ? c.patients : c.others,
                                     c.patient == 1 ? c.patients : c.others};
            ASSERT_EQ(library.setDeviceTimeouts(handles[c.patient], c.patients.readMs,
                                                c.patients.writeMs),
                      SiSuccess);
            ASSERT_EQ(library.setDeviceTimeouts(handles[other], c.others.readMs, c.others.writeMs),
                      SiSuccess);
            auto write = [&](unsigned device) {
                std::uint32_t written = 0;
                EXPECT_EQ(library.SI_Write(handles[device], noise, sizeof noise, &written),
                          SiSuccess);
                expected[device].push_back(own[device].logged());
            };
            write(other);
            const auto start = std::chrono::steady_clock::now();
            std::uint8_t one = 0;
            std::uint32_t read = 1;
            EXPECT_EQ(library.SI_Read(handles[c.patient], &one, 1, &read), SiSuccess);
            const auto waited = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(read, 0u);
            EXPECT_GE(waited, std::chrono::milliseconds(c.patients.readMs))
                << "device " << c.patient << "'s read came back after "
                << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
            write(c.patient);
            write(other);
        }
    }
    for (unsigned device = 0; device < 2; ++device) {
        SCOPED_TRACE("device " + std::to_string(device));
        const std::string log = logText(device);
        EXPECT_TRUE(overlapsIn(log).empty()) << overlapsIn(log).front();
        std::vector<std::string> ranUnder;
        std::string inForce = "no time-outs";
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            if (const std::size_t at = line.find("stand-in: time-outs "); at != std::string::npos) {
                inForce = line.substr(at + 10);
            } else if (line.find(" -> ") != std::string::npos) {
                ranUnder.push_back(inForce);
            }
        }
        EXPECT_EQ(ranUnder, expected[device]) << log;
    }
}

TEST_F(StandInFixture, SettingsFilePlugsAndPullsTheCableWhileTheProgramRuns) {
    const std::filesystem::path settings = dir.file("standin.txt");
    auto cable = [&](const char* text) {
        std::ofstream(settings) << "preset=fit\n" << text << '\n';
    };
    cable("cable=out");
    useSettingsFile(settings);
    SiUsbXpLibrary library;
    std::uint32_t count = 0;
    EXPECT_EQ(library.SI_GetNumDevices(&count), SiDeviceNotFound);
    cable("cable=in");
    EXPECT_EQ(library.SI_GetNumDevices(&count), SiSuccess);
    EXPECT_EQ(count, 1u);
    SiHandle handle = 0;
    ASSERT_EQ(library.SI_Open(0, &handle), SiSuccess);
    cable("cable=out");
    EXPECT_EQ(library.SI_GetNumDevices(&count), SiDeviceNotFound);
    std::uint32_t written = 0;
    const std::uint8_t command[8] = {0x78, 0x87, 9, 0xF6, 0, 0, 0, 0};
    EXPECT_EQ(library.SI_Write(handle, command, sizeof command, &written), SiIoFailed);
}

// The exchange through the library: just before the call it was set for, the open handle dies
// with its device, and the other device stands at its number on the bus, read and opened as any
// device is; each keeps its own log and flash.
TEST_F(StandInFixture, ExchangedDeviceLeavesItsHandleDeadAndAnotherInItsPlace) {
    useDevice("exchangeBefore=SI_Write:2;exchangeWith=other-model");
    SiUsbXpLibrary library;
    SiHandle handle = 0;
    ASSERT_EQ(library.SI_Open(0, &handle), SiSuccess);
    const std::uint8_t command[8] = {0x78, 0x87, 9, 0xF6, 0, 0, 0, 0};
    std::uint32_t written = 0;
    EXPECT_EQ(library.SI_Write(handle, command, sizeof command, &written), SiSuccess);
    EXPECT_EQ(library.SI_Write(handle, command, sizeof command, &written), SiIoFailed);
    std::uint32_t queued = 0;
    std::uint32_t queueStatus = 0;
    EXPECT_EQ(library.SI_CheckRXQueue(handle, &queued, &queueStatus), SiIoFailed);
    std::uint32_t count = 0;
    EXPECT_EQ(library.SI_GetNumDevices(&count), SiSuccess);
    EXPECT_EQ(count, 1u);
    char serial[SiMaxDeviceStringLength] = {};
    ASSERT_EQ(library.SI_GetProductString(0, serial, SiReturnSerialNumber), SiSuccess);
    EXPECT_STREQ(serial, "0002");
    SiHandle other = 0;
    ASSERT_EQ(library.SI_Open(0, &other), SiSuccess);
    EXPECT_EQ(library.SI_Write(other, command, sizeof command, &written), SiSuccess);
    EXPECT_EQ(library.SI_Close(other), SiSuccess);
    library.SI_Close(handle);

    const std::string a = logText();
    const std::string b = textOf(dir.file("wire-new.log"));
    const std::string moment = "exchanged just before SI_Write (call 2 that concerned device 0)";
    EXPECT_NE(a.find(moment + ": this device is gone from the bus"), std::string::npos) << a;
    EXPECT_NE(b.find(moment + ": this device is plugged in in its place"), std::string::npos) << b;
    EXPECT_NE(b.find("stand-in: other-model"), std::string::npos) << b;
    // The first write reached A alone, the one after the exchange B alone.
    const std::string infoCommand = "-> 8 bytes, command 9";
    EXPECT_EQ(a.find(infoCommand), a.rfind(infoCommand)) << a;
    EXPECT_NE(b.find(infoCommand), std::string::npos) << b;
    EXPECT_TRUE(std::filesystem::exists(dir.file("flash-new.bin")));
}

// After a completed update the device, unplugged and connected again, starts its new program
// and reports its version, as --verify reads it.
TEST_F(StandInFixture, NewVersionIsReportedAfterAnUpdateAndANewConnection) {
    const std::filesystem::path settings = dir.file("standin.txt");
    std::ofstream(settings) << "cable=in\n";
    useDevice("preset=fit");
    useSettingsFile(settings);
    SiUsbXpLibrary library;
    CheckedDevice road(library, clock, embeddedImage());
    MemoryReplyStore store;
    ASSERT_EQ(road.check(store), QueryOutcome::Read);
    EXPECT_EQ(road.deviceInfo().currentVersion, 104);
    TransferObserver observer;
    ASSERT_EQ(road.update(observer).transfer.outcome, TransferOutcome::Completed);
    std::ofstream(settings) << "cable=out\n";
    EXPECT_FALSE(road.deviceAttached());
    std::ofstream(settings) << "cable=in\n";
    ASSERT_TRUE(road.deviceAttached());
    ASSERT_EQ(road.check(store), QueryOutcome::Read);
    EXPECT_EQ(road.deviceInfo().currentVersion, MainVersion(embeddedImage()));
}

TEST(SiUsbXpLibraryMissing, ReportsWhatIsMissingAndFindsNoDevice) {
    TempDir dir;
    const std::filesystem::path junk = dir.file("SiUSBXp.dll");
    std::ofstream(junk) << "not a library";
    struct Case {
        std::wstring file;
        LibraryProblem problem;
        std::string name;
    };
    const Case cases[] = {
        {L"NoSuchUsbLibrary.dll", LibraryProblem::FileMissing, "NoSuchUsbLibrary.dll"},
        {L"SiUSBXpNoRxQueue.dll", LibraryProblem::CallMissing, "SI_CheckRXQueue"},
        {junk.wstring(), LibraryProblem::FileUnusable, junk.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiUsbXpLibrary library(c.file);
        EXPECT_FALSE(library.loaded());
        EXPECT_EQ(library.loadProblem().kind, c.problem);
        EXPECT_EQ(library.loadProblem().name, c.name);
        EXPECT_NE(library.describeLoadProblem().find(c.name), std::string::npos)
            << library.describeLoadProblem();
        EXPECT_TRUE(library.libraryPath().empty());
        std::uint32_t count = 1;
        EXPECT_EQ(library.SI_GetNumDevices(&count), SiDeviceNotFound);
        EXPECT_EQ(count, 0u);
        SiHandle handle = 0;
        EXPECT_EQ(library.SI_Open(0, &handle), SiDeviceNotFound);
    }
}
