#pragma once

#include "textcatalogue.h"

// The wizard's words beyond its catalogue of texts: what Windows shows of it when the session is
// to end.
namespace zelmark::wizardtext {

// Why the wizard holds off the end of the session while it sends (Windows shows it at shutdown).
inline constexpr Texts HoldsSessionEnd{
    .danish = "Zelmarken bliver opdateret: luk ikke computeren, før den er færdig.",
    .english = "The Zelmark is being updated: do not shut down until it is done."};

}  // namespace zelmark::wizardtext
