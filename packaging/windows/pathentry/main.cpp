// zelmark-pathentry: puts a folder on the user's PATH or takes it off, for the installer and its
// uninstaller, which run it from their scratch folder (it is never installed). NSIS's own strings
// end at 1024 characters, far shorter than many a user's PATH; this program reads and writes the
// value whole, whatever its length.
//   zelmark-pathentry add FOLDER      exit 0: added, 1: already there, 2: PATH left unchanged
//   zelmark-pathentry remove FOLDER   exit 0: removed, 1: not there, 2: PATH left unchanged
// A GUI program without a window: the installer runs it without a console flashing up.
#include <windows.h>

#include <optional>
#include <string>

#include "pathlist.h"
#include "userpath.h"

using namespace zelmark;

namespace {

enum ExitCode : int { Changed = 0, NothingToChange = 1, LeftUnchanged = 2 };

int changePath(bool add, const std::wstring& folder) {
    std::optional<UserPath> path = readUserPath();
    if (!path) {
        return LeftUnchanged;
    }
    const bool present = holdsFolder(path->text, folder);
    if (present == add) {
        return NothingToChange;
    }
    UserPath changed = *path;
    changed.text = add ? withFolder(path->text, folder) : withoutFolder(path->text, folder);
    // A PATH with nothing left on it goes, as it was before a first install put us there.
    changed.exists = !changed.text.empty();
    if (!writeUserPath(changed)) {
        // Put back what was there: a value half written is worse than none changed.
        writeUserPath(*path);
        return LeftUnchanged;
    }
    announceEnvironmentChange();
    return Changed;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    int result = LeftUnchanged;
    if (arguments != nullptr && count == 3 && arguments[2][0] != L'\0') {
        const std::wstring command = arguments[1];
        if (command == L"add" || command == L"remove") {
            result = changePath(command == L"add", arguments[2]);
        }
    }
    LocalFree(arguments);
    return result;
}
