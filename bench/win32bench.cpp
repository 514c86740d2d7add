// zelmark-win-bench: the Windows program's figures, run under wine beside the stand-in USB
// library (the build's program folder), in real time with the device's default timing.
//   win_window_shown_ms  from starting zelmark-updater.exe to its window showing the intro, the
//                        best of five
//   win_update_*         an information query and the whole update through SiUSBXp.dll (the
//                        stand-in) against the device's limit for the same work, as on Linux:
//                        every byte's wire time both ways, the device's own time before its
//                        answers, and the protocol's fixed waits
//   win_flash_update_ratio  the same work as a whole `zelmark-flash.exe update --yes` with strict
//                        reads, from its start to its end, against the same limit; once with reads
//                        that come back as soon as anything has arrived (early), once with reads
//                        that wait for every byte asked for (strict)
//   win_query_s_strict   the information query alone with strict reads, from opening the
//                        device to the verdict
//   win_bench_ratio_4    `zelmark-flash.exe update --all --yes` on a bench of 4 Zelmarks behind
//                        the stand-in (devices=4, strict reads, library=strict: no two calls at
//                        once, each write taking its time on the USB) against the same on a bench
//                        of one (devices=1 --expect 1); the best of three each
// Prints "name value" lines.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "checkeddevice.h"
#include "flashprocess.h"
#include "forwardingusb.h"
#include "imageheader.h"
#include "protocol.h"
#include "siusbxplibrary.h"
#include "tempdir.h"
#include "updaterprocess.h"
#include "virtualzelmark.h"
#include "widetext.h"
#include "zelmarkemulator.h"

using namespace zelmark;
using namespace std::chrono_literals;

namespace {

std::filesystem::path programFolder() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// Counts the bytes that cross the wire, at the program's side of the library.
class CountingUsb final : public ForwardingUsb {
public:
    explicit CountingUsb(UsbXpress& inner) : ForwardingUsb(inner) {}
    std::uint64_t bytes = 0;

    SiStatus SI_Write(SiHandle h, const void* b, std::uint32_t n, std::uint32_t* done) override {
        const SiStatus status = inner().SI_Write(h, b, n, done);
        bytes += *done;
        return status;
    }
    SiStatus SI_Read(SiHandle h, void* b, std::uint32_t n, std::uint32_t* done) override {
        const SiStatus status = inner().SI_Read(h, b, n, done);
        bytes += *done;
        return status;
    }
};

// The device's own time before its answers for the query and the update, and its refusals:
// the same work on the same emulator with the same timing, on the virtual clock.
EmulatorStats deviceWork() {
    VirtualClock clock;
    VirtualZelmark device(clock);
    CheckedDevice road(device, clock, embeddedImage());
    MemoryReplyStore reply;
    TransferObserver observer;
    if (road.check(reply) != QueryOutcome::Read ||
        road.update(observer).transfer.outcome != TransferOutcome::Completed) {
        std::fprintf(stderr, "zelmark-win-bench: the virtual update failed\n");
        std::exit(1);
    }
    return device.device().stats();
}

double windowShownMs(const std::filesystem::path& program) {
    TempDir dir;
    const std::wstring cable = dir.file("cable.txt").wstring();
    std::FILE* file = _wfopen(cable.c_str(), L"w");
    std::fputs("cable=out\n", file);
    std::fclose(file);
    SetEnvironmentVariableW(L"ZELMARK_STANDIN_FILE", cable.c_str());
    const std::wstring intro = catalogue(TxtIntro);
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        UpdaterProcess updater(program, dir.path());
        // Checked every millisecond: the usual 20 ms polling would round the figure up.
        const auto deadline = start + 30s;
        while (!updater.window(0ms) || updater.text(Control::Comment) != intro) {
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "zelmark-win-bench: the window did not show\n");
                std::exit(1);
            }
            std::this_thread::sleep_for(1ms);
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        best = std::min(best, ms);
        updater.close();
        updater.waitForExit();
    }
    SetEnvironmentVariableW(L"ZELMARK_STANDIN_FILE", nullptr);
    return best;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct LibraryRun {
    double queryS = 0;
    double updateS = 0;  // the query and the transfer
    std::uint64_t bytes = 0;
};

// The query and the whole update through the stand-in library with the given read mode.
LibraryRun updateThroughLibrary(const std::filesystem::path& folder, const char* readMode) {
    TempDir dir;
    const std::filesystem::path flash = dir.file("flash.bin");
    const std::wstring settings = L"preset=fit;read=" +
                                  std::wstring(readMode, readMode + std::strlen(readMode)) +
                                  L";flash=" + flash.wstring();
    SetEnvironmentVariableW(L"ZELMARK_STANDIN", settings.c_str());
    LibraryRun run;
    {
        SiUsbXpLibrary library((folder / "SiUSBXp.dll").wstring());
        if (!library.loaded()) {
            std::fprintf(stderr, "zelmark-win-bench: %s\n", library.describeLoadProblem().c_str());
            std::exit(1);
        }
        CountingUsb usb(library);
        RealClock clock;
        CheckedDevice road(usb, clock, embeddedImage());
        MemoryReplyStore reply;
        TransferObserver observer;
        const auto start = std::chrono::steady_clock::now();
        const bool read =
            road.check(reply) == QueryOutcome::Read && road.link().verdict() == Verdict::Ready;
        run.queryS = secondsSince(start);
        if (!read || road.update(observer).transfer.outcome != TransferOutcome::Completed) {
            std::fprintf(stderr, "zelmark-win-bench: the update through the library failed\n");
            std::exit(1);
        }
        run.updateS = secondsSince(start);
        run.bytes = usb.bytes;
    }  // the library unloads and writes the flash
    SetEnvironmentVariableW(L"ZELMARK_STANDIN", nullptr);
    if (!flashHoldsImage(TempDir::read(flash), embeddedImage())) {
        std::fprintf(stderr, "zelmark-win-bench: the emulated flash does not hold the image\n");
        std::exit(1);
    }
    return run;
}

// A whole `zelmark-flash.exe update --yes` through the stand-in library with strict reads, as a
// service bench runs it: from starting the program to its end.
double flashUpdateWallS(const std::filesystem::path& folder) {
    TempDir dir;
    const std::filesystem::path flash = dir.file("flash.bin");
    flashprocess::Launch launch{{"update", "--yes"}};
    launch.environment["ZELMARK_STANDIN"] =
        "preset=fit;read=strict;flash=" + toUtf8(flash.wstring());
    const auto start = std::chrono::steady_clock::now();
    const flashprocess::Outcome run =
        flashprocess::run(toUtf8((folder / "zelmark-flash.exe").wstring()), launch);
    const double wallS = secondsSince(start);
    if (run.code != 0 || !flashHoldsImage(TempDir::read(flash), embeddedImage())) {
        std::fprintf(stderr, "zelmark-win-bench: zelmark-flash.exe update failed (%d)\n%s",
                     run.code, run.err.c_str());
        std::exit(1);
    }
    return wallS;
}

// `zelmark-flash.exe update --all --yes` on a bench of `devices` Zelmarks behind the stand-in,
// which serves one call at a time as the vendor's library is only known to, from its start to its
// end; the best of three.
double benchWallS(const std::filesystem::path& folder, unsigned devices) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        TempDir dir;
        const std::filesystem::path flash = dir.file("flash.bin");
        flashprocess::Launch launch{
            {"update", "--all", "--yes", "--expect", std::to_string(devices)}};
        launch.environment["ZELMARK_STANDIN"] =
            "preset=fit;read=strict;library=strict;devices=" + std::to_string(devices) +
            ";flash=" + toUtf8(flash.wstring());
        const auto start = std::chrono::steady_clock::now();
        const flashprocess::Outcome run =
            flashprocess::run(toUtf8((folder / "zelmark-flash.exe").wstring()), launch);
        const double wallS = secondsSince(start);
        if (run.code != 0) {
            std::fprintf(stderr, "zelmark-win-bench: the bench of %u failed (%d)\n%s", devices,
                         run.code, run.err.c_str());
            std::exit(1);
        }
        best = std::min(best, wallS);
    }
    return best;
}

}  // namespace

int main() {
    const std::filesystem::path folder = programFolder();
    const double shownMs = windowShownMs(folder / "zelmark-updater.exe");
    const LibraryRun early = updateThroughLibrary(folder, "early");
    const LibraryRun strict = updateThroughLibrary(folder, "strict");

    const EmulatorStats work = deviceWork();
    const double wireS =
        static_cast<double>(early.bytes) * static_cast<double>(VirtualZelmark::ByteTimeNs) / 1e9;
    const double fixedS = (5.0 * protocol::SettlePauseMs + protocol::RecordQuietGapMs +
                           work.naks * protocol::NakPauseMs) /
                          1000.0;
    const double limitS = wireS + static_cast<double>(work.busyUs) / 1e6 + fixedS;
    std::printf("win_window_shown_ms %.0f\n", shownMs);
    std::printf("win_limit_s %.3f\n", limitS);
    std::printf("win_update_wall_s_early %.3f\n", early.updateS);
    std::printf("win_update_ratio_early %.4f\n", early.updateS / limitS);
    std::printf("win_update_wall_s_strict %.3f\n", strict.updateS);
    std::printf("win_update_ratio_strict %.4f\n", strict.updateS / limitS);
    std::printf("win_query_s_strict %.3f\n", strict.queryS);
    std::printf("win_flash_update_ratio %.4f\n", flashUpdateWallS(folder) / limitS);
    const double oneS = benchWallS(folder, 1);
    const double fourS = benchWallS(folder, 4);
    std::printf("win_bench_1_wall_s %.3f\n", oneS);
    std::printf("win_bench_4_wall_s %.3f\n", fourS);
    std::printf("win_bench_ratio_4 %.4f\n", fourS / oneS);
    return 0;
}
