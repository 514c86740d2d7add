// Takes a picture of zelmark-updater.exe's window as Windows (here: wine) draws it, frame
// included, into a 24-bit BMP: win32_window_screenshot OUT.bmp [ready|bench]
// "ready": the stand-in device plugged in and read, UPDATE armed; "bench": the service bench
// window (--bench) after a round on four stand-in Zelmarks (two that fit, one of another model,
// one whose cable is pulled at block 40); otherwise the window as it opens. The program runs from
// this program's folder, beside the stand-in library.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchcontrolids.h"
#include "benchwindowdriver.h"
#include "tempdir.h"
#include "updaterprocess.h"

using namespace zelmark;
using namespace std::chrono_literals;

namespace {

bool writeBmp(const std::filesystem::path& file, HBITMAP bitmap, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file keeps its rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<char> pixels(static_cast<std::size_t>(stride * height));
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != height) {
        return false;
    }
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;  // "BM"
    header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    header.bfSize = header.bfOffBits + static_cast<DWORD>(pixels.size());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof(header));
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(BITMAPINFOHEADER));
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    return static_cast<bool>(out);
}

// The window as the screen shows it, frame included, into a BMP file.
bool grab(HWND window, const std::filesystem::path& file) {
    RECT frame;
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    const bool written = writeBmp(file, bitmap, width, height);
    DeleteObject(bitmap);
    return written;
}

// The service bench window after a round on four stand-in Zelmarks: 0 and 1 fit, 2 is of another
// model, 3 fits and its cable is pulled when block frame 40 arrives.
int benchPicture(const std::filesystem::path& folder, const std::filesystem::path& out) {
    using namespace zelmark::win32::bench;
    TempDir dir;
    const std::wstring settings = L"programmingUs=200;flash=" + dir.file("flash.bin").wstring() +
                                  L";log=" + dir.file("wire.log").wstring() +
                                  L";devices=4;@2:preset=other-model;@3:unplugAt=40";
    SetEnvironmentVariableW(L"ZELMARK_STANDIN", settings.c_str());
    BenchWindowDriver bench(std::make_unique<UpdaterProcess>(
        folder / "zelmark-updater.exe", dir.path(), L"--bench", WindowClassName));
    HWND window = bench.window();
    if (!window) {
        std::fprintf(stderr, "the bench window did not open: %s\n",
                     bench.process().state().c_str());
        return 1;
    }
    const bool read = UpdaterProcess::waitUntil([&] {
        const auto rows = bench.rows();
        return rows.size() == 4 && std::none_of(rows.begin(), rows.end(), [](const auto& row) {
                   return row.status() == L"reading...";
               });
    });
    if (!read || !bench.enabled(UpdateId)) {
        std::fprintf(stderr, "the four Zelmarks were not read: %s\n",
                     narrow(bench.text(WhyNotId)).c_str());
        return 1;
    }
    bench.click(UpdateId);
    HWND dialog = nullptr;
    UpdaterProcess::waitUntil([&] { return (dialog = bench.question()) != nullptr; });
    if (!dialog || !bench.answer(dialog, L"Send")) {
        std::fprintf(stderr, "no question to send the image\n");
        return 1;
    }
    if (!UpdaterProcess::waitUntil([&] { return bench.text(SummaryId) == L"2 of 4 updated."; },
                                   120s)) {
        std::fprintf(stderr, "the round did not end as it should: \"%s\"\n",
                     narrow(bench.text(SummaryId)).c_str());
        return 1;
    }
    std::this_thread::sleep_for(1s);  // let the window finish painting
    const bool written = grab(window, out);
    bench.process().close();
    bench.process().waitForExit();
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: win32_window_screenshot OUT.bmp [ready|bench]\n");
        return 2;
    }
    const std::string mode = argc > 2 ? argv[2] : "";
    const bool ready = mode == "ready";
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::filesystem::path folder = std::filesystem::path(self).parent_path();
    if (mode == "bench") {
        return benchPicture(folder, argv[1]);
    }
    TempDir dir;
    const std::filesystem::path cable = dir.file("cable.txt");
    std::ofstream(cable) << "cable=out\n";
    SetEnvironmentVariableW(L"ZELMARK_STANDIN", L"preset=fit");
    SetEnvironmentVariableW(L"ZELMARK_STANDIN_FILE", cable.wstring().c_str());
    UpdaterProcess updater(folder / "zelmark-updater.exe", dir.path());
    HWND window = updater.window();
    if (!window || !updater.waitForText(Control::Comment, TxtIntro)) {
        std::fprintf(stderr, "the window did not open: %s\n", updater.state().c_str());
        return 1;
    }
    if (ready) {
        updater.click(Control::GoBtn);
        updater.waitForText(Control::Comment, TxtTurnOn);
        updater.click(Control::GoBtn);
        updater.waitForText(Control::Comment, TxtConnect);
        std::ofstream(cable, std::ios::trunc) << "cable=in\n";
        if (!updater.waitForText(Control::Comment, TxtReadyWarning)) {
            std::fprintf(stderr, "the device was not read\n");
            return 1;
        }
    }
    std::this_thread::sleep_for(1s);  // let the window finish painting

    const bool written = grab(window, argv[1]);
    updater.close();
    updater.waitForExit();
    return written ? 0 : 1;
}
