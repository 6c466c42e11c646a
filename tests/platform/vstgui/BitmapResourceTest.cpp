// Bitmaps by resource id from the bundle's Resources folder, and the Windows bitmap decoder.

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Little-endian: the low byte goes first, e.g. v = 40 with 4 bytes writes 40, 0, 0, 0. `b` must
// already reach at + bytes.
void put(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    }
}

// A Windows bitmap file of width x height whose pixel (x, y) is colour(x, y) (8-bit files use the
// colour's red byte as palette index into a grey palette).
template <typename F>
std::vector<unsigned char> makeBmp(int width, int height, int bits, bool topDown, F colour) {
    // Rows are padded to whole 32-bit words. Width 3 at 24 bits gives (72 + 31) / 32 = 3 words =
    // 12 bytes (9 of pixels, 3 of padding). At 32 bits it is also 12 bytes, and at 8 bits it is 4.
    const std::size_t rowSize = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    const std::size_t paletteSize = bits == 8 ? 256 * 4 : 0;
    // 14-byte file header, 40-byte info header, then the palette (1024 bytes for 8 bits). A 24-bit
    // 3 x 2 file is 54 + 2 x 12 = 78 bytes.
    const std::size_t offset = 14 + 40 + paletteSize;
    std::vector<unsigned char> b(offset + rowSize * static_cast<std::size_t>(height), 0);
    b[0] = 'B';
    b[1] = 'M';
    // Header fields by offset: file size 2, pixel offset 10, info size 14, width 18, height 22,
    // planes 26, bit count 28. Compression at 30 stays 0, meaning uncompressed.
    put(b, 2, static_cast<std::uint32_t>(b.size()), 4);
    put(b, 10, static_cast<std::uint32_t>(offset), 4);
    put(b, 14, 40, 4);
    put(b, 18, static_cast<std::uint32_t>(width), 4);
    // A negative height marks a top-down file; its two's-complement bits are written unchanged.
    put(b, 22, static_cast<std::uint32_t>(topDown ? -height : height), 4);
    put(b, 26, 1, 2);
    put(b, 28, static_cast<std::uint32_t>(bits), 2);
    // Palette entry i is the grey (i, i, i) at 54 + 4i, with its fourth byte left 0.
    for (std::size_t i = 0; i < paletteSize / 4; ++i) {
        for (int c = 0; c < 3; ++c) {
            b[54 + i * 4 + static_cast<std::size_t>(c)] = static_cast<unsigned char>(i);
        }
    }
    for (int y = 0; y < height; ++y) {
        // Bottom-up files store the image's last row first.
        const int row = topDown ? y : height - 1 - y;
        unsigned char* p = b.data() + offset + rowSize * static_cast<std::size_t>(row);
        for (int x = 0; x < width; ++x) {
            const CColor c = colour(x, y);
            if (bits == 8) {
                p[x] = c.red;
            } else {
                // At 32 bits the fourth byte of each pixel stays 0.
                unsigned char* px = p + static_cast<std::size_t>(x) * static_cast<std::size_t>(bits / 8);
                px[0] = c.blue;
                px[1] = c.green;
                px[2] = c.red;
            }
        }
    }
    return b;
}

// Every pixel differs, e.g. (2, 1) gives red 70, green 40, blue 77.
CColor colourAt(int x, int y) {
    return MakeCColor(static_cast<std::uint8_t>(10 + 30 * x), static_cast<std::uint8_t>(10 + 30 * y), 77);
}
CColor greyAt(int x, int y) {
    // Values run from 0 to 160; (2, 1) gives 100, which as a palette index maps back to grey 100.
    const auto v = static_cast<std::uint8_t>(20 * x + 60 * y);
    return MakeCColor(v, v, v);
}

CColor pixelOf(const juce::Image& image, int x, int y) {
    const juce::Colour c = image.getPixelAt(x, y);
    // Alpha is compared too, not only the colour channels.
    return {c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha()};
}

TEST(BmpDecoder, DecodesTheUncompressedKinds) {
    struct Case {
        int bits;
        bool topDown;
        CColor (*colour)(int, int);
    };
    // 24 and 32 bits in both row orders, plus 8-bit bottom-up with the grey palette.
    for (const Case& c : {Case{24, false, colourAt}, Case{24, true, colourAt}, Case{32, false, colourAt},
                          Case{32, true, colourAt}, Case{8, false, greyAt}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, top-down " << c.topDown);
        const auto file = makeBmp(3, 2, c.bits, c.topDown, c.colour);
        const juce::Image image = kit::decodeBmp(file.data(), file.size());
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), 3);
        EXPECT_EQ(image.getHeight(), 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(pixelOf(image, x, y), c.colour(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(BmpDecoder, RefusesDamagedOrUnsupportedFiles) {
    // Each case damages one aspect of a valid 24-bit 3 x 2 file, and each must decode to an
    // invalid image.
    const auto good = makeBmp(3, 2, 24, false, colourAt);
    struct Case {
        const char* what;
        std::vector<unsigned char> file;
    };
    std::vector<Case> cases;
    // Only the last byte is missing, a padding byte of the top row, which bottom-up files store
    // last.
    cases.push_back({"cut short", std::vector<unsigned char>(good.begin(), good.end() - 1)});
    // 20 bytes end inside the info header.
    cases.push_back({"header only", std::vector<unsigned char>(good.begin(), good.begin() + 20)});
    auto magic = good;
    magic[0] = 'X';
    cases.push_back({"wrong magic", magic});
    auto compressed = good;
    put(compressed, 30, 1, 4);
    cases.push_back({"run-length compressed", compressed});
    auto huge = good;
    // A width this large needs rows far beyond the file's size.
    put(huge, 18, 0x7fffffff, 4);
    cases.push_back({"absurd width", huge});
    auto offset = good;
    // The pixel offset points near 4 GiB, far past the end of the file.
    put(offset, 10, 0xfffffff0u, 4);
    cases.push_back({"pixels past the end", offset});
    auto bits = good;
    put(bits, 28, 16, 2);
    cases.push_back({"16 bits", bits});
    for (const Case& c : cases) {
        EXPECT_FALSE(kit::decodeBmp(c.file.data(), c.file.size()).isValid()) << c.what;
    }
}

class ResourceFolder : public ::testing::Test {
protected:
    juce::TemporaryFile temp;
    // Declared after `temp` so it is initialised from it. The unique temporary path is then
    // created as a directory.
    juce::File folder = temp.getFile();

    void SetUp() override {
        ASSERT_TRUE(folder.createDirectory());
        kit::setResourcesFolder(folder.getFullPathName().toStdString());
    }
    void TearDown() override {
        // Restores the default folder before deleting, so later tests do not look into a removed
        // directory.
        kit::setResourcesFolder({});
        folder.deleteRecursively();
    }
    // An ASSERT here returns only from this helper, not from the calling test.
    void writeImage(const char* name, const juce::Image& image, juce::ImageFileFormat& format) {
        juce::FileOutputStream out(folder.getChildFile(name));
        ASSERT_TRUE(format.writeImageToStream(image, out));
    }
    void writeBytes(const char* name, const std::vector<unsigned char>& bytes) {
        ASSERT_TRUE(folder.getChildFile(name).replaceWithData(bytes.data(), bytes.size()));
    }
};

juce::Image solid(CColor c, int w = 3, int h = 2) {
    return kittest::makeImage(w, h, [c](int, int) { return c; });
}

// Id 42 maps to bmp00042 plus an extension, tried in the order png, bmp, jpg. Ids 45 and 46 check
// that png wins when present and that an undecodable png falls back to the bmp.
TEST_F(ResourceFolder, LoadsByIdTryingPngThenBmpThenJpg) {
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpg;
    writeImage("bmp00042.png", solid(kRedCColor, 5, 4), png);
    writeBytes("bmp00043.bmp", makeBmp(3, 2, 24, false, colourAt));
    writeImage("bmp00044.jpg", solid(kBlueCColor, 8, 8), jpg);
    writeImage("bmp00045.png", solid(kRedCColor), png);
    writeBytes("bmp00045.bmp", makeBmp(3, 2, 24, false, colourAt));
    writeBytes("bmp00046.png", {1, 2, 3}); // not an image: the bmp beside it is taken
    writeBytes("bmp00046.bmp", makeBmp(3, 2, 24, false, colourAt));

    CBitmap png42(42);
    ASSERT_TRUE(png42.isLoaded());
    EXPECT_EQ(png42.getWidth(), 5);
    EXPECT_EQ(png42.getHeight(), 4);
    EXPECT_EQ(pixelOf(png42.getImage(), 1, 1), kRedCColor);

    CBitmap bmp43(43);
    ASSERT_TRUE(bmp43.isLoaded());
    EXPECT_EQ(pixelOf(bmp43.getImage(), 2, 1), colourAt(2, 1));

    CBitmap jpg44(44);
    ASSERT_TRUE(jpg44.isLoaded());
    EXPECT_EQ(jpg44.getWidth(), 8);
    // JPEG is lossy, so blue is only expected within 8 of 255.
    EXPECT_NEAR(pixelOf(jpg44.getImage(), 4, 4).blue, 255, 8);

    EXPECT_EQ(pixelOf(CBitmap(45).getImage(), 0, 0), kRedCColor) << "png before bmp";
    EXPECT_EQ(pixelOf(CBitmap(46).getImage(), 0, 0), colourAt(0, 0));
}

TEST_F(ResourceFolder, MissingResourceGivesAnEmptyBitmapThatDrawsNothing) {
    // No file exists for id 7. The draw calls on the black 4 x 4 context must leave it black.
    CBitmap missing(7);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.getWidth(), 0);
    EXPECT_EQ(missing.getHeight(), 0);
    COffscreenContext context(nullptr, 4, 4, kBlackCColor);
    missing.draw(&context, CRect(0, 0, 4, 4));
    missing.drawTransparent(&context, CRect(0, 0, 4, 4));
    missing.drawAlphaBlend(&context, CRect(0, 0, 4, 4), CPoint(0, 0), 128);
    EXPECT_EQ(kittest::pixel(context, 2, 2), kBlackCColor);
}

TEST(BundleResources, DefaultFolderIsResourcesBesideTheBinary) {
    // The reset selects the default, a Resources folder next to the running executable.
    kit::setResourcesFolder({});
    const std::string folder = kit::getResourcesFolder();
    ASSERT_FALSE(folder.empty());
    const juce::File resources(folder);
    EXPECT_EQ(resources.getFileName(), "Resources");
    EXPECT_EQ(resources.getParentDirectory(),
              juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory());
}

} // namespace
