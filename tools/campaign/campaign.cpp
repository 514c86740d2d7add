/*
 * Runs the fault campaign one seed after another, turning each seed into a schedule and folding
 * its report into a tally. The tally counts each outcome and each broken rule bit, keeps the
 * longest hold seen, and stores every report that broke any rule. printTally writes the counts as
 * name-value lines, then hands each stored report to printRun. printRun redraws that report's
 * schedule from its seed to describe it.
 */
#include "campaign.h"

#include <algorithm>
#include <ostream>

namespace zelmark::campaign {

void CampaignTally::add(const RunReport& report) {
    ++runs;
    ++outcomes[static_cast<std::size_t>(report.outcome)];
    // One report can carry several rule bits, so one run may raise several of these counters at
    // once.
    falseSuccesses += (report.broken & FalseSuccess) ? 1 : 0;
    wrongDevices += (report.broken & WrongDevice) ? 1 : 0;
    hangs += (report.broken & Hang) ? 1 : 0;
    retryOverruns += (report.broken & RetryOverrun) ? 1 : 0;
    guessedDevices += (report.broken & GuessedDevice) ? 1 : 0;
    missedUpdates += (report.broken & MissedUpdate) ? 1 : 0;
    heldToUpdate += report.mustEndUpdated ? 1 : 0;
    longestHoldUs = std::max(longestHoldUs, report.longestHoldUs);
    if (report.broken != 0) {
        // The whole report is kept, seed included, so that printTally can list the run again.
        broken.push_back(report);
    }
}

CampaignTally runCampaign(std::uint32_t firstSeed, unsigned runs, const std::string& scratchFile,
                          const std::function<void(const RunReport&)>& watch) {
    CampaignTally tally;
    for (unsigned i = 0; i < runs; ++i) {
        // The seed for run i is firstSeed + i, and that unsigned sum wraps past the top of the
        // range.
        const RunReport report = runOne(drawSchedule(firstSeed + i), scratchFile);
        tally.add(report);
        // watch sees each report only after it has been added to the tally.
        if (watch) {
            watch(report);
        }
    }
    return tally;
}

void printRun(std::ostream& out, const RunReport& report) {
    out << "seed " << report.seed << ": " << outcomeName(report.outcome);
    if (report.broken != 0) {
        out << ", broke " << ruleNames(report.broken);
    }
    // Microsecond counts are divided by 1e6 for seconds, so 2'500'000 prints as 2.5, and the shown
    // caption is cut to 60 characters.
    out << "; " << report.blockFrames << " block frames, held up to "
        << static_cast<double>(report.longestHoldUs) / 1e6 << " s, "
        << static_cast<double>(report.virtualUs) / 1e6 << " s on the clock; shown: \""
        << report.shown.substr(0, 60) << "\" [" << report.button << "]\n";
    // The schedule is redrawn from the seed rather than taken from the report.
    out << "  " << describe(drawSchedule(report.seed)) << '\n';
}

void printTally(std::ostream& out, const CampaignTally& tally) {
    out << "campaign_runs " << tally.runs << '\n';
    out << "campaign_false_successes " << tally.falseSuccesses << '\n';
    out << "campaign_wrong_devices " << tally.wrongDevices << '\n';
    out << "campaign_hangs " << tally.hangs << '\n';
    out << "campaign_retry_overruns " << tally.retryOverruns << '\n';
    out << "campaign_guessed_devices " << tally.guessedDevices << '\n';
    out << "campaign_missed_updates " << tally.missedUpdates << '\n';
    out << "campaign_runs_held_to_update " << tally.heldToUpdate << '\n';
    out << "campaign_longest_hold_s " << static_cast<double>(tally.longestHoldUs) / 1e6 << '\n';
    // Every outcome gets a line, even one with a count of zero.
    for (int i = 0; i < OutcomeCount; ++i) {
        out << "campaign_outcome_" << outcomeName(static_cast<Outcome>(i)) << ' '
            << tally.outcomes[static_cast<std::size_t>(i)] << '\n';
    }
    for (const RunReport& report : tally.broken) {
        out << "broken ";
        printRun(out, report);
    }
}

}  // namespace zelmark::campaign
