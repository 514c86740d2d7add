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
//   win_window_bench_*   the service bench window, zelmark-updater.exe --bench, driven through its
//                        messages on the same benches of 4 and of 1 (strict reads, library=strict,
//                        the device's default timing): from the press of its update button,
//                        through the confirmation it asks, to its summary "4 of 4 updated." (and
//                        "1 of 1 updated."), the best of three each. _ratio_4 is the round of four
//                        against one device's whole `zelmark-flash.exe update --yes` above, and
//                        _ratio_4_to_1 against the window's round of one. _4_cpu_share_per_device
//                        is the program's CPU time during the round of four (GetProcessTimes, user
//                        and kernel) over the round's time and the devices; the wine server's
//                        time is not in it. Every device's flash must hold the image afterwards,
//                        or the run fails
// Prints "name value" lines.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "benchcontrolids.h"
#include "benchwindowdriver.h"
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
            road.check(reply) == QueryOutcome::Read && road.verdict() == Verdict::Ready;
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

// The user and kernel time the process has had so far.
double processCpuS(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        std::fprintf(stderr, "zelmark-win-bench: GetProcessTimes failed (%lu)\n", GetLastError());
        std::exit(1);
    }
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;  // 100 ns ticks
}

[[noreturn]] void windowRoundFailed(BenchWindowDriver& bench, unsigned devices, const char* what) {
    std::string rows;
    for (const auto& row : bench.rows()) {
        rows += std::string("\n  ") + (row.ticked ? "[x]" : "[ ]");
        for (std::size_t i = 1; i < row.cells.size(); ++i) {
            rows += " | " + narrow(row.cells[i]);
        }
    }
    std::fprintf(stderr,
                 "zelmark-win-bench: the bench window's round on %u: %s\n  %s; rows:%s\n  "
                 "update: %s\n  why not: %s\n  summary: %s\n",
                 devices, what, bench.process().state().c_str(), rows.c_str(),
                 narrow(bench.text(win32::bench::UpdateId)).c_str(),
                 narrow(bench.text(win32::bench::WhyNotId)).c_str(),
                 narrow(bench.text(win32::bench::SummaryId)).c_str());
    TerminateProcess(bench.process().processHandle(), 1);
    std::exit(1);
}

// Polls every pause until the condition holds; false when it did not before the deadline.
template <typename Condition>
bool pollUntil(Condition condition, std::chrono::milliseconds pause,
               std::chrono::steady_clock::duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
    }
    return true;
}

struct WindowRound {
    double wallS = 1e9;
    double cpuS = 0;
};

// One round of the bench window on `devices` Zelmarks behind the stand-in (strict reads,
// library=strict, the default timing): from the press of the update button to the summary.
WindowRound windowRound(const std::filesystem::path& program, unsigned devices) {
    using namespace win32::bench;
    TempDir dir;
    const std::filesystem::path flash = dir.file("flash.bin");
    const std::wstring settings = L"preset=fit;read=strict;library=strict;devices=" +
                                  std::to_wstring(devices) + L";flash=" + flash.wstring();
    SetEnvironmentVariableW(L"ZELMARK_STANDIN", settings.c_str());
    BenchWindowDriver bench(
        std::make_unique<UpdaterProcess>(program, dir.path(), L"--bench", WindowClassName));
    SetEnvironmentVariableW(L"ZELMARK_STANDIN", nullptr);
    if (!bench.window()) {
        windowRoundFailed(bench, devices, "the window did not show");
    }
    // Every device read and ticked, and the update button on.
    if (!pollUntil(
            [&] {
                const auto rows = bench.rows();
                return rows.size() == devices &&
                       std::all_of(rows.begin(), rows.end(),
                                   [](const auto& row) {
                                       return row.ticked && row.status() != L"reading...";
                                   }) &&
                       bench.enabled(UpdateId);
            },
            20ms, 60s)) {
        windowRoundFailed(bench, devices, "the devices were not read and ticked");
    }

    WindowRound round;
    const double cpuAtPress = processCpuS(bench.process().processHandle());
    const auto start = std::chrono::steady_clock::now();
    bench.click(UpdateId);
    // The confirmation is looked for every millisecond: the round waits for its answer. The
    // summary every 10 ms: each look is a message the window answers, at its CPU's cost.
    HWND dialog = nullptr;
    if (!pollUntil([&] { return (dialog = bench.question()) != nullptr; }, 1ms, 20s)) {
        windowRoundFailed(bench, devices, "no confirmation was asked");
    }
    if (!bench.answer(dialog, L"Send")) {
        windowRoundFailed(bench, devices, "the confirmation has no Send button");
    }
    if (!pollUntil([&] { return !bench.text(SummaryId).empty(); }, 10ms, 600s)) {
        windowRoundFailed(bench, devices, "no summary");
    }
    round.wallS = secondsSince(start);
    round.cpuS = processCpuS(bench.process().processHandle()) - cpuAtPress;
    const std::wstring all =
        std::to_wstring(devices) + L" of " + std::to_wstring(devices) + L" updated.";
    if (bench.text(SummaryId) != all) {
        windowRoundFailed(bench, devices, "not every device was updated");
    }

    // The stand-in writes each device's flash when it is closed and when the program ends.
    bench.process().close();
    if (bench.process().waitForExit() != std::optional<DWORD>(0)) {
        windowRoundFailed(bench, devices, "the program did not end well");
    }
    for (unsigned device = 0; device < devices; ++device) {
        const std::filesystem::path file =
            devices == 1 ? flash : dir.file("flash-" + std::to_string(device) + ".bin");
        if (!flashHoldsImage(TempDir::read(file), embeddedImage())) {
            std::fprintf(stderr,
                         "zelmark-win-bench: after the bench window's round on %u, device %u's "
                         "flash does not hold the image\n",
                         devices, device);
            std::exit(1);
        }
    }
    return round;
}

// The best of three rounds.
WindowRound bestWindowRound(const std::filesystem::path& program, unsigned devices) {
    WindowRound best;
    for (int i = 0; i < 3; ++i) {
        const WindowRound round = windowRound(program, devices);
        if (round.wallS < best.wallS) {
            best = round;
        }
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
    const double flashUpdateS = flashUpdateWallS(folder);
    std::printf("win_flash_update_ratio %.4f\n", flashUpdateS / limitS);
    const double oneS = benchWallS(folder, 1);
    const double fourS = benchWallS(folder, 4);
    std::printf("win_bench_1_wall_s %.3f\n", oneS);
    std::printf("win_bench_4_wall_s %.3f\n", fourS);
    std::printf("win_bench_ratio_4 %.4f\n", fourS / oneS);

    const WindowRound windowOne = bestWindowRound(folder / "zelmark-updater.exe", 1);
    const WindowRound windowFour = bestWindowRound(folder / "zelmark-updater.exe", 4);
    std::printf("win_window_bench_1_s %.3f\n", windowOne.wallS);
    std::printf("win_window_bench_4_s %.3f\n", windowFour.wallS);
    std::printf("win_window_bench_ratio_4 %.4f\n", windowFour.wallS / flashUpdateS);
    std::printf("win_window_bench_ratio_4_to_1 %.4f\n", windowFour.wallS / windowOne.wallS);
    std::printf("win_window_bench_4_cpu_share_per_device %.4f\n",
                windowFour.cpuS / windowFour.wallS / 4.0);
    return 0;
}
