// The installer for Windows users, run silently under wine as a user would run it with /S: the
// programs, their read-me and the uninstaller in the folder chosen, a Start-menu entry, an entry
// in the list of installed programs, a program that starts from there, and no PATH entry unless
// asked for (win32_installer_path_tests.cpp); then the silent uninstaller takes all of it away
// again. Needs a display (the installed program's window).
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "installer.h"
#include "tempdir.h"
#include "updaterprocess.h"

using namespace zelmark;

namespace {

std::filesystem::path startMenuEntry() {
    PWSTR programs = nullptr;
    SHGetKnownFolderPath(FOLDERID_Programs, 0, nullptr, &programs);
    std::filesystem::path entry =
        std::filesystem::path(programs) / L"Zelmark Updater" / L"Zelmark Updater.lnk";
    CoTaskMemFree(programs);
    return entry;
}

TEST(WindowsInstaller, InstallsAndUninstallsSilently) {
    ASSERT_TRUE(std::filesystem::exists(buildFolder() / ZELMARK_SETUP_NAME));
    TempDir dir;
    const std::filesystem::path target = dir.file("Zelmark Updater");

    ASSERT_EQ(installSilently(target), std::optional<DWORD>(0));
    const std::filesystem::path program = target / "zelmark-updater.exe";
    ASSERT_TRUE(std::filesystem::exists(program));
    EXPECT_EQ(TempDir::read(program),
              TempDir::read(buildFolder() / ZELMARK_STAGED_FOLDER / "zelmark-updater.exe"));
    EXPECT_EQ(TempDir::read(target / "zelmark-flash.exe"),
              TempDir::read(buildFolder() / ZELMARK_STAGED_FOLDER / "zelmark-flash.exe"));
    EXPECT_TRUE(std::filesystem::exists(target / "README.txt"));
    // The PATH entry is off unless asked for.
    EXPECT_EQ(uninstallNumber(L"AddedToPath"), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(target / "uninstall.exe"));
    EXPECT_FALSE(std::filesystem::exists(target / "SiUSBXp.dll"));
    EXPECT_TRUE(std::filesystem::exists(startMenuEntry())) << startMenuEntry().string();
    // Beside it the entry that opens the records folder, named in the installer's language.
    const std::filesystem::path menu = startMenuEntry().parent_path();
    EXPECT_TRUE(std::filesystem::exists(menu / L"Update records.lnk") ||
                std::filesystem::exists(menu / L"Opdateringslog.lnk"));
    EXPECT_EQ(uninstallValue(L"InstallLocation"), std::optional<std::wstring>(target.wstring()));
    EXPECT_EQ(uninstallValue(L"DisplayVersion"), std::optional<std::wstring>(ZELMARK_VERSION_WIDE));

    {
        // The installed program opens its window; with no USB library beside it here, it says so.
        UpdaterProcess updater(program, target);
        ASSERT_NE(updater.window(), nullptr) << updater.state();
        EXPECT_TRUE(updater.waitForText(Control::Comment, TxtLibraryMissing));
        updater.close();
        EXPECT_EQ(updater.waitForExit(), std::optional<DWORD>(0));
    }

    EXPECT_TRUE(uninstallSilently(target)) << "left behind in " << target.string();
    EXPECT_FALSE(std::filesystem::exists(startMenuEntry()));
    EXPECT_FALSE(std::filesystem::exists(startMenuEntry().parent_path()));
    EXPECT_EQ(uninstallValue(L"InstallLocation"), std::nullopt);
}

// The installer speaks the language Windows runs in: Danish there, English elsewhere. Wine takes
// the language from the locale it is started in; ctest runs this test once more in Danish
// (ZELMARK_EXPECT_LANGUAGE names the language that the run must be in).
TEST(WindowsInstaller, SpeaksTheLanguageWindowsRunsIn) {
    const LANGID language = GetUserDefaultUILanguage();
    wchar_t expected[16] = {};
    if (GetEnvironmentVariableW(L"ZELMARK_EXPECT_LANGUAGE", expected, 16) > 0) {
        ASSERT_EQ(language, static_cast<LANGID>(std::stoul(expected)))
            << "the locale is missing: scripts/setup-windows.sh makes it";
    }
    const DWORD installerLanguage = PRIMARYLANGID(language) == LANG_DANISH ? 1030 : 1033;
    TempDir dir;
    const std::filesystem::path target = dir.file("Zelmark Updater");
    ASSERT_EQ(installSilently(target), std::optional<DWORD>(0));
    EXPECT_EQ(uninstallNumber(L"InstallerLanguage"), std::optional<DWORD>(installerLanguage));
    EXPECT_TRUE(uninstallSilently(target));
}

}  // namespace
