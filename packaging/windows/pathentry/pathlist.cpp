/*
 * Edits a PATH value as text without rebuilding it. entries splits the value on ';' into views of
 * the caller's string, and sameFolder compares one entry with the folder. holdsFolder, withFolder
 * and withoutFolder are built on those two. The views stay valid only while the viewed string
 * lives.
 */
#include "pathlist.h"

#include <windows.h>

#include <vector>

namespace zelmark {

namespace {

std::wstring_view withoutClosingBackslashes(std::wstring_view folder) {
    // At least one character is kept, so a lone "\" stays as it is instead of becoming empty;
    // "C:\Tools\\" becomes "C:\Tools".
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.remove_suffix(1);
    }
    return folder;
}

// An empty path gives one empty entry, and "a;;b" gives "a", "" and "b", so joining the entries
// with ';' restores the text.
std::vector<std::wstring_view> entries(std::wstring_view path) {
    std::vector<std::wstring_view> result;
    for (;;) {
        const size_t separator = path.find(L';');
        result.push_back(path.substr(0, separator));
        if (separator == std::wstring_view::npos) {
            return result;
        }
        path.remove_prefix(separator + 1);
    }
}

}  // namespace

// An empty entry never matches, not even an empty folder, so the empty entries of ";;" survive
// withoutFolder.
bool sameFolder(std::wstring_view entry, std::wstring_view folder) {
    entry = withoutClosingBackslashes(entry);
    folder = withoutClosingBackslashes(folder);
    // Windows compares file names without case, by its own table of upper-case letters.
    return !entry.empty() &&
           CompareStringOrdinal(entry.data(), static_cast<int>(entry.size()), folder.data(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

bool holdsFolder(std::wstring_view path, std::wstring_view folder) {
    for (std::wstring_view entry : entries(path)) {
        if (sameFolder(entry, folder)) {
            return true;
        }
    }
    return false;
}

std::wstring withFolder(std::wstring_view path, std::wstring_view folder) {
    std::wstring result(path);
    if (holdsFolder(path, folder)) {
        return result;
    }
    // "a;" gets no second separator, and an empty path gets the folder alone, with no leading ';'.
    if (!result.empty() && result.back() != L';') {
        result += L';';
    }
    result += folder;
    return result;
}

std::wstring withoutFolder(std::wstring_view path, std::wstring_view folder) {
    std::wstring result;
    bool first = true;
    for (std::wstring_view entry : entries(path)) {
        if (sameFolder(entry, folder)) {
            continue;
        }
        // Separators go only between kept entries: taking "X" out of "X;a" gives "a", not ";a".
        if (!first) {
            result += L';';
        }
        result += entry;
        first = false;
    }
    return result;
}

}  // namespace zelmark
