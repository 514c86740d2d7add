// The installer's PATH entry for zelmark-flash (/PATH), and the uninstaller taking it off again,
// on the user's PATH as users keep it: long ones (a bench PC's 60 tool folders and more), empty,
// none at all, with %VARIABLES%, of either text type, with the folder already on it, or changed
// by hand before uninstalling. Every other entry comes back byte for byte, with its type.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "installer.h"
#include "tempdir.h"

using namespace zelmark;

namespace {

// The value as stored: its type and its bytes, nothing expanded; nothing when there is none.
struct StoredPath {
    DWORD type = REG_EXPAND_SZ;
    std::wstring text;
    bool operator==(const StoredPath&) const = default;
};

std::optional<StoredPath> storedPath() {
    DWORD type = 0;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Environment", L"Path", RRF_RT_ANY | RRF_NOEXPAND, &type,
                     nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<BYTE> bytes(size + sizeof(wchar_t));
    RegGetValueW(HKEY_CURRENT_USER, L"Environment", L"Path", RRF_RT_ANY | RRF_NOEXPAND, &type,
                 bytes.data(), &size);
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), size / sizeof(wchar_t));
    if (type != REG_BINARY && !text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return StoredPath{type, text};
}

void store(const std::optional<StoredPath>& path) {
    if (!path) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Environment", L"Path");
        return;
    }
    const DWORD terminator = path->type == REG_BINARY ? 0 : 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Environment", L"Path", path->type, path->text.c_str(),
                    static_cast<DWORD>((path->text.size() + terminator) * sizeof(wchar_t)));
}

// What a failure shows of a value: its type and its text.
void PrintTo(const StoredPath& path, std::ostream* out) {
    std::string text;
    for (wchar_t c : path.text) {
        text += c < 128 ? static_cast<char>(c) : '?';
    }
    *out << "type " << path.type << ", " << path.text.size() << " characters: " << text;
}

// A tool folder a bench PC has many of, until the PATH is at least so long.
std::wstring longPath(size_t length) {
    std::wstring path = L"%USERPROFILE%\\bin;%SystemRoot%\\system32";
    for (int folder = 1; path.size() < length; ++folder) {
        path += L";C:\\Program Files\\Bench Tools\\tool-" + std::to_wstring(folder) + L"\\bin";
    }
    return path;
}

// "$" in a row stands for the folder installed into.
std::optional<StoredPath> withFolder(std::optional<StoredPath> path, const std::wstring& folder) {
    if (path) {
        for (size_t at; (at = path->text.find(L'$')) != std::wstring::npos;) {
            path->text.replace(at, 1, folder);
        }
    }
    return path;
}

std::wstring upperCase(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), std::towupper);
    return text;
}

constexpr DWORD Expand = REG_EXPAND_SZ;
constexpr DWORD Text = REG_SZ;
const std::optional<StoredPath> None;
const std::wstring Long1300 = longPath(1300);
const std::wstring Long8000 = longPath(8000);
constexpr DWORD PathLeftUnchanged = 3;  // the installer's exit code when it could not change PATH

struct PathRow {
    const char* name;
    std::optional<StoredPath> before;
    std::optional<StoredPath> installed;  // after the install
    std::optional<StoredPath> byHand;     // what the user makes of PATH before uninstalling
    std::optional<StoredPath> after;      // after the uninstall
    int installs = 1;
    DWORD installExit = 0;
};

// "upper" makes the folder's own entry differ in case and end with a backslash.
const PathRow PathRows[] = {
    {"Long1300", StoredPath{Expand, Long1300}, StoredPath{Expand, Long1300 + L";$"}, None,
     StoredPath{Expand, Long1300}},
    {"Long8000", StoredPath{Expand, Long8000}, StoredPath{Expand, Long8000 + L";$"}, None,
     StoredPath{Expand, Long8000}},
    {"Empty", StoredPath{Expand, L""}, StoredPath{Expand, L"$"}, None, None},
    {"NoneAtAll", None, StoredPath{Expand, L"$"}, None, None},
    {"VariablesStayUnexpanded", StoredPath{Expand, L"%USERPROFILE%\\bin;%LOCALAPPDATA%\\x"},
     StoredPath{Expand, L"%USERPROFILE%\\bin;%LOCALAPPDATA%\\x;$"}, None,
     StoredPath{Expand, L"%USERPROFILE%\\bin;%LOCALAPPDATA%\\x"}},
    {"PlainTextTypeKept", StoredPath{Text, L"C:\\Tools"}, StoredPath{Text, L"C:\\Tools;$"}, None,
     StoredPath{Text, L"C:\\Tools"}},
    {"InstalledTwiceOneEntry", StoredPath{Expand, Long1300}, StoredPath{Expand, Long1300 + L";$"},
     None, StoredPath{Expand, Long1300}, 2},
    {"RemovedByHandBeforeUninstall", StoredPath{Expand, L"C:\\Tools"},
     StoredPath{Expand, L"C:\\Tools;$"}, StoredPath{Expand, L"C:\\Tools;D:\\bin"},
     StoredPath{Expand, L"C:\\Tools;D:\\bin"}},
    {"MovedFirst", StoredPath{Expand, L"C:\\Tools"}, StoredPath{Expand, L"C:\\Tools;$"},
     StoredPath{Expand, L"$;C:\\Tools;D:\\bin"}, StoredPath{Expand, L"C:\\Tools;D:\\bin"}},
    {"MovedToTheMiddleOfALongPath", StoredPath{Expand, Long8000},
     StoredPath{Expand, Long8000 + L";$"}, StoredPath{Expand, L"C:\\Tools;$;" + Long8000},
     StoredPath{Expand, L"C:\\Tools;" + Long8000}},
    {"NotTextIsLeftAlone", StoredPath{REG_BINARY, L"C:\\Tools"},
     StoredPath{REG_BINARY, L"C:\\Tools"}, None, StoredPath{REG_BINARY, L"C:\\Tools"}, 1,
     PathLeftUnchanged},
    {"NotTextAtUninstallIsLeftAlone", StoredPath{Expand, L"C:\\Tools"},
     StoredPath{Expand, L"C:\\Tools;$"}, StoredPath{REG_BINARY, L"C:\\Tools;$"},
     StoredPath{REG_BINARY, L"C:\\Tools;$"}},
};

void PrintTo(const PathRow& row, std::ostream* out) {
    *out << row.name;
}

class InstallerPath : public testing::TestWithParam<PathRow> {
protected:
    void SetUp() override { saved_ = storedPath(); }
    void TearDown() override { store(saved_); }

private:
    std::optional<StoredPath> saved_;
};

TEST_P(InstallerPath, AddsAndRemovesOnlyItsOwnEntry) {
    const PathRow& row = GetParam();
    TempDir dir;
    const std::filesystem::path target = dir.file("Zelmark Updater");
    const std::wstring folder = target.wstring();
    store(withFolder(row.before, folder));

    for (int install = 0; install < row.installs; ++install) {
        ASSERT_EQ(installSilently(target, L"/PATH"), std::optional<DWORD>(row.installExit));
    }
    EXPECT_EQ(storedPath(), withFolder(row.installed, folder));
    const bool added = withFolder(row.installed, folder) != withFolder(row.before, folder);
    EXPECT_EQ(uninstallNumber(L"AddedToPath"), added ? std::optional<DWORD>(1) : std::nullopt);
    if (added) {
        EXPECT_EQ(runAndWait(L"\"" + (target / "zelmark-flash.exe").wstring() + L"\" --version"),
                  std::optional<DWORD>(0));
    }

    if (row.byHand) {
        store(withFolder(row.byHand, folder));
    }
    ASSERT_TRUE(uninstallSilently(target));
    EXPECT_EQ(storedPath(), withFolder(row.after, folder));
}

// The folder is on PATH already, written otherwise (other case, a closing backslash): the
// installer adds no second entry and the uninstaller leaves the user's own entry where it is.
TEST_F(InstallerPath, FolderAlreadyOnThePathIsNeitherAddedNorRemoved) {
    TempDir dir;
    const std::filesystem::path target = dir.file("Zelmark Updater");
    const StoredPath before{Expand, L"C:\\Tools;" + upperCase(target.wstring()) + L"\\;D:\\bin"};
    store(before);
    ASSERT_EQ(installSilently(target, L"/PATH"), std::optional<DWORD>(0));
    EXPECT_EQ(storedPath(), before);
    EXPECT_EQ(uninstallNumber(L"AddedToPath"), std::nullopt);
    ASSERT_TRUE(uninstallSilently(target));
    EXPECT_EQ(storedPath(), before);
}

// Without /PATH, the user's PATH is not touched at all.
TEST_F(InstallerPath, WithoutTheOptionThePathIsNotTouched) {
    TempDir dir;
    const std::filesystem::path target = dir.file("Zelmark Updater");
    const StoredPath before{Expand, Long1300};
    store(before);
    ASSERT_EQ(installSilently(target), std::optional<DWORD>(0));
    EXPECT_EQ(storedPath(), before);
    EXPECT_EQ(uninstallNumber(L"AddedToPath"), std::nullopt);
    ASSERT_TRUE(uninstallSilently(target));
    EXPECT_EQ(storedPath(), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, InstallerPath, testing::ValuesIn(PathRows),
                         [](const testing::TestParamInfo<PathRow>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
