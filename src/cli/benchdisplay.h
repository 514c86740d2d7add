#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "clock.h"
#include "redrawthrottle.h"

// The devices of a bench while they are updated. On a terminal that can move its cursor: one
// line per device, redrawn in place and never wider than the terminal; elsewhere (a log, a pipe)
// a line for each device as it starts, every ten blocks, and at its end.
namespace zelmark {

class BenchDisplay {
public:
    // labels: what names each device at the head of its line ("#2 /dev/ttyUSB2 4662"); the
    // lines are redrawn in place at most once every RedrawEveryUs on the clock.
    BenchDisplay(std::ostream& out, bool inPlace, std::function<unsigned()> columns,
                 std::vector<std::string> labels, std::vector<std::string> firstStates,
                 const Clock& clock);
    static constexpr std::uint64_t RedrawEveryUs = 100'000;

    // The device's line now reads state. logged: a log shows it too (a terminal always does).
    void show(std::size_t row, const std::string& state, bool logged);
    // No change came for a while: what waits to be drawn is drawn once the redraw interval has
    // passed, so that the last changes before a quiet spell (devices that ended together while
    // another one waits for its answer) are not held back until the next change.
    void catchUp();
    // Draws what is not drawn yet; the lines stay on the screen.
    void finish();

private:
    void redraw();
    std::string line(std::size_t row, unsigned width) const;

    std::ostream& out_;
    bool inPlace_;
    std::function<unsigned()> columns_;
    std::vector<std::string> labels_;
    std::vector<std::string> states_;
    bool drawn_ = false;
    bool dirty_ = false;
    const Clock& clock_;
    RedrawThrottle throttle_{RedrawEveryUs};
};

}  // namespace zelmark
