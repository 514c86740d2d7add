// zelmark-updater.exe --bench under wine, driven through its window's messages as a user would
// drive it, against the stand-in USB library's bench of Zelmarks. Needs a display (Xvfb).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchcontrolids.h"
#include "benchwindowdriver.h"
#include "controlids.h"
#include "controls.h"
#include "designfont.h"
#include "dpi.h"
#include "firmwareimage.h"
#include "recordfolder.h"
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

// Two Zelmarks that fit; device 1 answers nothing from its fifth block frame on, so that a round
// stays on its way.
constexpr const char* TwoDevicesTheSecondFallingSilent = "devices=2;@1:silentFrom=5";

struct BenchWindow : ::testing::Test {
    TempDir dir;

    // A language a test chose is not left for the programs of other tests to start in.
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tarvik\\Zelmark Updater");
    }

    std::unique_ptr<BenchWindowDriver> start(const std::string& settings) {
        return std::make_unique<BenchWindowDriver>(
            startProcess(settings, L"--bench", WindowClassName));
    }
    std::unique_ptr<UpdaterProcess> startProcess(const std::string& settings,
                                                 const std::wstring& arguments,
                                                 const wchar_t* windowClass) {
        const std::wstring all = L"programmingUs=200;flash=" + dir.file("flash.bin").wstring() +
                                 L";log=" + dir.file("wire.log").wstring() + L";" +
                                 std::wstring(settings.begin(), settings.end());
        SetEnvironmentVariableW(L"ZELMARK_STANDIN", all.c_str());
        auto process =
            std::make_unique<UpdaterProcess>(UpdaterProgram, dir.path(), arguments, windowClass);
        SetEnvironmentVariableW(L"ZELMARK_STANDIN", nullptr);
        return process;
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
    // Presses Update, sends, and waits until device 1's transfer is on its way (with
    // TwoDevicesTheSecondFallingSilent it then stays there).
    static void startRoundUntilTheSecondIsSending(BenchWindowDriver& bench) {
        waitForRows(bench, 2);
        bench.click(UpdateId);
        HWND dialog = waitForQuestion(bench);
        ASSERT_NE(dialog, nullptr) << describe(bench);
        ASSERT_TRUE(bench.answer(dialog, L"Send"));
        ASSERT_TRUE(UpdaterProcess::waitUntil([&] {
            const auto rows = bench.rows();
            return rows.size() == 2 && rows[1].status().rfind(L"block ", 0) == 0;
        })) << describe(bench);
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

    // F5 reads the row with the focus (the first) again: its state is the new reading's.
    bench->key(bench->control(ListId), VK_F5);
    EXPECT_TRUE(UpdaterProcess::waitUntil([&] {
        const std::wstring status = bench->rows()[0].status();
        return status != L"updated" && status != L"reading...";
    })) << describe(*bench);
    std::cout << "read again: " << narrow(bench->rows()[0].status()) << "\n";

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

// Tab goes round the controls that are on, Space unticks the row with the focus, Enter presses
// the update button and the question's default answer, Esc closes the window.
TEST_F(BenchWindow, KeyboardAloneRunsARound) {
    auto bench = start(FourDevices);
    waitForRows(*bench, 4);
    HWND window = bench->window();
    HWND list = bench->control(ListId);
    const auto tab = [&] {
        HWND before = bench->focus(window);
        bench->key(before ? before : window, VK_TAB);
        return UpdaterProcess::waitUntil([&] { return bench->focus(window) != before; }, 5s);
    };
    for (int i = 0; i < 12 && bench->focus(window) != list; ++i) {
        ASSERT_TRUE(tab()) << "Tab moved the focus nowhere";
    }
    ASSERT_EQ(bench->focus(window), list);
    std::vector<int> visited;
    do {
        ASSERT_TRUE(tab()) << "Tab moved the focus nowhere";
        visited.push_back(GetDlgCtrlID(bench->focus(window)));
    } while (visited.size() < 12 && visited.back() != ListId);
    // Stop and Copy the summary are off before a round.
    EXPECT_EQ(visited,
              (std::vector<int>{UpdateId, VerifyId, OpenRecordsId, DanishId, EnglishId, ListId}));

    bench->key(list, VK_SPACE);  // the first row, which has the focus
    ASSERT_TRUE(UpdaterProcess::waitUntil([&] {
        return bench->text(UpdateId) == L"Update the 2 Zelmarks that fit";
    })) << describe(*bench);
    EXPECT_FALSE(bench->rows()[0].ticked);
    bench->key(list, VK_RETURN);
    HWND dialog = waitForQuestion(*bench);
    ASSERT_NE(dialog, nullptr) << describe(*bench);
    HWND answer = nullptr;
    ASSERT_TRUE(
        UpdaterProcess::waitUntil([&] { return (answer = bench->focus(dialog)) != nullptr; }));
    wchar_t caption[64] = {};
    GetWindowTextW(answer, caption, 64);
    EXPECT_EQ(std::wstring(caption), L"Send");
    bench->key(answer, VK_RETURN);
    ASSERT_TRUE(waitForSummary(*bench)) << describe(*bench);

    EXPECT_EQ(bench->text(SummaryId), L"1 of 4 updated.");
    const auto rows = bench->rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].status(), L"fits");
    EXPECT_EQ(rows[1].status(), L"updated");
    EXPECT_EQ(rows[3].status().rfind(L"gone at block 40 of 91", 0), 0u) << describe(*bench);
    bench->key(list, VK_ESCAPE);
    ASSERT_EQ(bench->process().waitForExit(), std::optional<DWORD>(0)) << describe(*bench);
    EXPECT_FALSE(flashHoldsImage(flashOf(0), embeddedImage()));
    EXPECT_TRUE(flashHoldsImage(flashOf(1), embeddedImage()));
}

// Esc during a round asks first; "Stop and close" stops the round and closes the window once it
// has ended. Device 1 answers nothing from its fifth block frame on.
TEST_F(BenchWindow, EscDuringARoundAsksAndClosesOnceTheRoundHasStopped) {
    auto bench = start(TwoDevicesTheSecondFallingSilent);
    ASSERT_NO_FATAL_FAILURE(startRoundUntilTheSecondIsSending(*bench));
    ASSERT_TRUE(UpdaterProcess::waitUntil([&] { return bench->question() == nullptr; }));

    bench->key(bench->control(ListId), VK_ESCAPE);
    HWND dialog = waitForQuestion(*bench);
    ASSERT_NE(dialog, nullptr) << describe(*bench);
    EXPECT_NE(bench->questionText(dialog).find(L"Stop the updates and close the window?"),
              std::wstring::npos)
        << narrow(bench->questionText(dialog));
    EXPECT_TRUE(IsWindow(bench->window()));
    ASSERT_TRUE(bench->answer(dialog, L"Stop and close"));
    EXPECT_EQ(bench->process().waitForExit(60s), std::optional<DWORD>(0)) << describe(*bench);
}

// A second start brings the bench window back and ends; the wizard is another window and opens
// beside it.
TEST_F(BenchWindow, SecondStartLeavesOneBenchWindowAndTheWizardOpensBesideIt) {
    auto first = start("devices=1");
    HWND window = first->window();
    ASSERT_NE(window, nullptr) << first->process().state();
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(UpdaterProcess::waitUntil([&] { return IsIconic(window) != FALSE; }));

    auto second = start("devices=1");
    EXPECT_EQ(second->process().waitForExit(), std::optional<DWORD>(0));
    EXPECT_EQ(second->process().window(0ms), nullptr);
    EXPECT_TRUE(UpdaterProcess::waitUntil([&] { return IsIconic(window) == FALSE; }));

    auto wizard = startProcess("devices=1", L"", win32::WindowClassName);
    EXPECT_NE(wizard->window(), nullptr) << wizard->state();
    wizard->close();
    EXPECT_EQ(wizard->waitForExit(), std::optional<DWORD>(0));
    first->process().close();
    EXPECT_EQ(first->process().waitForExit(), std::optional<DWORD>(0));
}

// During a round the session's end is held off; when it ends all the same, every device's record
// is written and the program ends. Device 1 answers nothing from its fifth block frame on, so the
// round runs on while it is asked again (ten tries of a second each).
TEST_F(BenchWindow, SessionEndIsHeldOffDuringARoundAndWritesEveryRecord) {
    const RecordFolder records(defaultRecordsFolder());
    const std::size_t recordsBefore = records.records().size();
    auto bench = start(TwoDevicesTheSecondFallingSilent);
    ASSERT_NO_FATAL_FAILURE(startRoundUntilTheSecondIsSending(*bench));
    EXPECT_FALSE(bench->enabled(UpdateId));
    EXPECT_TRUE(bench->enabled(StopId));
    EXPECT_EQ(bench->text(WhyNotId), L"Updating...");

    DWORD_PTR mayEnd = TRUE;
    ASSERT_TRUE(SendMessageTimeoutW(bench->window(), WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG,
                                    5000, &mayEnd));
    EXPECT_EQ(mayEnd, static_cast<DWORD_PTR>(FALSE));
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(bench->window(), WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    EXPECT_EQ(bench->process().waitForExit(5s), std::optional<DWORD>(130));

    const std::vector<std::filesystem::path> written = records.records();
    ASSERT_EQ(written.size(), recordsBefore + 2);
    const auto newest = TempDir::read(written.front());
    const auto second = TempDir::read(written[1]);
    const std::string both =
        std::string(newest.begin(), newest.end()) + std::string(second.begin(), second.end());
    EXPECT_NE(both.find("the Windows session ended"), std::string::npos) << both.substr(0, 2000);
}

// At 96, 120 and 144 dpi (wine takes it from the user's LogPixels setting when a program starts):
// every control inside the client area, none over another, each as wide as its caption needs, at
// the window's opening size, at its smallest, in Danish, and the list taking the room the window
// gains.
class BenchLayout : public BenchWindow, public ::testing::WithParamInterface<DWORD> {
protected:
    static constexpr const wchar_t* DesktopKey = L"Control Panel\\Desktop";
    void SetUp() override {
        DWORD size = sizeof(previous_);
        hadSetting_ = RegGetValueW(HKEY_CURRENT_USER, DesktopKey, L"LogPixels", RRF_RT_REG_DWORD,
                                   nullptr, &previous_, &size) == ERROR_SUCCESS;
        setLogPixels(GetParam());
    }
    void TearDown() override {
        BenchWindow::TearDown();
        if (hadSetting_) {
            setLogPixels(previous_);
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, DesktopKey, L"LogPixels");
        }
    }
    static void setLogPixels(DWORD dpi) {
        RegSetKeyValueW(HKEY_CURRENT_USER, DesktopKey, L"LogPixels", REG_DWORD, &dpi, sizeof(dpi));
    }

    static RECT placeOf(HWND window, HWND child) {
        RECT rect;
        GetWindowRect(child, &rect);
        MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // The caption's extent in the window's font at the DPI.
    static SIZE extentOf(const std::wstring& text, unsigned dpi) {
        HFONT font = win32::createDesignFont(win32::scaled(WindowFontPixels, dpi), false);
        HDC dc = GetDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, font);
        RECT extent{0, 0, 0, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
        DeleteObject(font);
        return {extent.right, extent.bottom};
    }
    static void checkLayout(BenchWindowDriver& bench, unsigned dpi, const char* when) {
        SCOPED_TRACE(when);
        HWND window = bench.window();
        RECT client;
        GetClientRect(window, &client);
        std::vector<std::pair<int, RECT>> places;
        for (int id = FirstId; id <= LastId; ++id) {
            const RECT rect = placeOf(window, bench.control(id));
            EXPECT_GE(rect.left, 0) << id;
            EXPECT_GE(rect.top, 0) << id;
            EXPECT_LE(rect.right, client.right) << id;
            EXPECT_LE(rect.bottom, client.bottom) << id;
            const std::wstring caption = bench.text(id);
            if (id != ListId && !caption.empty()) {
                const SIZE needs = extentOf(caption, dpi);
                // A push button's frame, a check box's box, take room beside the caption.
                const int beside = id == VerifyId   ? win32::scaled(13, dpi)
                                   : id >= UpdateId ? win32::scaled(8, dpi)
                                                    : 0;
                EXPECT_GE(rect.right - rect.left, needs.cx + beside) << narrow(caption);
                EXPECT_GE(rect.bottom - rect.top, needs.cy) << narrow(caption);
            }
            for (const auto& [other, place] : places) {
                RECT overlap;
                EXPECT_FALSE(IntersectRect(&overlap, &rect, &place)) << id << " over " << other;
            }
            places.emplace_back(id, rect);
        }
    }

private:
    DWORD previous_ = 0;
    bool hadSetting_ = false;
};

TEST_P(BenchLayout, ControlsFitTheirCaptionsWithoutOverlapping) {
    auto bench = start(FourDevices);
    waitForRows(*bench, 4);
    HWND window = bench->window();
    checkLayout(*bench, GetParam(), "opening size");

    // The smallest the window may be made.
    SetWindowPos(window, nullptr, 0, 0, 40, 40, SWP_NOMOVE | SWP_NOZORDER);
    RECT smallest;
    GetClientRect(window, &smallest);
    EXPECT_GT(smallest.right, 40);
    checkLayout(*bench, GetParam(), "smallest");
    const RECT listThen = placeOf(window, bench->control(ListId));

    RECT frame;
    GetWindowRect(window, &frame);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + 100,
                 frame.bottom - frame.top + 100, SWP_NOMOVE | SWP_NOZORDER);
    const RECT listNow = placeOf(window, bench->control(ListId));
    EXPECT_EQ(listNow.right - listNow.left, listThen.right - listThen.left + 100);
    EXPECT_EQ(listNow.bottom - listNow.top, listThen.bottom - listThen.top + 100);

    SetWindowPos(window, nullptr, 0, 0, 40, 40, SWP_NOMOVE | SWP_NOZORDER);
    bench->click(DanishId);
    ASSERT_TRUE(UpdaterProcess::waitUntil([&] {
        return bench->text(UpdateId) == L"Opdat\u00e9r de 3 Zelmark, som passer";
    })) << narrow(bench->text(UpdateId));
    EXPECT_EQ(bench->process().title(), L"Zelmark serviceb\u00e6nk");
    EXPECT_EQ(bench->columns().back(), L"Tilstand");
    checkLayout(*bench, GetParam(), "smallest, in Danish");
    bench->process().close();
    EXPECT_EQ(bench->process().waitForExit(), std::optional<DWORD>(0));
}

INSTANTIATE_TEST_SUITE_P(Dpi, BenchLayout, ::testing::Values(96, 120, 144),
                         [](const auto& test) { return std::to_string(test.param); });

// Each row's progress as the screen shows it: a bar in its state cell as long as the part of the
// image acknowledged. Device 1 answers nothing from its thirtieth block frame on and stays there
// for ten tries of a second each; device 0 is updated. It reads the screen, so it runs alone.
TEST_F(BenchWindow, ProgressIsABarInTheStateCell) {
    auto bench = start("devices=2;@1:silentFrom=30");
    waitForRows(*bench, 2);
    // The bar's share of the state cell's width along the cell's middle line.
    const auto barShare = [&](int item) {
        const RECT cell = bench->cellOnScreen(item, 7);
        HDC screen = GetDC(nullptr);
        int bar = 0;
        for (int x = cell.left; x < cell.right; ++x) {
            bar += GetPixel(screen, x, (cell.top + cell.bottom) / 2) == RGB(160, 220, 160);
        }
        ReleaseDC(nullptr, screen);
        return static_cast<double>(bar) / static_cast<double>(cell.right - cell.left);
    };
    EXPECT_EQ(barShare(1), 0.0);  // nothing sent yet: no bar
    bench->click(UpdateId);
    HWND dialog = waitForQuestion(*bench);
    ASSERT_NE(dialog, nullptr) << describe(*bench);
    ASSERT_TRUE(bench->answer(dialog, L"Send"));
    ASSERT_TRUE(UpdaterProcess::waitUntil([&] {
        const auto rows = bench->rows();
        return rows.size() == 2 && rows[0].status() == L"updated" &&
               rows[1].status() == L"block 29 of 91";
    })) << describe(*bench);
    // 28 of the 92 frames acknowledged (the vector block counted): a bar of about 0.30 of the
    // cell, the text over part of it.
    const double sending = barShare(1);
    EXPECT_GT(sending, 0.2);
    EXPECT_LT(sending, 0.31);
}

}  // namespace
