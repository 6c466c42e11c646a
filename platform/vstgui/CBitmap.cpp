/*
 * Loads and draws the editor's bitmaps. loadResourceImage finds "bmpNNNNN" in the bundle's
 * Resources folder, decoding .bmp files with decodeBmp and other formats with JUCE. CBitmap holds
 * the image and, on demand, a cached copy in which its transparent colour is cut out. Every draw
 * call ends in drawImage, which clips the source and target rectangles and paints at device
 * coordinates.
 */
#include "platform/vstgui/CBitmap.h"

#include "platform/vstgui/BundleResources.h"
#include "platform/vstgui/CDrawContext.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace {

// Little-endian value of `bytes` bytes: {0x36,0,0,0} gives 54.
std::uint32_t readLe(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// Caps each side so that rowSize * height stays far from overflowing and the image stays bounded.
constexpr std::int64_t kMaxBmpSide = 16384;

} // namespace

juce::Image kit::decodeBmp(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    constexpr std::size_t kFileHeader = 14;
    // The 14-byte file header plus a 40-byte info header must fit, so every fixed field read below
    // is inside the data.
    if (!bytes || size < kFileHeader + 40 || bytes[0] != 'B' || bytes[1] != 'M') {
        return {};
    }
    const std::uint64_t pixelOffset = readLe(bytes + 10, 4);
    const std::uint64_t infoSize = readLe(bytes + 14, 4);
    const auto width = static_cast<std::int32_t>(readLe(bytes + 18, 4));
    const auto rawHeight = static_cast<std::int32_t>(readLe(bytes + 22, 4));
    const std::uint32_t planes = readLe(bytes + 26, 2);
    const std::uint32_t bitCount = readLe(bytes + 28, 2);
    const std::uint32_t compression = readLe(bytes + 30, 4);
    std::uint64_t paletteCount = readLe(bytes + 46, 4);
    const bool topDown = rawHeight < 0;
    const std::int64_t height = topDown ? -static_cast<std::int64_t>(rawHeight) : rawHeight;
    if (infoSize < 40 || planes != 1 || compression != 0 || width <= 0 || width > kMaxBmpSide ||
        height <= 0 || height > kMaxBmpSide || (bitCount != 8 && bitCount != 24 && bitCount != 32)) {
        return {};
    }
    // Rows are padded to 4 bytes: a width of 3 at 24 bits gives (72 + 31) / 32 = 3 words, so 12
    // bytes per row for 9 bytes of pixels.
    const std::uint64_t rowSize = ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
    // The subtraction runs only after pixelOffset <= size has been checked, so it cannot wrap, and
    // all pixel rows lie inside the data.
    if (pixelOffset > size || rowSize * static_cast<std::uint64_t>(height) > size - pixelOffset) {
        return {};
    }
    const std::uint64_t paletteStart = kFileHeader + infoSize;
    if (bitCount == 8) {
        // A count of 0, or one past 256, means a full 256-entry palette, and that palette must
        // also fit in the data.
        if (paletteCount == 0 || paletteCount > 256) {
            paletteCount = 256;
        }
        if (paletteStart > size || paletteCount * 4 > size - paletteStart) {
            return {};
        }
    }

    juce::Image image(juce::Image::ARGB, width, static_cast<int>(height), false, juce::SoftwareImageType());
    juce::Image::BitmapData out(image, juce::Image::BitmapData::writeOnly);
    for (std::int64_t row = 0; row < height; ++row) {
        const unsigned char* src = bytes + pixelOffset + rowSize * static_cast<std::uint64_t>(row);
        // Bottom-up files store the last image row first: file row 0 lands at y = height - 1.
        const int y = static_cast<int>(topDown ? row : height - 1 - row);
        for (int x = 0; x < width; ++x) {
            juce::uint8 r = 0, g = 0, b = 0;
            if (bitCount == 8) {
                const std::uint64_t index = src[x];
                // An index beyond the palette leaves the pixel black instead of reading outside
                // it.
                if (index < paletteCount) {
                    const unsigned char* entry = bytes + paletteStart + index * 4;
                    b = entry[0];
                    g = entry[1];
                    r = entry[2];
                }
            } else {
                const unsigned char* px = src + static_cast<std::size_t>(x) * (bitCount / 8);
                b = px[0];
                g = px[1];
                r = px[2];
            }
            // The fourth byte of 32-bit pixels is unused in uncompressed files: pixels are opaque.
            out.setPixelColour(x, y, juce::Colour(r, g, b));
        }
    }
    return image;
}

juce::Image kit::loadResourceImage(long resourceId) {
    const std::string folder = getResourcesFolder();
    if (folder.empty()) {
        return {};
    }
    char name[32];
    // An id of 42 gives "bmp00042"; the extensions are tried in order, and a file that exists but
    // fails to decode lets the next one be tried.
    std::snprintf(name, sizeof name, "bmp%05ld", resourceId);
    const juce::File dir(juce::String::fromUTF8(folder.c_str()));
    for (const char* extension : {".png", ".bmp", ".jpg"}) {
        const juce::File file = dir.getChildFile(juce::String(name) + extension);
        if (!file.existsAsFile()) {
            continue;
        }
        juce::Image image;
        if (juce::String(extension) == ".bmp") {
            juce::MemoryBlock block;
            if (file.loadFileAsData(block)) {
                image = decodeBmp(block.getData(), block.getSize());
            }
        } else {
            image = juce::ImageFileFormat::loadFrom(file);
        }
        if (image.isValid()) {
            return image;
        }
    }
    return {};
}

CBitmap::CBitmap(long id) : resourceId(id) {
    // An opaque file stays RGB: no converted copy to make, and drawing it copies its pixels
    // instead of blending them.
    const juce::Image loaded = kit::loadResourceImage(id);
    // Formats other than RGB are converted to ARGB so that drawing blends their alpha; an invalid
    // image is kept as it is, and isLoaded then answers false.
    image = std::make_unique<juce::Image>(loaded.isValid() && loaded.getFormat() != juce::Image::RGB
                                              ? loaded.convertedToFormat(juce::Image::ARGB)
                                              : loaded);
}

CBitmap::CBitmap(const juce::Image& source) {
    image = std::make_unique<juce::Image>(source.isValid() ? source.convertedToFormat(juce::Image::ARGB)
                                                           : juce::Image());
    // When the source is already ARGB, the conversion can hand back the same shared pixels, so
    // they are duplicated to keep the bitmap from changing with the source.
    if (image->isValid() && image->getFormat() == source.getFormat()) {
        image->duplicateIfShared();
    }
}

CBitmap::~CBitmap() = default;

CCoord CBitmap::getWidth() const {
    return image->isValid() ? image->getWidth() : 0;
}
CCoord CBitmap::getHeight() const {
    return image->isValid() ? image->getHeight() : 0;
}
bool CBitmap::isLoaded() const {
    return image->isValid();
}

void CBitmap::setTransparentColor(const CColor& color) {
    if (color == transparentColor) {
        return;
    }
    transparentColor = color;
    // The cached keyed image belongs to the old colour; the next transparent draw rebuilds it.
    keyed.reset();
}

const juce::Image& CBitmap::keyedImage() {
    if (!keyed) {
        // A copy of its own with an alpha channel, whatever the format of the bitmap.
        keyed = std::make_unique<juce::Image>(image->getFormat() == juce::Image::ARGB
                                                  ? image->createCopy()
                                                  : image->convertedToFormat(juce::Image::ARGB));
        juce::Image::BitmapData data(*keyed, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < data.height; ++y) {
            for (int x = 0; x < data.width; ++x) {
                const juce::Colour c = data.getPixelColour(x, y);
                // Only visible pixels matching the colour's red, green and blue are cleared; the
                // colour's own alpha is not compared.
                if (c.getAlpha() > 0 && c.getRed() == transparentColor.red &&
                    c.getGreen() == transparentColor.green && c.getBlue() == transparentColor.blue) {
                    data.setPixelColour(x, y, juce::Colours::transparentBlack);
                }
            }
        }
    }
    return *keyed;
}

void CBitmap::drawImage(CDrawContext* context, const juce::Image& source, const CRect& rect,
                        const CPoint& offset, float opacity) {
    if (!context || !source.isValid() || opacity <= 0.0f) {
        return;
    }
    CRect dest = rect;
    // normalize puts the rectangle's corners in order, so the width and height used for the source
    // rectangle are not negative.
    dest.normalize();
    CRect src(offset, CPoint(dest.width(), dest.height()));
    // The rectangles are clipped together, so a part of the source outside the image also drops
    // the matching part of the target.
    kit::clipSourceAndDest(source.getWidth(), source.getHeight(), src, dest);
    if (src.isEmpty()) {
        return;
    }
    const CRect d = context->toDevice(dest);
    juce::Graphics& g = context->graphics();
    g.setOpacity(opacity);
    g.drawImageAt(source.getClippedImage({static_cast<int>(src.left), static_cast<int>(src.top),
                                          static_cast<int>(src.width()), static_cast<int>(src.height())}),
                  static_cast<int>(d.left), static_cast<int>(d.top));
    // The opacity goes back to 1 so that later drawing on the shared context is not faded.
    g.setOpacity(1.0f);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    drawImage(context, *image, rect, offset, 1.0f);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    if (image->isValid()) {
        drawImage(context, keyedImage(), rect, offset, 1.0f);
    }
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset,
                             unsigned char alpha) {
    // An alpha of 255 draws at full opacity, 128 at about 0.5, and 0 draws nothing.
    drawImage(context, *image, rect, offset, static_cast<float>(alpha) / 255.0f);
}
