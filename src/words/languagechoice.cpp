/*
 * Maps languages to and from their remembered two-letter codes, and picks the start language from
 * a remembered code or from the system locale.
 */
#include "languagechoice.h"

#include "textcatalogue.h"

namespace zelmark {

const char* languageCode(std::uint8_t language) {
    switch (language) {
        case LangDanish:
            return "da";
        case LangEnglish:
            return "en";
        default:
            return nullptr;
    }
}

std::optional<std::uint8_t> languageFromCode(std::string_view code) {
    if (code == "da") {
        return LangDanish;
    }
    if (code == "en") {
        return LangEnglish;
    }
    return std::nullopt;
}

bool namesDanish(std::string_view locale) {
    // find_first_of gives npos when there is no separator, so substr keeps the whole text.
    // "da_DK.UTF-8" gives "da", while "dan" or "" is not Danish.
    const std::string_view language = locale.substr(0, locale.find_first_of("_-.@:"));
    return language == "da";
}

std::string localeFromEnvironment(const std::function<const char*(const char*)>& lookup) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = lookup(name); value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

std::uint8_t startLanguage(const std::optional<std::string>& remembered,
                           std::string_view systemLocale) {
    if (remembered) {
        if (const auto language = languageFromCode(*remembered)) {
            return *language;
        }
    }
    // A remembered code that names no language, such as "de", falls through to the locale.
    return namesDanish(systemLocale) ? LangDanish : LangEnglish;
}

}  // namespace zelmark
