#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

// Running the Windows downloads as a user would: the installer and its uninstaller, silently.
namespace zelmark {

// The build folder: the test programs run from its bin folder.
std::filesystem::path buildFolder();

// Starts a command line and waits for it (two minutes at most): its exit code, or nothing when it
// did not start or did not end.
std::optional<DWORD> runAndWait(const std::wstring& commandLine);

// setup.exe /S [options] /D=TARGET; /D= comes last and unquoted, even with blanks.
std::optional<DWORD> installSilently(const std::filesystem::path& target,
                                     const std::wstring& options = L"");

// The uninstaller runs a copy of itself and returns at once: true when the folder went within a
// minute.
bool uninstallSilently(const std::filesystem::path& target);

// Values of the installed program's entry in the list of installed programs.
std::optional<DWORD> uninstallNumber(const wchar_t* name);
std::optional<std::wstring> uninstallValue(const wchar_t* name);

}  // namespace zelmark
