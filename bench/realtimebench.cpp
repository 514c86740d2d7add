// zelmark-realtime-bench: zelmark-flash against the virtual Zelmark behind a pseudo-terminal, in
// real time with the device's default timing; a service bench of 1, 4, 8 and 20 of them at once;
// the window's time from start to shown; and the service bench window's round on four of them.
//   zelmark-realtime-bench FLASH-PROGRAM WINDOW-STARTUP-PROGRAM [WINDOW-BENCH-PROGRAM]
// Or the tool built for another machine, run under an emulator (qemu-aarch64) while the devices
// stay native: its update against this machine's own tool's, and its bench of four against its
// own update, each within 1.10 times (the exit code says whether they are).
//   zelmark-realtime-bench --emulated EMULATOR FLASH-PROGRAM NATIVE-FLASH-PROGRAM
// Prints "name value" lines: the update's wall seconds, the device's limit for the same work,
// their ratio, the flasher's CPU seconds and their share of the wall time; each bench's wall
// seconds, its time against one device's update, and the flasher's CPU share per device; the
// window's start-up; the bench window's round of four against one device's update, what the window
// costs per device meanwhile, how long its input waited at most, and its row draws a second.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol.h"
#include "ptyzelmark.h"
#include "virtualzelmark.h"

using namespace zelmark;

namespace {

constexpr const char* LastRunOutput = "/tmp/zelmark-realtime-bench-last-run.txt";

struct Measured {
    int exitCode = -1;
    double wallS = 0;
    double cpuS = 0;
};

Measured runQuietly(std::vector<std::string> args) {
    // Whatever this program has printed but not yet written must not be written again by the
    // child as it replaces its standard output.
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        // The last run's output is kept, so that a failed run can be looked into.
        if (!std::freopen(LastRunOutput, "w", stdout) || ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    Measured m;
    m.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.cpuS = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A program ended by a signal says so as the shell does: 128 and the signal's number.
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m;
}

struct BenchRun {
    Measured measured;
    bool allUpdated = false;
};

// zelmark-flash update on a bench of `devices` virtual Zelmarks, each behind a pseudo-terminal of
// its own (a bench of one too: --expect 1 makes one port a bench), started through `runner`.
BenchRun runBench(const std::vector<std::string>& runner, const std::string& flash,
                  unsigned devices) {
    std::vector<std::unique_ptr<PtyZelmark>> ptys;
    std::vector<std::string> args = runner;
    args.push_back(flash);
    for (unsigned i = 0; i < devices; ++i) {
        ptys.push_back(std::make_unique<PtyZelmark>());
        ptys.back()->device().identity.serial = static_cast<std::uint16_t>(4660 + i);
        if (!ptys.back()->start()) {
            return {};
        }
        args.insert(args.end(), {"--port", ptys.back()->portPath()});
    }
    args.insert(args.end(), {"--expect", std::to_string(devices), "update", "--yes"});
    BenchRun run;
    run.measured = runQuietly(args);
    run.allUpdated = run.measured.exitCode == 0;
    for (const auto& pty : ptys) {
        pty->stop();
        run.allUpdated = run.allUpdated && pty->stats().flashMatchesImage;
    }
    return run;
}

// The bench window's round on `devices` virtual Zelmarks behind pseudo-terminals: the figures it
// prints; none when the round failed.
std::map<std::string, double> runWindowBench(const std::string& program, unsigned devices) {
    std::vector<std::unique_ptr<PtyZelmark>> ptys;
    std::vector<std::string> args{program};
    for (unsigned i = 0; i < devices; ++i) {
        ptys.push_back(std::make_unique<PtyZelmark>());
        ptys.back()->device().identity.serial = static_cast<std::uint16_t>(4660 + i);
        if (!ptys.back()->start()) {
            return {};
        }
        args.push_back(ptys.back()->portPath());
    }
    const Measured run = runQuietly(args);
    bool allUpdated = run.exitCode == 0;
    for (const auto& pty : ptys) {
        pty->stop();
        allUpdated = allUpdated && pty->stats().flashMatchesImage;
    }
    std::map<std::string, double> figures;
    if (!allUpdated) {
        return figures;
    }
    // Its figures among whatever else the toolkit printed.
    std::ifstream output(LastRunOutput);
    for (std::string line; std::getline(output, line);) {
        const std::size_t blank = line.find(' ');
        if (line.rfind("window_bench", 0) == 0 && blank != std::string::npos) {
            figures[line.substr(0, blank)] = std::stod(line.substr(blank + 1));
        }
    }
    return figures;
}

// One device's update, the best of three as each bench's, each on a device of its own; the
// program is started through `runner` (an emulator) when one is given. Empty when one failed.
std::optional<std::pair<Measured, PtyStats>> bestUpdate(const std::vector<std::string>& runner,
                                                        const std::string& flash) {
    Measured update{0, 1e9, 0};
    PtyStats stats;
    for (int i = 0; i < 3; ++i) {
        PtyZelmark pty;
        if (!pty.start()) {
            std::fprintf(stderr, "zelmark-realtime-bench: no pseudo-terminal\n");
            return std::nullopt;
        }
        std::vector<std::string> args = runner;
        args.insert(args.end(), {flash, "--port", pty.portPath(), "update", "--yes"});
        const Measured run = runQuietly(args);
        pty.stop();
        if (run.exitCode != 0 || !pty.stats().flashMatchesImage) {
            std::fprintf(stderr,
                         "zelmark-realtime-bench: the update failed (exit %d); its output is in "
                         "%s\n",
                         run.exitCode, LastRunOutput);
            return std::nullopt;
        }
        if (run.wallS < update.wallS) {
            update = run;
            stats = pty.stats();
        }
    }
    return std::make_pair(update, stats);
}

// The best of three benches of `devices`, the tool started through `runner`; empty when one
// failed.
std::optional<Measured> bestBench(const std::vector<std::string>& runner, const std::string& flash,
                                  unsigned devices) {
    Measured best{0, 1e9, 0};
    for (int i = 0; i < 3; ++i) {
        const BenchRun run = runBench(runner, flash, devices);
        if (!run.allUpdated) {
            std::fprintf(stderr,
                         "zelmark-realtime-bench: the bench of %u failed (exit %d); its "
                         "output is in %s\n",
                         devices, run.measured.exitCode, LastRunOutput);
            return std::nullopt;
        }
        if (run.measured.wallS < best.wallS) {
            best = run.measured;
        }
    }
    return best;
}

// The tool under an emulator against the native one, the devices native in both.
int compareEmulated(const std::string& emulator, const std::string& flash,
                    const std::string& nativeFlash) {
    constexpr double Bound = 1.10;
    const auto native = bestUpdate({}, nativeFlash);
    const auto emulated = bestUpdate({emulator}, flash);
    const auto bench = bestBench({emulator}, flash, 4);
    if (!native || !emulated || !bench) {
        return 1;
    }
    const double updateRatio = emulated->first.wallS / native->first.wallS;
    const double benchRatio = bench->wallS / emulated->first.wallS;
    std::printf("emulated_native_update_wall_s %.3f\n", native->first.wallS);
    std::printf("emulated_update_wall_s %.3f\n", emulated->first.wallS);
    std::printf("emulated_update_ratio %.4f\n", updateRatio);
    std::printf("emulated_cpu_share %.4f\n", emulated->first.cpuS / emulated->first.wallS);
    std::printf("emulated_bench_4_wall_s %.3f\n", bench->wallS);
    std::printf("emulated_bench_ratio_4 %.4f\n", benchRatio);
    std::printf("emulated_bench_4_cpu_share_per_device %.4f\n", bench->cpuS / bench->wallS / 4);
    bool within = true;
    for (const auto& [name, ratio] : {std::pair{"emulated_update_ratio", updateRatio},
                                      std::pair{"emulated_bench_ratio_4", benchRatio}}) {
        if (ratio > Bound) {
            std::fprintf(stderr, "zelmark-realtime-bench: %s %.4f is over %.2f\n", name, ratio,
                         Bound);
            within = false;
        }
    }
    return within ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--emulated") {
        return compareEmulated(argv[2], argv[3], argv[4]);
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: zelmark-realtime-bench FLASH-PROGRAM WINDOW-STARTUP-PROGRAM "
                     "[WINDOW-BENCH-PROGRAM]\n"
                     "       zelmark-realtime-bench --emulated EMULATOR FLASH-PROGRAM "
                     "NATIVE-FLASH-PROGRAM\n");
        return 2;
    }
    const auto measuredUpdate = bestUpdate({}, argv[1]);
    if (!measuredUpdate) {
        return 1;
    }
    const auto& [update, stats] = *measuredUpdate;
    // The device's limit: every byte on the wire in both directions, the device's own time before
    // its answers, and the protocol's fixed waits: two pauses around the information command, the
    // quiet gap that ends the information reply once its record is in, three pauses in the
    // transfer.
    const double wireS = static_cast<double>(stats.bytesToDevice + stats.bytesFromDevice) *
                         static_cast<double>(VirtualZelmark::ByteTimeNs) / 1e9;
    const double fixedS = (5.0 * protocol::SettlePauseMs + protocol::RecordQuietGapMs +
                           stats.device.naks * protocol::NakPauseMs) /
                          1000.0;
    const double limitS = wireS + static_cast<double>(stats.device.busyUs) / 1e6 + fixedS;

    double startupS = 1e9;
    for (int i = 0; i < 5; ++i) {  // the best of five: the first run also warms the disk cache
        const Measured window = runQuietly({argv[2]});
        if (window.exitCode == 0 && window.wallS < startupS) {
            startupS = window.wallS;
        }
    }

    // The best of three for each bench: a machine busy with something else for a moment shows
    // in one run, not in all three.
    std::vector<std::pair<unsigned, Measured>> benches;
    for (const unsigned devices : {1u, 4u, 8u, 20u}) {
        const auto best = bestBench({}, argv[1], devices);
        if (!best) {
            return 1;
        }
        benches.emplace_back(devices, *best);
    }

    std::printf("update_wall_s %.3f\n", update.wallS);
    std::printf("limit_s %.3f\n", limitS);
    std::printf("ratio %.4f\n", update.wallS / limitS);
    std::printf("cpu_s %.3f\n", update.cpuS);
    std::printf("cpu_share %.4f\n", update.cpuS / update.wallS);
    // Against one device's update, not against a bench of one: a bench costs nothing of its own.
    for (const auto& [devices, measured] : benches) {
        std::printf("bench_%u_wall_s %.3f\n", devices, measured.wallS);
        std::printf("bench_ratio_%u %.4f\n", devices, measured.wallS / update.wallS);
        std::printf("bench_%u_cpu_share_per_device %.4f\n", devices,
                    measured.cpuS / measured.wallS / devices);
    }
    std::printf("window_shown_ms %.0f\n", startupS * 1000.0);
    if (argc == 4) {
        // The round in the window on one device and on four, the best of three each, as the
        // tool's benches.
        std::map<unsigned, std::map<std::string, double>> rounds;
        for (const unsigned devices : {1u, 4u}) {
            for (int i = 0; i < 3; ++i) {
                const std::map<std::string, double> run = runWindowBench(argv[3], devices);
                if (run.count("window_bench_s") == 0) {
                    std::fprintf(stderr,
                                 "zelmark-realtime-bench: the bench window's round on %u failed; "
                                 "its output is in %s\n",
                                 devices, LastRunOutput);
                    return 1;
                }
                std::map<std::string, double>& best = rounds[devices];
                if (best.empty() || run.at("window_bench_s") < best.at("window_bench_s")) {
                    best = run;
                }
            }
        }
        const std::map<std::string, double>& four = rounds[4];
        // From the press of the button to the summary: against one device's update with the
        // tool (which also opens and reads the device), and against a round of one in the window.
        std::printf("window_bench_1_wall_s %.3f\n", rounds[1].at("window_bench_s"));
        std::printf("window_bench_4_wall_s %.3f\n", four.at("window_bench_s"));
        std::printf("window_bench_ratio_4 %.4f\n", four.at("window_bench_s") / update.wallS);
        std::printf("window_bench_ratio_4_to_1 %.4f\n",
                    four.at("window_bench_s") / rounds[1].at("window_bench_s"));
        std::printf("window_bench_4_cpu_share_per_device %.4f\n",
                    four.at("window_bench_cpu_share_per_device"));
        std::printf("window_bench_4_longest_input_wait_ms %.0f\n",
                    four.at("window_bench_longest_wait_ms"));
        std::printf("window_bench_4_row_draws_per_s_max %.0f\n",
                    four.at("window_bench_row_draws_per_s_max"));
    }
    return 0;
}
