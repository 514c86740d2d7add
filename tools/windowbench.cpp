// The service bench window in real time, offscreen, on the Zelmarks behind the given serial ports:
// from the press of its update button to the summary, with what the window costs meanwhile.
//   zelmark-window-bench PORT...
// Prints "name value" lines: the round's wall seconds (press to summary); the program's CPU share
// per device during the round; the longest the window's event loop was kept from answering; the
// most times one row was drawn within one second. Exits 0 when every device was updated.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>

#include "benchform.h"
#include "serialports.h"
#include "updaterapplication.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    UpdaterApplication application(argc, argv);
    std::vector<std::string> ports(argv + 1, argv + argc);
    if (ports.empty()) {
        std::fprintf(stderr, "usage: zelmark-window-bench PORT...\n");
        return 2;
    }
    zelmark::RealClock clock;
    BenchForm bench({.findAttached =
                         [&] {
                             std::vector<zelmark::AttachedDevice> devices;
                             for (const std::string& port : ports) {
                                 devices.push_back(zelmark::zelmarkOnPort(port, clock));
                             }
                             return devices;
                         },
                     .clock = &clock,
                     .records = std::nullopt,
                     .program = "zelmark-window-bench",
                     .image = zelmark::embeddedImage(),
                     .language = zelmark::LangEnglish,
                     .rememberLanguage = {},
                     .standingProblem = std::nullopt});
    bench.answerQuestion = [](const zelmark::BenchQuestion&) { return true; };

    // Each row's draws in the last second, and the most of them.
    std::map<std::size_t, std::deque<qint64>> draws;
    std::size_t mostDrawsInASecond = 0;
    QElapsedTimer sinceStart;
    sinceStart.start();
    bench.onRowDrawn = [&](std::size_t row) {
        std::deque<qint64>& times = draws[row];
        times.push_back(sinceStart.elapsed());
        while (times.front() <= times.back() - 1000) {
            times.pop_front();
        }
        mostDrawsInASecond = std::max(mostDrawsInASecond, times.size());
    };
    // How late the event loop answers a timer that asks every 10 ms: the user's input waits as
    // long.
    qint64 lastBeat = -1;
    qint64 longestGap = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = sinceStart.elapsed();
        if (lastBeat >= 0) {
            longestGap = std::max(longestGap, now - lastBeat - 10);
        }
        lastBeat = now;
    });

    QElapsedTimer round;
    double cpuAtPress = 0;
    bool pressed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!pressed) {
            const auto& rows = bench.core().model().rows;
            if (rows.size() == ports.size() &&
                std::all_of(rows.begin(), rows.end(), [](const auto& row) { return row.ticked; }) &&
                bench.updateButton()->isEnabled()) {
                pressed = true;
                cpuAtPress = cpuSeconds();
                mostDrawsInASecond = 0;
                lastBeat = -1;
                heartbeat.start(10);
                round.start();
                bench.updateButton()->click();
            }
        } else if (!bench.core().roundRunning() && !bench.summaryLabel()->text().isEmpty()) {
            const double wallS = static_cast<double>(round.nsecsElapsed()) / 1e9;
            const double cpuS = cpuSeconds() - cpuAtPress;
            std::printf("window_bench_s %.3f\n", wallS);
            std::printf("window_bench_cpu_share_per_device %.4f\n",
                        cpuS / wallS / static_cast<double>(ports.size()));
            std::printf("window_bench_longest_wait_ms %lld\n", static_cast<long long>(longestGap));
            std::printf("window_bench_row_draws_per_s_max %zu\n", mostDrawsInASecond);
            std::printf("summary %s\n", qPrintable(bench.summaryLabel()->text()));
            const QString all = QStringLiteral("%1 of %1 updated.").arg(ports.size());
            QApplication::exit(bench.summaryLabel()->text() == all ? 0 : 1);
        }
    });
    watch.start(1);
    // A round that never ends is a failure, not a hang.
    QTimer::singleShot(120000, [] { QApplication::exit(3); });
    bench.show();
    return QApplication::exec();
}
