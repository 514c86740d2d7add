/*
 * Maps each way the USB library can fail to load onto the catalogue entry that explains it.
 */
#include "libraryproblemtext.h"

namespace zelmark {

std::optional<TextId> libraryProblemText(LibraryProblem problem) {
    switch (problem) {
        case LibraryProblem::None:
            return std::nullopt;
        case LibraryProblem::FileMissing:
            return TxtLibraryMissing;
        case LibraryProblem::FileUnusable:
            return TxtLibraryUnusable;
        case LibraryProblem::CallMissing:
            return TxtLibraryCallMissing;
    }
    // Reached only for a value outside the listed enumerators.
    return std::nullopt;
}

}  // namespace zelmark
