/*
 * Keeps one state string per device row and writes the rows either as log lines or as a block
 * redrawn in place. `show` stores the state. Without in-place drawing it prints the row only when
 * logged; with it, it marks the block dirty and redraws once the throttle says the interval has
 * passed. `redraw` moves the cursor back over the earlier block, rewrites every row clipped to the
 * terminal width, and tells the throttle when it drew. `catchUp` and `finish` draw only what is
 * still dirty.
 */
#include "benchdisplay.h"

#include "message.h"

namespace zelmark {

namespace {

// Up so many lines, and the rest of a line cleared (ECMA-48).
std::string cursorUp(std::size_t lines) {
    return "\x1b[" + std::to_string(lines) + "A";
}
constexpr const char* ClearToEnd = "\x1b[K";

}  // namespace

BenchDisplay::BenchDisplay(std::ostream& out, bool inPlace, std::function<unsigned()> columns,
                           std::vector<std::string> labels, std::vector<std::string> firstStates,
                           const Clock& clock)
    : out_(out),
      inPlace_(inPlace),
      columns_(std::move(columns)),
      labels_(std::move(labels)),
      states_(std::move(firstStates)),
      clock_(clock) {
    if (inPlace_) {
        redraw();
    }
}

std::string BenchDisplay::line(std::size_t row, unsigned width) const {
    const std::string whole = labels_[row] + "  " + states_[row];
    // Never up to the last column: a terminal that wraps there would scroll the lines away.
    return width > 1 && characters(whole) >= width ? firstCharacters(whole, width - 1) : whole;
}

void BenchDisplay::show(std::size_t row, const std::string& state, bool logged) {
    states_.at(row) = state;
    if (!inPlace_) {
        if (logged) {
            // Width 0 means no clipping, because `line` cuts only when the width is above 1.
            out_ << line(row, 0) << std::endl;
        }
        return;
    }
    dirty_ = true;
    if (throttle_.due(clock_.nowUs())) {
        redraw();
    }
}

void BenchDisplay::redraw() {
    const unsigned width = columns_();
    if (drawn_) {
        // Only after a first draw: every row ends with a newline, so going up by the row count
        // lands on the block's first row.
        out_ << cursorUp(labels_.size());
    }
    for (std::size_t row = 0; row < labels_.size(); ++row) {
        // The carriage return and the clear-to-end wipe what a longer earlier state left behind on
        // the row.
        out_ << "\r" << line(row, width) << ClearToEnd << "\n";
    }
    out_ << std::flush;
    drawn_ = true;
    dirty_ = false;
    throttle_.drawn(clock_.nowUs());
}

void BenchDisplay::catchUp() {
    if (inPlace_ && dirty_ && throttle_.due(clock_.nowUs())) {
        redraw();
    }
}

void BenchDisplay::finish() {
    if (inPlace_ && dirty_) {
        redraw();
    }
}

}  // namespace zelmark
