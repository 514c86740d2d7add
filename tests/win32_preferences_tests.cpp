// Windows: zelmark-updater.exe under wine starts in the user's UI language, or in the language
// a flag pressed left in the registry (HKCU\Software\Tarvik\Zelmark Updater), ignoring a value
// that names none; and it leaves its update records in %LOCALAPPDATA%\Zelmark Updater\records.
// The wine prefix is the test session's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "controls.h"
#include "tempdir.h"
#include "updaterprocess.h"

using namespace zelmark;
using enum Control;

namespace {

constexpr const wchar_t* SettingsKey = L"Software\\Tarvik\\Zelmark Updater";

std::filesystem::path programFolder() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// The language the user's Windows runs in, as the test session set it (LC_ALL for wine).
std::uint8_t systemLanguage() {
    const LANGID language = GetUserDefaultUILanguage();
    if (const char* expected = std::getenv("ZELMARK_EXPECT_LANGUAGE")) {
        EXPECT_EQ(language, std::stoi(expected)) << "wine does not run in the language asked for";
    }
    return PRIMARYLANGID(language) == LANG_DANISH ? LangDanish : LangEnglish;
}

using Remembered = std::variant<std::monostate, std::wstring, DWORD>;

void remember(const Remembered& value) {
    RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey);
    if (const auto* text = std::get_if<std::wstring>(&value)) {
        RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey, L"Language", REG_SZ, text->c_str(),
                        static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t)));
    } else if (const auto* number = std::get_if<DWORD>(&value)) {
        RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey, L"Language", REG_DWORD, number,
                        sizeof *number);
    }
}

std::wstring rememberedValue() {
    wchar_t value[16] = {};
    DWORD size = sizeof value;
    RegGetValueW(HKEY_CURRENT_USER, SettingsKey, L"Language", RRF_RT_REG_SZ, nullptr, value, &size);
    return value;
}

struct PreferencesWindow : ::testing::Test {
    TempDir dir;
    const std::filesystem::path program = programFolder() / "zelmark-updater.exe";

    // Without the stand-in's settings the stand-in reports no device: the window waits for one.
    std::unique_ptr<UpdaterProcess> start() {
        auto updater = std::make_unique<UpdaterProcess>(program, dir.path());
        EXPECT_NE(updater->window(), nullptr) << "the window did not appear: " << updater->state();
        return updater;
    }
    static void close(UpdaterProcess& updater) {
        updater.close();
        EXPECT_EQ(updater.waitForExit(), std::optional<DWORD>(0));
    }
};

}  // namespace

TEST_F(PreferencesWindow, StartsInTheRememberedOrTheUsersLanguage) {
    const std::uint8_t system = systemLanguage();
    struct Case {
        const char* name;
        Remembered value;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"nothing remembered", std::monostate{}, system},
        {"Danish remembered", std::wstring(L"da"), LangDanish},
        {"English remembered", std::wstring(L"en"), LangEnglish},
        {"German names no language with texts", std::wstring(L"de"), system},
        {"an empty value", std::wstring(), system},
        {"a longer text", std::wstring(L"danish, please"), system},
        {"a number", DWORD{1}, system},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remember(c.value);
        auto updater = start();
        EXPECT_TRUE(updater->waitForText(Comment, TxtIntro, c.expected));
        EXPECT_EQ(updater->title(), catalogue(TxtTitle, c.expected));
        close(*updater);
    }
}

TEST_F(PreferencesWindow, RemembersTheFlagPressedForTheNextStart) {
    remember(std::monostate{});
    const std::uint8_t other = systemLanguage() == LangDanish ? LangEnglish : LangDanish;
    {
        auto updater = start();
        updater->click(other == LangDanish ? DKBtn : UKBtn);
        EXPECT_TRUE(updater->waitForText(Comment, TxtIntro, other));
        close(*updater);
    }
    EXPECT_EQ(rememberedValue(), other == LangDanish ? L"da" : L"en");
    auto updater = start();
    EXPECT_TRUE(updater->waitForText(Comment, TxtIntro, other));
    close(*updater);
}
