// zelmark-campaign: the seeded fault campaign. Each run draws a device and a fault schedule from
// its seed, walks the window's whole road on the virtual clock and is checked against the
// program's promises; the tally names every run that broke one by the seed that replays it.
//
//   zelmark-campaign --runs 100000 --seed 1     the seeds 1 to 100000
//   zelmark-campaign --replay 4711 [--trace F]  one run, with its schedule (and every byte)
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "campaign.h"

using namespace zelmark::campaign;

int main(int argc, char** argv) {
    CLI::App app{"The seeded fault campaign of the Zelmark updater", "zelmark-campaign"};
    unsigned runs = 1000;
    std::uint32_t seed = 1;
    std::optional<std::uint32_t> replay;
    app.add_option("--runs", runs, "how many runs")->check(CLI::PositiveNumber);
    app.add_option("--seed", seed, "the seed of the first run; run i has seed + i");
    app.add_option("--replay", replay, "run this one seed and say what it drew");
    std::string traceFile;
    app.add_option("--trace", traceFile, "with --replay: every byte of the run to this file");
    std::string listed;
    app.add_option("--list", listed, "also print every run that ended so (success, refused, ...)");
    CLI11_PARSE(app, argc, argv);

    const std::string scratch = (std::filesystem::temp_directory_path() /
                                 ("zelmark-campaign-" + std::to_string(::getpid()) + ".tmp"))
                                    .string();
    if (replay) {
        std::ofstream trace;
        if (!traceFile.empty()) {
            trace.open(traceFile);
        }
        const RunReport report =
            runOne(drawSchedule(*replay), scratch, trace.is_open() ? &trace : nullptr);
        std::filesystem::remove(scratch);
        printRun(std::cout, report);
        return report.broken == 0 ? 0 : 1;
    }

    const auto start = std::chrono::steady_clock::now();
    const CampaignTally tally = runCampaign(seed, runs, scratch, [&](const RunReport& report) {
        if (outcomeName(report.outcome) == listed) {
            printRun(std::cout, report);
        }
    });
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::filesystem::remove(scratch);
    std::cout << "campaign_first_seed " << seed << '\n';
    printTally(std::cout, tally);
    std::cout << "campaign_seconds " << took.count() << '\n';
    return tally.broken.empty() ? 0 : 1;
}
