// Linux: the window's reading of the user's language from the locale environment, and of the flag
// remembered in the user's config folder, on a scratch config folder.
#include <gtest/gtest.h>

#include <QFile>
#include <cstdlib>
#include <map>
#include <optional>

#include "filemode.h"
#include "tempdir.h"
#include "textcatalogue.h"
#include "tform1.h"
#include "userpreferences.h"
#include "virtualzelmark.h"

using namespace zelmark;

namespace {

// Sets the variables for one test and puts back what was there.
class ScopedEnvironment {
public:
    // Each name is saved before it is set, so the destructor can put back the value it had; a
    // nullopt value unsets the variable, and the map keys keep every name unique.
    explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            // The old value is copied into a std::string here because setenv and unsetenv may
            // invalidate the pointer getenv returned.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            set(name, value);
        }
    }
    // Variables that were absent before construction are unset again, not left with an empty
    // value.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            set(name, value);
        }
    }

private:
    // An existing value is overwritten (third argument 1).
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    // The values before construction, nullopt for a variable that was not set.
    std::map<std::string, std::optional<std::string>> saved_;
};

// Writes `contents` as they are to the settings file under the given config folder, creating the
// folder first. A failed open records a fatal failure but returns only from this helper, not from
// the calling test.
void writeSettings(const TempDir& config, const QByteArray& contents) {
    std::filesystem::create_directories(config.path() / "zelmark-updater");
    // The QFile closes when it goes out of scope, so the bytes are on disk before the test reads
    // the preferences.
    QFile file(QString::fromStdString((config.path() / "zelmark-updater/settings.conf").string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

}  // namespace

TEST(LinuxPreferences, LocaleEnvironmentAndRememberedFlag) {
    struct Case {
        const char* name;
        std::map<std::string, std::optional<std::string>> environment;
        std::optional<QByteArray> settings;
        std::uint8_t expected;
    };
    const std::optional<std::string> unset;
    // The cases show the order of precedence: LANGUAGE over LC_ALL over LANG, and a remembered
    // "da" or "en" over the environment. A remembered "de", a list, or a file that does not parse
    // gives the environment's language.
    const Case cases[] = {
        {"LANG Danish",
         {{"LANGUAGE", unset}, {"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", "da_DK.UTF-8"}},
         std::nullopt,
         LangDanish},
        {"LC_ALL English over LANG Danish",
         {{"LANGUAGE", unset},
          {"LC_ALL", "en_US.UTF-8"},
          {"LC_MESSAGES", unset},
          {"LANG", "da_DK.UTF-8"}},
         std::nullopt,
         LangEnglish},
        {"LANGUAGE Danish first",
         {{"LANGUAGE", "da:en"}, {"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", unset}, {"LANG", unset}},
         std::nullopt,
         LangDanish},
        {"remembered Danish",
         {{"LANGUAGE", "en"}},
         QByteArray("[General]\nlanguage=da\n"),
         LangDanish},
        {"remembered English",
         {{"LANGUAGE", "da"}},
         QByteArray("[General]\nlanguage=en\n"),
         LangEnglish},
        {"remembered German",
         {{"LANGUAGE", "da"}},
         QByteArray("[General]\nlanguage=de\n"),
         LangDanish},
        {"remembered list",
         {{"LANGUAGE", "en"}},
         QByteArray("[General]\nlanguage=da, en\n"),
         LangEnglish},
        {"settings not readable as such",
         {{"LANGUAGE", "en"}},
         QByteArray("[General\nlanguage=da\n\xff\xfe"),
         LangEnglish},
    };
    // Each case gets a fresh config folder, so no settings file carries over from one case to the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir config;
        auto environment = c.environment;
        // Points the preferences at the scratch folder, so the user's real settings are neither
        // read nor changed.
        environment["XDG_CONFIG_HOME"] = config.path().string();
        // Declared after `config`, so the environment is restored before the folder goes away.
        const ScopedEnvironment scoped(environment);
        if (c.settings) {
            writeSettings(config, *c.settings);
        }
        EXPECT_EQ(preferences::usersLanguage(), c.expected);
    }
}

// The window started as the programs start it: in the system's language, and a flag pressed is
// the language of the next start.
TEST(LinuxPreferences, WindowStartsInItAndRemembersTheFlag) {
    TempDir config;
    // LANGUAGE da_DK makes Danish the system's language unless a flag has been remembered.
    const ScopedEnvironment scoped(
        {{"XDG_CONFIG_HOME", config.path().string()}, {"LANGUAGE", "da_DK"}});
    VirtualClock clock;
    VirtualZelmark device(clock);
    device.unplug();
    // Builds the window as a program start does: the language comes from the preferences, and
    // rememberLanguage is handed to the core to call when a flag is pressed.
    auto start = [&] {
        auto form = std::make_unique<TForm1>(device, clock);
        form->core().startIn(preferences::usersLanguage(), preferences::rememberLanguage);
        form->core().setScratchFilePath(config.file("version.tmp").string());
        form->show();
        return form;
    };
    {
        // The inner scope destroys the first window before the second start, as a program exit
        // would.
        const auto form = start();
        EXPECT_EQ(form->windowTitle().toStdString(), catalogueText(TxtTitle, LangDanish));
        // Pressing the UK flag is expected to store "en" through the rememberLanguage callback.
        form->click(Control::UKBtn);
    }
    // The second start shows English even though LANGUAGE still asks for Danish.
    const auto form = start();
    EXPECT_EQ(form->windowTitle().toStdString(), catalogueText(TxtTitle, LangEnglish));
    EXPECT_EQ(preferences::rememberedLanguage(), "en");
}

// The settings are the user's alone, whatever the umask: their folder 0700 and the file 0600,
// also when both were there before with wider rights.
TEST(LinuxPreferences, SettingsAreTheUsersAlone) {
    struct Case {
        const char* name;
        mode_t umask;
        std::optional<mode_t> folderBefore;  // none: there were no settings
        mode_t fileBefore;
    };
    const Case cases[] = {
        {"made, umask 022", 022, std::nullopt, 0},
        {"made, umask 000", 0, std::nullopt, 0},
        {"there with 0755 and 0644, umask 022", 022, 0755, 0644},
        {"there with 0777 and 0666, umask 000", 0, 0777, 0666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir config;
        const ScopedEnvironment scoped({{"XDG_CONFIG_HOME", config.path().string()}});
        const std::filesystem::path folder = config.path() / "zelmark-updater";
        if (c.folderBefore) {
            // Creates the folder and file first, then widens their rights, to check that saving
            // narrows existing rights.
            writeSettings(config, "[General]\nlanguage=da\n");
            ::chmod(folder.c_str(), *c.folderBefore);
            ::chmod((folder / "settings.conf").c_str(), c.fileBefore);
        }
        // The umask is set only after the existing files are made, so it applies to what
        // rememberLanguage creates.
        const ScopedUmask umask(c.umask);
        preferences::rememberLanguage(LangEnglish);
        EXPECT_EQ(preferences::rememberedLanguage(), "en");
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(folder / "settings.conf"), 0600u);
    }
}
