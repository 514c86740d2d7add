/*
 * Formats numbers with the language's decimal mark, and builds the progress line from five parts.
 * Parts are dropped, least important first, until the line fits the width.
 */
#include "progressline.h"

#include <array>
#include <cstdio>

#include "flashtexts.h"
#include "imageheader.h"
#include "textcatalogue.h"

namespace zelmark {

using namespace flashtext;

std::string decimal(double value, int decimals, std::uint8_t language) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // Only Danish swaps the point for a comma, so 3.5 becomes 3,5.
    if (language == LangDanish) {
        for (char& c : text) {
            if (c == '.') {
                c = ',';
            }
        }
    }
    return text;
}

std::string progressLine(const TransferProgress& progress, double seconds, std::uint8_t language,
                         unsigned width) {
    // A frame past BlockCount is the vector block. The block count then stays at BlockCount and
    // the vector text is appended.
    const bool vectors = progress.frame > BlockCount;
    std::string block =
        say(CodeBlock, language).arg(vectors ? BlockCount : progress.frame, 2).arg(BlockCount);
    if (vectors) {
        block += say(Vectors, language).str();
    }
    // With 45000 bytes in 3 s this gives 15.0 kB/s. Before any time has passed, the rate is 0.
    const double rate = seconds > 0 ? progress.byteCounter / seconds / 1000.0 : 0.0;
    // In the order they are shown; rank says which go first when the line is too long.
    struct Part {
        std::string text;
        int rank;
    };
    const std::array<Part, 5> parts{{
        {block, 0},
        {say(Bytes, language).arg(progress.byteCounter, 6), 2},
        {Message::padLeft(decimal(rate, 1, language), 5) + " kB/s", 4},
        {Message::padLeft(decimal(seconds, 1, language), 5) + " s", 3},
        {say(Resends, language).arg(progress.resends), 1},
    }};
    // Keep 4 shows all parts. Each lower keep drops one more part: speed, then time, bytes and
    // resends, until only the block is left at 0.
    for (int keep = 4; keep >= 0; --keep) {
        std::string line;
        for (const Part& part : parts) {
            if (part.rank <= keep) {
                line += (line.empty() ? "" : "  ") + part.text;
            }
        }
        if (width == 0 || characters(line) < width) {
            return line;
        }
    }
    // When even the block alone is too long, it is cut to width-1 characters. A width of 1 gives
    // an empty line.
    return width > 1 ? firstCharacters(block, width - 1) : std::string();
}

}  // namespace zelmark
