// Writes the picture on the Windows installer's welcome and finish pages from the window's
// artwork: zelmark-installer-bitmap FILE.bmp gives a 164 x 314 BMP, 24 bits a pixel, the size
// NSIS's Modern UI shows there: the stopwatch drawn large on white, the two language flags below
// it. A build tool for the machine that builds (it never ships); it writes no time or anything
// else of the build, so every build gives the same bytes.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

#include "artwork.h"

namespace {

using zelmark::artwork::Picture;

constexpr int Width = 164;
constexpr int Height = 314;
constexpr std::uint32_t Background = 0xFFFFFFFF;

// The stopwatch, its design's proportions kept, and the flags doubled, side by side below it.
constexpr int IconLeft = 22;
constexpr int IconTop = 52;
constexpr int IconDrawnWidth = 120;
constexpr int IconDrawnHeight = 146;
constexpr int FlagScale = 2;
constexpr int FlagTop = 232;
constexpr int FlagGap = 8;

// Source over destination for a non-premultiplied pixel on an opaque one.
std::uint32_t over(std::uint32_t destination, std::uint32_t source) {
    const std::uint32_t alpha = source >> 24;
    std::uint32_t out = 0xFF000000;
    for (int shift : {16, 8, 0}) {
        const std::uint32_t s = source >> shift & 0xFF;
        const std::uint32_t d = destination >> shift & 0xFF;
        out |= (s * alpha + d * (255 - alpha) + 127) / 255 << shift;
    }
    return out;
}

void draw(Picture& canvas, const Picture& picture, int left, int top, int scale) {
    for (int y = 0; y < picture.height * scale; ++y) {
        for (int x = 0; x < picture.width * scale; ++x) {
            std::uint32_t& pixel =
                canvas.pixels[static_cast<std::size_t>((top + y) * canvas.width + left + x)];
            pixel = over(pixel, picture.at(x / scale, y / scale));
        }
    }
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The BMP file: BITMAPFILEHEADER, BITMAPINFOHEADER, then the rows bottom-up in blue, green, red,
// each padded to 32 bits.
std::vector<std::uint8_t> bmpFile(const Picture& picture) {
    const int stride = (picture.width * 3 + 3) / 4 * 4;
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(stride * picture.height);
    constexpr std::uint32_t HeaderBytes = 14 + 40;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, HeaderBytes + pixelBytes);
    put32(out, 0);  // reserved
    put32(out, HeaderBytes);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(picture.width));
    put32(out, static_cast<std::uint32_t>(picture.height));  // positive: bottom-up
    put16(out, 1);                                           // planes
    put16(out, 24);                                          // bits per pixel
    put32(out, 0);                                           // BI_RGB
    put32(out, pixelBytes);
    put32(out, 2835);  // 72 dots per inch, in dots per metre
    put32(out, 2835);
    put32(out, 0);  // no palette
    put32(out, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t pixel = picture.at(x, y);
            out.push_back(static_cast<std::uint8_t>(pixel));
            out.push_back(static_cast<std::uint8_t>(pixel >> 8));
            out.push_back(static_cast<std::uint8_t>(pixel >> 16));
        }
        out.insert(out.end(), static_cast<std::size_t>(stride - picture.width * 3), 0);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zelmark-installer-bitmap FILE.bmp\n";
        return 2;
    }
    Picture canvas{Width, Height, {}};
    canvas.pixels.assign(static_cast<std::size_t>(Width * Height), Background);
    draw(canvas, zelmark::artwork::programIcon(IconDrawnWidth, IconDrawnHeight), IconLeft, IconTop,
         1);
    const Picture flags[] = {zelmark::artwork::flagPicture(zelmark::Flag::Denmark),
                             zelmark::artwork::flagPicture(zelmark::Flag::UnitedKingdom)};
    const int flagWidth = flags[0].width * FlagScale;
    int left = (Width - 2 * flagWidth - FlagGap) / 2;
    for (const Picture& flag : flags) {
        draw(canvas, flag, left, FlagTop, FlagScale);
        left += flagWidth + FlagGap;
    }

    const std::vector<std::uint8_t> file = bmpFile(canvas);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::cerr << "zelmark-installer-bitmap: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
