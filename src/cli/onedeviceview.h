#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deviceview.h"
#include "flashoptions.h"
#include "flashreport.h"
#include "flashtool.h"
#include "outputcopy.h"

// zelmark-flash info and update on one device: its values in rows, every failure with its reason
// and fix, the confirmation, one progress line, and the outcome with its exit code; with --json
// one object. The device runs as a bench of one: this is only how it is drawn.
namespace zelmark {

class OneDeviceView final : public DeviceView {
public:
    OneDeviceView(const FlashOptions& options, FlashEnvironment& env, FlashReport& report,
                  const AttachedDevice& device, const std::vector<DeviceReading>& readings,
                  const std::vector<std::optional<BenchResult>>& results, const OutputCopy* shown);
    ~OneDeviceView() override;

    void stillReading(std::size_t device) override;
    int readingsJudged(std::vector<std::size_t>& toUpdate) override;
    std::string question(std::size_t devices) const override;
    void declined(bool interrupted) override;
    void updatesStarting(const std::vector<std::size_t>& devices) override;
    void updateEvent(const BenchEvent& event) override;
    int updatesEnded() override;

    std::function<std::string(std::size_t, const BenchResult&)> shownAtRoadsEnd() override {
        return {};  // the record holds all that was shown, written when the command ends
    }
    std::string shownOf(std::size_t device) const override;
    std::string recordNote(std::size_t device) const override;

private:
    class ProgressLine;

    const std::string& where() const;
    int readingFailed(const DeviceReading& reading);
    int explainOpenFailure(SiStatus status);
    int transferEnded(const BenchResult& result);
    int notSent(const BenchResult& result);
    int versionChecked(const BenchResult& result);

    const FlashOptions& options_;
    FlashEnvironment& env_;
    FlashReport& report_;
    const AttachedDevice& device_;
    const std::vector<DeviceReading>& readings_;
    const std::vector<std::optional<BenchResult>>& results_;
    const OutputCopy* shown_;  // all the tool has said, for the record; none without records
    std::unique_ptr<ProgressLine> progress_;
    std::uint64_t transferStartUs_ = 0;
    std::optional<int> transferCode_;  // how the transfer ended, said as soon as it did
};

}  // namespace zelmark
