#pragma once

#include <filesystem>
#include <string_view>

// Folders and files that are the user's alone, written without ever replacing another file.
// On Linux a folder the program makes is 0700 and a file 0600, whatever the umask: the update
// records and the settings say which devices the user has and when they were used. On Windows
// the folders lie under the user's own profile, whose rights already keep other users out, and
// nothing is changed.
namespace zelmark {

// Makes the folder and whatever parents are missing; those made are the user's alone. The folder
// itself, when it is there already with wider rights, is tightened to 0700: it is the program's
// own folder (a symbolic link in its place is left as it is). Returns whether the folder is
// there; a folder whose rights cannot be changed is still there.
bool makePrivateFolder(const std::filesystem::path& folder);

// Narrows an existing file (not a link) to 0600. Returns false when it could not.
bool makePrivateFile(const std::filesystem::path& file);

enum class NewName { Taken, Made, Failed };

// Makes `file`, the user's alone, with `bytes` in it, if nothing has that name yet (not even a
// dangling link): Taken when something has, Failed (and no file left) when it cannot be written.
NewName writeNewFile(const std::filesystem::path& file, std::string_view bytes);

// How a file gets a name that nothing else has. Linux: a hard link at the new name, which fails
// when the name is taken. Where the file system has no hard links, an empty file is made at the
// new name first, created only if the name is free, and the file then moved over it. Windows
// renames without replacing and knows neither.
enum class NameClaim { HardLink, Placeholder };

// Gives `from` the name `to` unless something has that name already: Taken, and `from` stays.
NewName moveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to,
                       NameClaim claim = NameClaim::HardLink);

}  // namespace zelmark
