/*
 * Checks the firmware image the program carries, through the header accessors, the flash-region
 * mapping and the block layout. Also checks the helpers that turn versions and models into text
 * and decide which main firmware versions count. The embedded image is tested for fixed byte
 * values, for zero padding after the header fields, and for erased or zeroed flash regions.
 * TestImage builds a header with chosen fields, so byte order and extreme values can be tested
 * apart from the embedded image.
 */
#include <gtest/gtest.h>

#include <vector>

#include "firmwareimage.h"
#include "imageheader.h"
#include "testimages.h"
#include "versiontext.h"

using namespace zelmark;

// The header values of the firmware image this program carries: Zelmark (3098), version 1.05.
TEST(EmbeddedImage, HeaderHoldsTheValuesOfTheImageThisProgramCarries) {
    const ImageBytes image = embeddedImage();
    // The stored array may be longer than the image it holds, but never shorter.
    EXPECT_GE(FirmwareImageStoredSize, FirmwareImageSize);
    // The first 16 bytes are compared as a whole vector, so a failure prints both sequences.
    const std::vector<std::uint8_t> preamble(image.begin(), image.begin() + 16);
    EXPECT_EQ(preamble,
              (std::vector<std::uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x55, 0x55,
                                         0x55, 0x55, 0x55, 0x55, 0x55, 0xCC}));
    EXPECT_EQ(TargetCode(image), 0xB2);
    EXPECT_EQ(ModelCode(image), 3098);  // bytes 1A 0C, low byte first: not 6668
    EXPECT_EQ(MainVersion(image), 105);
    EXPECT_EQ(MinUpdaterVersion(image), 100);
    EXPECT_EQ(Submodel(image), 1);
    EXPECT_EQ(MainFirmwareVersion(image), 0);
    // Bytes 37 through 127 must all be zero. ASSERT stops at the first nonzero byte instead of
    // reporting every one after it.
    for (std::size_t i = 37; i < 128; ++i) {
        ASSERT_EQ(image[i], 0) << "offset " << i;
    }
}

TEST(EmbeddedImage, DevelopmentImageHasItsFlashRegions) {
    const ImageBytes image = embeddedImage();
    // Turns a flash address into an image index by adding its distance from FlashStart to
    // CodeAreaOffset.
    auto flash = [&](unsigned address) { return image[CodeAreaOffset + (address - FlashStart)]; };
    // The reset vector, the last word of the vector table, points at the start of the code.
    EXPECT_EQ(image[VectorTableOffset + 30] + 256 * image[VectorTableOffset + 31], 0x4000);
    // These addresses must read as 0xFF.
    for (unsigned a : {0xD764u, 0xDFFFu, 0xF000u, 0xF5FFu}) {
        EXPECT_EQ(flash(a), 0xFF) << std::hex << a;
    }
    // These addresses must read as zero.
    for (unsigned a : {0xE000u, 0xE200u, 0xEFFFu}) {
        EXPECT_EQ(flash(a), 0x00) << std::hex << a;
    }
}

TEST(ImageLayout, BlocksMapOntoFlash) {
    // Block 1 starts at image offset 160 and flash address 0x4000, where the reset vector points.
    EXPECT_EQ(codeBlockImageOffset(1), 160u);
    EXPECT_EQ(codeBlockFlashAddress(1), 0x4000);
    EXPECT_EQ(codeBlockImageOffset(82), MainFirmwareVersionOffset);  // first byte of block 82
    EXPECT_EQ(MainFirmwareVersionOffset, 41632u);
    EXPECT_EQ(codeBlockFlashAddress(82), 0xE200);
    // These numbers imply 512-byte blocks. For block 82: 0x4000 + 81×512 = 0xE200, and 160 +
    // 81×512 = 41632. Block 91 then ends at 0xF5FF and at the last byte of the image, so
    // FirmwareImageSize is 160 + 91×512 = 46752.
    EXPECT_EQ(codeBlockImageOffset(91) + BlockSize - 1, FirmwareImageSize - 1);
    EXPECT_EQ(codeBlockFlashAddress(91) + BlockSize - 1, 0xF5FF);
}

TEST(ImageHeader, FieldsReadLowByteFirst) {
    TestImage image;
    // 0x1B0C has different high and low bytes, so reading them in the wrong order gives a
    // different value. 65535 is the largest 16-bit value, and 254 is the top of the named firmware
    // range.
    image.model(0x1B0C).mainVersion(65535).mainFirmware(254);
    EXPECT_EQ(ModelCode(image.view()), 0x1B0C);
    EXPECT_EQ(MainVersion(image.view()), 65535);
    EXPECT_EQ(MainFirmwareVersion(image.view()), 254);
}

// A version is shown as hundredths: 105 gives "1.05". The remainder is padded to two digits, so 5
// gives "0.05", and large values keep every digit, so 65535 gives "655.35".
TEST(VersionText, FormatsHundredths) {
    const std::pair<unsigned, const char*> cases[] = {
        {105, "1.05"},   {100, "1.00"},     {5, "0.05"},  {0, "0.00"},
        {1000, "10.00"}, {65535, "655.35"}, {254, "2.54"}};
    for (const auto& [version, text] : cases) {
        EXPECT_EQ(VersionText(version), text) << version;
    }
}

TEST(VersionText, ModelNames) {
    // Only 3098 has a name; any other model is shown as its decimal number.
    EXPECT_EQ(ModelText(3098), "Zelmark");
    EXPECT_EQ(ModelText(3099), "3099");
    EXPECT_EQ(ModelText(0), "0");
}

// Only 100 through 254 inclusive name a version. 0, the value in the embedded image, does not, and
// neither do 99 or 255.
TEST(MainFirmwareVersion, OnlyHundredTo254NameAVersion) {
    EXPECT_FALSE(namesMainFirmwareVersion(0));
    EXPECT_FALSE(namesMainFirmwareVersion(99));
    EXPECT_TRUE(namesMainFirmwareVersion(100));
    EXPECT_TRUE(namesMainFirmwareVersion(254));
    EXPECT_FALSE(namesMainFirmwareVersion(255));
}
