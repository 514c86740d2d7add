#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the user's system says about the user, and the one thing the programs remember: the
// language of the flag pressed last. Linux reads the locale environment and keeps the choice
// with QSettings in the user's config folder ($XDG_CONFIG_HOME/zelmark-updater/settings.conf);
// Windows asks for the user's UI language and keeps the choice in the registry under
// HKCU\Software\Tarvik\Zelmark Updater.
namespace zelmark::preferences {

// The user's language as a locale name: Linux the first of LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG that is set; Windows the user's UI language ("da-DK").
std::string systemLocale();

// The code ("da", "en") a flag press left, as stored; none when nothing was stored or the store
// cannot be read. Whether it names a language is the rule's to say.
std::optional<std::string> rememberedLanguage();

// Keeps the language for the next start. A store that cannot be written is no error: the
// program simply starts by the system's language next time.
void rememberLanguage(std::uint8_t language);

// The language to start in, by the rule of languagechoice.h on this user's system.
std::uint8_t usersLanguage();

}  // namespace zelmark::preferences
