// Linked into the Linux test programs that run a window or one of the programs: before any test
// runs, the user's folders for state and settings point into the build's scratch home, and the
// language is English. So no test writes update records or a remembered language into the
// tester's own folders, and none starts in Danish because the tester's machine speaks it. A test
// that needs other values sets them itself.
#include <cstdlib>

namespace {

const bool scratchHome = [] {
    ::setenv("XDG_STATE_HOME", ZELMARK_SCRATCH_HOME "/state", 1);
    ::setenv("XDG_CONFIG_HOME", ZELMARK_SCRATCH_HOME "/config", 1);
    ::setenv("LANGUAGE", "en", 1);
    return true;
}();

}  // namespace
