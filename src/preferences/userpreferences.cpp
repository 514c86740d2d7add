/*
 * Picks the start language from the stored flag choice and the system locale.
 */
#include "userpreferences.h"

#include "languagechoice.h"

namespace zelmark::preferences {

std::uint8_t usersLanguage() {
    return startLanguage(rememberedLanguage(), systemLocale());
}

}  // namespace zelmark::preferences
