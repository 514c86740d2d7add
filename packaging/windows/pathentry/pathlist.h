#pragma once

#include <string>
#include <string_view>

// A PATH value as the user keeps it: entries separated by ';', written as the user wrote them
// (%VARIABLES% unexpanded, empty entries and the separators kept), so that taking our folder off
// again gives back every other byte.
namespace zelmark {

// The same folder, whatever the case of its letters and with or without a closing backslash.
bool sameFolder(std::wstring_view entry, std::wstring_view folder);

bool holdsFolder(std::wstring_view path, std::wstring_view folder);

// The folder added at the end; a value that holds it already comes back as it is.
std::wstring withFolder(std::wstring_view path, std::wstring_view folder);

// Every entry that names the folder taken out, wherever it stands, with its separator; the
// other entries as they were.
std::wstring withoutFolder(std::wstring_view path, std::wstring_view folder);

}  // namespace zelmark
