// Linked into the Windows test programs that start zelmark-updater.exe: every test starts with no
// language remembered in the test session's registry, so that a flag one test presses is not the
// language the next test's window starts in. A test that needs a remembered value sets it itself.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

class ForgetLanguage final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tarvik\\Zelmark Updater");
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetLanguage);
    return true;
}();

}  // namespace
