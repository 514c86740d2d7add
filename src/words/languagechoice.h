#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Which language a program starts in: the one a flag press left for the next start, when it
// names a language with texts; otherwise Danish where the user's language is Danish, and English
// everywhere else. The windows and zelmark-flash follow the same rule; each system's reading of
// the user's language and of the remembered choice lives in src/preferences (Linux: the locale
// environment and QSettings; Windows: the user's UI language and the registry).
namespace zelmark {

// "da" and "en": how a choice is remembered.
const char* languageCode(std::uint8_t language);

// The language a remembered value names; none for anything else ("de", "", "DA ", garbage).
std::optional<std::uint8_t> languageFromCode(std::string_view code);

// Whether a locale name says Danish: "da", "da_DK.UTF-8", "da-DK", "da:en_GB" (a LANGUAGE list
// names its first choice first).
bool namesDanish(std::string_view locale);

// The user's language as a POSIX system gives it: the first of LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG that is set and not empty. The variables are read through lookup.
std::string localeFromEnvironment(const std::function<const char*(const char*)>& lookup);

std::uint8_t startLanguage(const std::optional<std::string>& remembered,
                           std::string_view systemLocale);

}  // namespace zelmark
