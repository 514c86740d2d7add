#pragma once

#include <optional>

#include "siusbxplibrary.h"
#include "textcatalogue.h"

// What the window and the command-line tool say, in the catalogue's languages, when the device's
// USB library did not load (Windows).
namespace zelmark {

// None when the library loaded.
std::optional<TextId> libraryProblemText(LibraryProblem problem);

}  // namespace zelmark
