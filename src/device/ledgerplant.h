#pragma once

#include "replyledger.h"

// For tests alone: while a PlantedLedgerRules lives, every ledger made in this process keeps the
// rules it names, so that a test can see the fault a rule guards against break a promise. No
// program includes this header.
namespace zelmark {

class PlantedLedgerRules {
public:
    explicit PlantedLedgerRules(LedgerRules rules);
    ~PlantedLedgerRules();
    PlantedLedgerRules(const PlantedLedgerRules&) = delete;
    PlantedLedgerRules& operator=(const PlantedLedgerRules&) = delete;

private:
    LedgerRules before_;
};

}  // namespace zelmark
