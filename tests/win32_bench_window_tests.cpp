// zelmark-updater.exe --bench under wine, driven through its window's messages as a user would
// drive it, against the stand-in USB library's bench of Zelmarks. Needs a display (Xvfb).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchcontrolids.h"
#include "benchwindowdriver.h"
#include "firmwareimage.h"
#include "tempdir.h"
#include "updaterprocess.h"
#include "zelmarkemulator.h"

using namespace zelmark;
using namespace zelmark::win32::bench;
using namespace std::chrono_literals;

namespace {

std::filesystem::path programFolder() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

const std::filesystem::path UpdaterProgram = programFolder() / "zelmark-updater.exe";

// Four Zelmarks: 0 and 1 fit, 2 is of another model, 3 fits and its cable is pulled when block
// frame 40 arrives.
constexpr const char* FourDevices = "devices=4;@2:preset=other-model;@3:unplugAt=40";

struct BenchWindow : ::testing::Test {
    TempDir dir;

    std::unique_ptr<BenchWindowDriver> start(const std::string& settings,
                                             const std::wstring& arguments = L"--bench") {
        const std::wstring all = L"programmingUs=200;flash=" + dir.file("flash.bin").wstring() +
                                 L";log=" + dir.file("wire.log").wstring() + L";" +
                                 std::wstring(settings.begin(), settings.end());
        SetEnvironmentVariableW(L"ZELMARK_STANDIN", all.c_str());
        auto process = std::make_unique<UpdaterProcess>(UpdaterProgram, dir.path(), arguments,
                                                        WindowClassName);
        SetEnvironmentVariableW(L"ZELMARK_STANDIN", nullptr);
        return std::make_unique<BenchWindowDriver>(std::move(process));
    }
    std::vector<std::uint8_t> flashOf(unsigned device) {
        return TempDir::read(dir.file("flash-" + std::to_string(device) + ".bin"));
    }
    // Waits until the list shows a row per device, each read.
    static void waitForRows(BenchWindowDriver& bench, std::size_t count) {
        ASSERT_NE(bench.window(), nullptr) << bench.process().state();
        ASSERT_TRUE(UpdaterProcess::waitUntil([&] {
            const auto rows = bench.rows();
            return rows.size() == count &&
                   std::none_of(rows.begin(), rows.end(),
                                [](const auto& row) { return row.status() == L"reading..."; });
        })) << describe(bench);
    }
    // Presses the update button's way (click or Enter done by the caller) through the question.
    static HWND waitForQuestion(BenchWindowDriver& bench) {
        HWND dialog = nullptr;
        UpdaterProcess::waitUntil([&] { return (dialog = bench.question()) != nullptr; });
        return dialog;
    }
    static bool waitForSummary(BenchWindowDriver& bench) {
        return UpdaterProcess::waitUntil([&] { return !bench.text(SummaryId).empty(); }, 120s);
    }
    static std::string describe(BenchWindowDriver& bench) {
        std::string said = bench.process().state() + "; rows:";
        for (const auto& row : bench.rows()) {
            said += std::string("\n  ") + (row.ticked ? "[x]" : "[ ]");
            for (std::size_t i = 1; i < row.cells.size(); ++i) {
                said += " | " + narrow(row.cells[i]);
            }
        }
        return said + "\n  update: " + narrow(bench.text(UpdateId)) +
               "\n  why not: " + narrow(bench.text(WhyNotId)) +
               "\n  summary: " + narrow(bench.text(SummaryId));
    }
    static std::wstring clipboardText() {
        std::wstring text;
        if (!OpenClipboard(nullptr)) {
            return L"<clipboard not open>";
        }
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const wchar_t*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return text;
    }
};

// How each of the four devices stands before and after a round, and whether its flash got the
// image.
struct DeviceOutcome {
    const wchar_t* where;
    bool tickedBefore;
    const wchar_t* statusBefore;
    const wchar_t* statusAfter;
    bool flashHoldsImage;
};

const DeviceOutcome FourOutcomes[] = {
    {L"SiUSBXp.dll device 0", true, L"fits", L"updated", true},
    {L"SiUSBXp.dll device 1", true, L"fits", L"updated", true},
    {L"SiUSBXp.dll device 2", false, L"refused: model 3099, the image is for model 3098",
     L"refused: model 3099, the image is for model 3098", false},
    {L"SiUSBXp.dll device 3", true, L"fits",
     L"gone at block 40 of 91 (flash 0x8E00). It keeps its updater: connect it again and update "
     L"it again.",
     false},
};

TEST_F(BenchWindow, RoundUpdatesTheFittingOnesAndSaysHowEachEnded) {
    auto bench = start(FourDevices);
    waitForRows(*bench, 4);
    EXPECT_EQ(bench->process().title(), L"Zelmark Service Bench");
    EXPECT_EQ(bench->columns(),
              (std::vector<std::wstring>{L"Update", L"Device", L"USB serial", L"Serial", L"Model",
                                         L"Version", L"Updater", L"State"}));
    EXPECT_EQ(bench->text(LookingId), L"4 Zelmarks are attached.");
    EXPECT_EQ(bench->text(UpdateId), L"Update the 3 Zelmarks that fit");
    EXPECT_TRUE(bench->enabled(UpdateId));
    EXPECT_FALSE(bench->enabled(StopId));
    EXPECT_FALSE(bench->enabled(CopySummaryId));
    std::vector<BenchWindowDriver::Row> rows = bench->rows();
    ASSERT_EQ(rows.size(), std::size(FourOutcomes));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DeviceOutcome& expected = FourOutcomes[i];
        EXPECT_EQ(rows[i].cells[1], expected.where);
        EXPECT_EQ(rows[i].ticked, expected.tickedBefore) << narrow(expected.where);
        EXPECT_EQ(rows[i].status(), expected.statusBefore);
        // The row as a screen reader says it: where it is and its state.
        EXPECT_EQ(rows[i].cells[0].find(expected.where), 0u) << narrow(rows[i].cells[0]);
        EXPECT_NE(rows[i].cells[0].find(expected.statusBefore), std::wstring::npos)
            << narrow(rows[i].cells[0]);
    }

    bench->click(UpdateId);
    HWND dialog = waitForQuestion(*bench);
    ASSERT_NE(dialog, nullptr) << describe(*bench);
    EXPECT_NE(bench->questionText(dialog).find(L"to the 3 Zelmarks that fit?"), std::wstring::npos)
        << narrow(bench->questionText(dialog));
    ASSERT_TRUE(bench->answer(dialog, L"Send"));
    ASSERT_TRUE(waitForSummary(*bench)) << describe(*bench);

    EXPECT_EQ(bench->text(SummaryId), L"2 of 4 updated.");
    rows = bench->rows();
    ASSERT_EQ(rows.size(), std::size(FourOutcomes));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].status(), FourOutcomes[i].statusAfter) << describe(*bench);
        EXPECT_NE(rows[i].cells[0].find(FourOutcomes[i].statusAfter), std::wstring::npos);
    }
    // Nothing is ticked now: the update button stays off and says why.
    EXPECT_FALSE(bench->enabled(UpdateId));
    EXPECT_EQ(bench->text(WhyNotId), L"Tick the Zelmarks to update.");
    EXPECT_FALSE(bench->enabled(StopId));
    ASSERT_TRUE(bench->enabled(CopySummaryId));
    bench->click(CopySummaryId);
    EXPECT_TRUE(UpdaterProcess::waitUntil([&] {
        return clipboardText().find(L"2 of 4 updated.") != std::wstring::npos;
    })) << narrow(clipboardText());

    bench->process().close();
    ASSERT_EQ(bench->process().waitForExit(), std::optional<DWORD>(0));
    for (unsigned device = 0; device < std::size(FourOutcomes); ++device) {
        EXPECT_EQ(flashHoldsImage(flashOf(device), embeddedImage()),
                  FourOutcomes[device].flashHoldsImage)
            << "device " << device;
    }
    // The device of another model was sent no block frame, as an updated one's wire shows them.
    const auto wire = [&](unsigned device) {
        const auto log = TempDir::read(dir.file("wire-" + std::to_string(device) + ".log"));
        return std::string(log.begin(), log.end());
    };
    EXPECT_NE(wire(0).find("block 1 at"), std::string::npos) << wire(0).substr(0, 400);
    EXPECT_EQ(wire(2).find("block 1 at"), std::string::npos) << wire(2).substr(0, 400);
}

}  // namespace
