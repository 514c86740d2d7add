// The language a window starts in: the remembered flag when it names a language with texts,
// otherwise Danish where the user's language is Danish, English everywhere else; and a flag
// pressed is handed on to be remembered.
#include <map>

#include "corefixture.h"
#include "languagechoice.h"

using namespace zelmark;

namespace {

using Environment = std::map<std::string, std::string>;

// Lets localeFromEnvironment read from the map instead of the process environment. A missing name
// gives nullptr, while a variable set to "" is handed over as an empty string. The "an empty
// variable is not set" case shows that localeFromEnvironment itself treats such a value as unset.
std::string localeOf(const Environment& environment) {
    return localeFromEnvironment([&environment](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    });
}

}  // namespace

// From the cases: LANGUAGE is looked at first, and only its first entry before a colon counts,
// then LC_ALL, then LC_MESSAGES, then LANG. "da" means Danish when it stands alone or is followed
// by "_", "-" or "@", but "dan" does not, and every other language, German included, gives
// English. A remembered value wins only when it is exactly "da" or "en". "de", an empty value,
// nonsense bytes and "da " with a trailing blank all fall back to the locale.
TEST(LanguageChoice, EnvironmentAndRememberedValues) {
    struct Case {
        const char* name;
        Environment environment;
        std::optional<std::string> remembered;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"nothing set", {}, std::nullopt, LangEnglish},
        {"LANG Danish", {{"LANG", "da_DK.UTF-8"}}, std::nullopt, LangDanish},
        {"LANG English", {{"LANG", "en_GB.UTF-8"}}, std::nullopt, LangEnglish},
        {"LANG German", {{"LANG", "de_DE.UTF-8"}}, std::nullopt, LangEnglish},
        {"LANG C", {{"LANG", "C.UTF-8"}}, std::nullopt, LangEnglish},
        {"LC_MESSAGES before LANG",
         {{"LC_MESSAGES", "da_DK"}, {"LANG", "en_US.UTF-8"}},
         std::nullopt,
         LangDanish},
        {"LC_ALL before LC_MESSAGES",
         {{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "da_DK.UTF-8"}},
         std::nullopt,
         LangEnglish},
        {"LANGUAGE first, its first choice",
         {{"LANGUAGE", "da:en"}, {"LC_ALL", "en_US.UTF-8"}},
         std::nullopt,
         LangDanish},
        {"LANGUAGE naming English first",
         {{"LANGUAGE", "en_GB:da"}, {"LANG", "da_DK.UTF-8"}},
         std::nullopt,
         LangEnglish},
        {"an empty variable is not set",
         {{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "da_DK.UTF-8"}},
         std::nullopt,
         LangDanish},
        {"a modifier", {{"LANG", "da_DK@euro"}}, std::nullopt, LangDanish},
        {"Windows' name", {{"LANG", "da-DK"}}, std::nullopt, LangDanish},
        {"not Danish though it begins so", {{"LANG", "dan"}}, std::nullopt, LangEnglish},
        {"remembered Danish on an English system", {{"LANG", "en_US.UTF-8"}}, "da", LangDanish},
        {"remembered English on a Danish system", {{"LANG", "da_DK.UTF-8"}}, "en", LangEnglish},
        {"remembered German: no texts", {{"LANG", "da_DK.UTF-8"}}, "de", LangDanish},
        {"remembered nonsense", {{"LANG", "en_US.UTF-8"}}, "\x01\xff", LangEnglish},
        {"remembered empty", {{"LANG", "da_DK.UTF-8"}}, "", LangDanish},
        {"remembered with a blank", {{"LANG", "en_US.UTF-8"}}, "da ", LangEnglish},
    };
    // The locale is taken from the environment first, then combined with the remembered value.
    for (const Case& c : cases) {
        EXPECT_EQ(startLanguage(c.remembered, localeOf(c.environment)), c.expected) << c.name;
    }
}

// Adds nothing to CoreFixture, so these tests are grouped under their own name.
class StartLanguage : public CoreFixture {};

// The core starts in the language it is given and hands each flag pressed on to be remembered;
// without one it starts in English.
TEST_F(StartLanguage, StartsInItAndHandsOnEachFlagPressed) {
    // Opened the fixture's way, without startIn, the core starts in English.
    open();
    EXPECT_EQ(core->language(), LangEnglish);

    std::vector<std::uint8_t> remembered;
    // Assigning a new core destroys the fixture's first one. startIn is called before shown, so
    // the first texts shown are already Danish, and the callback records each language handed on.
    core = std::make_unique<WindowCore>(device, clock);
    core->startIn(LangDanish,
                  [&remembered](std::uint8_t language) { remembered.push_back(language); });
    // The replacement core is given a scratch file in the fixture's scratch directory.
    core->setScratchFilePath(scratch.file("version.tmp").string());
    core->shown();
    EXPECT_EQ(core->language(), LangDanish);
    EXPECT_EQ(core->model().caption, text(TxtTitle, LangDanish));
    EXPECT_EQ(state(zelmark::Control::Comment).caption, text(TxtIntro, LangDanish));
    core->click(zelmark::Control::UKBtn);
    core->click(zelmark::Control::DKBtn);
    // Each click hands on one entry, in the order the flags were pressed.
    EXPECT_EQ(remembered, (std::vector<std::uint8_t>{LangEnglish, LangDanish}));
}
