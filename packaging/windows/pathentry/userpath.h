#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The user's own PATH, the value Path under HKEY_CURRENT_USER\Environment, read and written whole
// whatever its length, as the text the user keeps there: never expanded, its type kept.
namespace zelmark {

struct UserPath {
    bool exists = false;
    DWORD type = REG_EXPAND_SZ;  // what a new value gets: entries may name %VARIABLES%
    std::wstring text;
};

// Nothing when the value cannot be read whole as text (another type than REG_SZ or
// REG_EXPAND_SZ, or no access).
std::optional<UserPath> readUserPath();

// Writes the text with the value's type, or removes the value when it is not to exist; true only
// when reading it back gives exactly what was written.
bool writeUserPath(const UserPath& path);

// Running programs that listen (Explorer, consoles started afterwards from it) take the new PATH.
void announceEnvironmentChange();

}  // namespace zelmark
