// What Windows shows of each download in the file's properties and its security prompts: the
// program, its maker, its version and what it is, from the version resource.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "installer.h"

using namespace zelmark;

namespace {

// Reads the first entry of the version resource's translation table and looks the named string up
// under it. For example, language 0x409 with code page 0x4b0 gives the path
// "\StringFileInfo\040904b0\" followed by the name. A missing table, a missing string and an empty
// string all return an empty text.
std::wstring versionString(const std::vector<char>& info, const std::wstring& name) {
    struct Translation {
        WORD language;
        WORD codePage;
    }* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation)) {
        return {};
    }
    wchar_t block[64];
    swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations[0].language,
             translations[0].codePage);
    wchar_t* value = nullptr;
    // For string values the length counts characters, so zero means the resource holds the name
    // with no text.
    if (!VerQueryValueW(info.data(), (block + name).c_str(), reinterpret_cast<void**>(&value),
                        &length) ||
        length == 0) {
        return {};
    }
    // The value points into info, so it is copied into the returned string before info can go
    // away.
    return value;
}

struct Download {
    const char* file;  // below the build folder
    const wchar_t* description;
};

// GoogleTest prints each parameter through this function, so failure messages name the file only.
void PrintTo(const Download& download, std::ostream* out) {
    *out << download.file;
}

class DownloadVersion : public testing::TestWithParam<Download> {};

TEST_P(DownloadVersion, NamesTheProgramAndItsMaker) {
    const std::filesystem::path file = buildFolder() / GetParam().file;
    DWORD ignored = 0;
    // The size is zero when the file is missing or has no version resource, and the assertion
    // below catches the empty buffer.
    std::vector<char> info(GetFileVersionInfoSizeW(file.c_str(), &ignored));
    ASSERT_FALSE(info.empty()) << file.string() << " has no version resource";
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    EXPECT_EQ(versionString(info, L"CompanyName"), L"Tarvik");
    EXPECT_EQ(versionString(info, L"ProductName"), L"Zelmark Updater");
    EXPECT_EQ(versionString(info, L"FileVersion"), ZELMARK_VERSION_WIDE);
    EXPECT_EQ(versionString(info, L"ProductVersion"), ZELMARK_VERSION_WIDE);
    EXPECT_EQ(versionString(info, L"LegalCopyright"), L"Copyright 2026 Tarvik");
    EXPECT_EQ(versionString(info, L"FileDescription"), GetParam().description);
}

const Download Downloads[] = {
    {ZELMARK_STAGED_FOLDER "/zelmark-updater.exe",
     L"Firmware updater for the Tarvik Zelmark lap timer"},
    {ZELMARK_STAGED_FOLDER "/zelmark-flash.exe",
     L"Zelmark Updater for the command line (zelmark-flash)"},
    {ZELMARK_SETUP_NAME, L"Zelmark Updater " ZELMARK_VERSION_WIDE L" Setup"},
};

// Test names come from the text after the last '/', with every character that is not a letter or
// digit turned into '_'. For example, "zelmark-flash.exe" becomes "zelmark_flash_exe". With no
// '/', npos + 1 wraps to 0, so the whole name is kept.
INSTANTIATE_TEST_SUITE_P(Downloads, DownloadVersion, testing::ValuesIn(Downloads),
                         [](const testing::TestParamInfo<Download>& row) {
                             const std::string file = row.param.file;
                             std::string name;
                             for (char c : file.substr(file.find_last_of('/') + 1)) {
                                 // The unsigned char cast keeps bytes above 127 from reaching
                                 // isalnum as negative values.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
