// The installer for Windows users, run silently under wine as a user would run it with /S: the
// programs, their read-me and the uninstaller in the folder chosen, Start-menu entries (the
// window, the service bench window, the update records) named in the installer's language, an
// entry in the list of installed programs, a program that starts from there, and no PATH entry
// unless asked for (win32_installer_path_tests.cpp); then the silent uninstaller takes all of it
// away again. Needs a display (the installed program's window).
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>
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

// What a shortcut starts: its target and its arguments, read as the Start menu reads them.
struct Shortcut {
    std::filesystem::path target;
    std::wstring arguments;
};

std::optional<Shortcut> readShortcut(const std::filesystem::path& file) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::optional<Shortcut> shortcut;
    IShellLinkW* link = nullptr;
    IPersistFile* persist = nullptr;
    wchar_t target[MAX_PATH] = {};
    wchar_t arguments[INFOTIPSIZE] = {};
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(persist->Load(file.c_str(), STGM_READ)) &&
        SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
        SUCCEEDED(link->GetArguments(arguments, INFOTIPSIZE))) {
        shortcut = Shortcut{target, arguments};
    }
    if (persist != nullptr) {
        persist->Release();
    }
    if (link != nullptr) {
        link->Release();
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return shortcut;
}

// The Start-menu entries beside the window's, in each language the installer speaks.
struct MenuEntries {
    DWORD language;
    const wchar_t* bench;
    const wchar_t* records;
};
constexpr MenuEntries EntriesByLanguage[] = {
    {1033, L"Zelmark Service Bench.lnk", L"Update records.lnk"},
    {1030, L"Zelmark servicebænk.lnk", L"Opdateringslog.lnk"},
};

// Beside the window's entry, named in the language the installer spoke: the service bench
// window's, the installed program with --bench, and the one that opens the records folder.
void expectMenuEntries(const std::filesystem::path& program) {
    const std::optional<DWORD> language = uninstallNumber(L"InstallerLanguage");
    ASSERT_TRUE(language.has_value());
    const MenuEntries* entries = nullptr;
    for (const MenuEntries& candidate : EntriesByLanguage) {
        if (candidate.language == *language) {
            entries = &candidate;
        }
    }
    ASSERT_NE(entries, nullptr) << "installer language " << *language;
    const std::filesystem::path menu = startMenuEntry().parent_path();
    EXPECT_TRUE(std::filesystem::exists(menu / entries->records));
    const std::optional<Shortcut> bench = readShortcut(menu / entries->bench);
    ASSERT_TRUE(bench.has_value()) << (menu / entries->bench).string();
    EXPECT_TRUE(std::filesystem::equivalent(bench->target, program)) << bench->target.string();
    EXPECT_EQ(bench->arguments, L"--bench");
    // The window's own entry starts it without arguments.
    const std::optional<Shortcut> window = readShortcut(startMenuEntry());
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->arguments, L"");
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
    expectMenuEntries(program);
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
    expectMenuEntries(target / "zelmark-updater.exe");
    EXPECT_TRUE(uninstallSilently(target));
    EXPECT_FALSE(std::filesystem::exists(startMenuEntry().parent_path()));
}

}  // namespace
