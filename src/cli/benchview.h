#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "benchdisplay.h"
#include "deviceview.h"
#include "flashoptions.h"
#include "flashreport.h"
#include "flashtool.h"

// zelmark-flash info and update on a service bench: every device read at once and shown in a
// table; the bench stopped before anything is sent when a device cannot be read, two answer with
// one serial number or the count is not the one expected; then, after one confirmation, every
// fitting device updated side by side, each on its own line, and a summary. With --json one
// object per line as the devices go, and a summary object last.
namespace zelmark {

class BenchView final : public DeviceView {
public:
    BenchView(const FlashOptions& options, FlashEnvironment& env, FlashReport& report,
              const std::vector<AttachedDevice>& devices,
              const std::vector<DeviceReading>& readings);
    ~BenchView() override;

    void read(std::size_t device) override;
    int readingsJudged(std::vector<std::size_t>& toUpdate) override;
    std::string question(std::size_t devices) const override;
    void declined(bool interrupted) override;
    void updatesStarting(const std::vector<std::size_t>& devices) override;
    void updateEvent(const BenchEvent& event) override;
    void quiet() override;
    int updatesEnded() override;
    void reportEnd() override;

    std::function<std::string(std::size_t, const BenchResult&)> shownAtRoadsEnd() override;
    std::string shownOf(std::size_t device) const override;
    std::string recordNote(std::size_t device) const override;

private:
    int keepThoseWorthAnotherTry(std::vector<std::size_t>& toUpdate);
    int stopForProblems();
    void drawTable();
    void drawSummary();
    int exitCode() const;
    void emit(nlohmann::json line);
    nlohmann::json deviceHead(std::size_t index) const;
    nlohmann::json deviceSummary(std::size_t index) const;
    std::string label(std::size_t index) const;
    std::string readingProblem(const DeviceReading& reading) const;
    std::string verdictCell(std::size_t index) const;
    std::string outcomeText(std::size_t index, const BenchResult& result) const;
    std::string devicesList(const std::vector<std::size_t>& devices) const;

    const FlashOptions& options_;
    FlashEnvironment& env_;
    FlashReport& report_;
    const std::vector<AttachedDevice>& devices_;
    const std::vector<DeviceReading>& readings_;
    std::vector<std::optional<BenchResult>> results_;  // each device taken, as its road ended
    std::vector<std::size_t> updating_;                // the devices of the update, in order
    std::unique_ptr<BenchDisplay> display_;
    RealClock realClock_;         // the display's, unless the environment gives a clock
    std::string stoppedBecause_;  // why no device was taken, for the records
};

}  // namespace zelmark
