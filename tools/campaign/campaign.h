#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "campaignrun.h"

// Many runs of the fault campaign, seed after seed, and their tally: the count of each outcome,
// of each broken rule, and every run that broke one, by its seed.
namespace zelmark::campaign {

struct CampaignTally {
    unsigned runs = 0;
    std::array<unsigned, OutcomeCount> outcomes{};
    unsigned falseSuccesses = 0;
    unsigned wrongDevices = 0;
    unsigned hangs = 0;
    unsigned retryOverruns = 0;
    unsigned guessedDevices = 0;
    unsigned missedUpdates = 0;
    unsigned heldToUpdate = 0;  // runs that had to end updated (see MissedUpdate)
    std::uint64_t longestHoldUs = 0;
    std::vector<RunReport> broken;

    void add(const RunReport& report);
};

// Runs the seeds firstSeed, firstSeed + 1, ... (runs of them); each report is also handed to
// watch, when given.
CampaignTally runCampaign(std::uint32_t firstSeed, unsigned runs, const std::string& scratchFile,
                          const std::function<void(const RunReport&)>& watch = {});

// "name value" lines, then one line for each run that broke a rule with the seed that replays it.
void printTally(std::ostream& out, const CampaignTally& tally);
void printRun(std::ostream& out, const RunReport& report);

}  // namespace zelmark::campaign
