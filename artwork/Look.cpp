/*
 * Holds the shared look: cable colours, fonts loaded on first use from fixed DejaVu files, fitted
 * legends, frame-by-frame drawing into one image, colour keying, grain, lamps and screws. A
 * painter gives drawFrames a callback, which is called once per frame with the origin moved to
 * that frame's top and the clip limited to it. Keyed entries are then flattened by keyOut. The
 * four Fonts calls share one static cache of faces, which stays filled until release empties it.
 */
#include "artwork/Look.h"

#include <array>
#include <stdexcept>

namespace artwork {

namespace colours {
// Flavours 1 to 4 have their own colours. Every other value falls to the near-white default, 5 as
// well as 0 or negatives.
juce::Colour cable(int flavour) {
    switch (flavour) {
    case 1:
        return juce::Colour(0xffd9483b);
    case 2:
        return juce::Colour(0xffe5c02c);
    case 3:
        return juce::Colour(0xff68b270);
    case 4:
        return juce::Colour(0xff3f82d4);
    default:
        return juce::Colour(0xffd2d6dc);
    }
}
} // namespace colours

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

enum Face { kRegular, kBold, kCondensed, kCondensedBold, kFaceCount };
constexpr std::array<const char*, kFaceCount> kFaceFiles{
    "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Bold.ttf"};

// A function-local static, so the cache exists from first use. Release resets its slots and the
// next fontOf reloads them.
std::array<juce::Typeface::Ptr, kFaceCount>& faces() {
    static std::array<juce::Typeface::Ptr, kFaceCount> loaded;
    return loaded;
}

juce::Font fontOf(Face face, float height) {
    auto& slot = faces()[face];
    // Only an empty slot reads the file, so each face is read once until release. A missing or
    // unreadable file throws with its full path.
    if (slot == nullptr) {
        const juce::File file(juce::String(kFontFolder) + kFaceFiles[face]);
        juce::MemoryBlock data;
        if (!file.loadFileAsData(data)) {
            throw std::runtime_error("cannot read the font " + file.getFullPathName().toStdString() +
                                     " (package fonts-dejavu-core)");
        }
        slot = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    }
    return juce::Font(slot).withHeight(height);
}

} // namespace

juce::Font Fonts::regular(float height) {
    return fontOf(kRegular, height);
}
juce::Font Fonts::bold(float height) {
    return fontOf(kBold, height);
}
juce::Font Fonts::condensed(float height) {
    return fontOf(kCondensed, height);
}
juce::Font Fonts::condensedBold(float height) {
    return fontOf(kCondensedBold, height);
}
void Fonts::release() {
    for (auto& face : faces()) {
        face = nullptr;
    }
}

void drawLegend(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                const juce::Font& font, juce::Colour colour, juce::Justification justification) {
    auto fitted = font;
    const auto width = font.getStringWidthFloat(text);
    // Only text that is too wide is squeezed, and never below 55% width. For example, a 100 px
    // string in a 40 px box would need 0.4, so it gets 0.55 and still overflows the box. The width
    // check keeps the division from being by zero.
    if (width > box.getWidth() && width > 0.0f) {
        fitted.setHorizontalScale(juce::jmax(0.55f, box.getWidth() / width));
    }
    g.setColour(colour);
    g.setFont(fitted);
    // The last argument turns ellipsis off, so a squeezed string is drawn whole.
    g.drawText(text, box, justification, false);
}

juce::Image drawFrames(const BitmapEntry& entry, const std::function<void(juce::Graphics&, int)>& paint,
                       juce::Colour background) {
    // The image starts cleared to transparent, and the loop fills it with frames stacked at
    // frameHeight steps.
    juce::Image image(juce::Image::ARGB, entry.width, entry.height(), true, juce::SoftwareImageType());
    {
        // The Graphics lives only inside this block, so all drawing is done before keyOut reads
        // the pixels.
        juce::Graphics g(image);
        for (int frame = 0; frame < entry.frames; ++frame) {
            // Saving the state per frame undoes the previous frame's clip and origin. For frame 2
            // with frameHeight 40, the painter draws at local rows 0 to 40, which land in image
            // rows 80 to 120.
            juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(0, frame * entry.frameHeight, entry.width, entry.frameHeight);
            g.setOrigin(0, frame * entry.frameHeight);
            paint(g, frame);
        }
    }
    if (entry.keyed) {
        keyOut(image, background);
    }
    return image;
}

void keyOut(juce::Image& image, juce::Colour matte) {
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            const auto colour = pixels.getPixelColour(x, y);
            // The threshold is half cover: alpha 127 becomes the pure key colour, while alpha 128
            // becomes opaque, blended over the matte.
            if (colour.getAlpha() < 128) {
                pixels.setPixelColour(x, y, colours::key);
            } else {
                pixels.setPixelColour(x, y, matte.overlaidWith(colour));
            }
        }
    }
}

void drawGrain(juce::Graphics& g, juce::Rectangle<int> area, std::uint32_t seed, float strength) {
    if (area.isEmpty()) {
        return;
    }
    juce::Image grain(juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData pixels(grain, juce::Image::BitmapData::writeOnly);
        Noise noise(seed);
        // The same seed and size always give the same pattern. Values above 0.5 lighten and values
        // below darken, with alpha reaching at most half of strength.
        for (int y = 0; y < area.getHeight(); ++y) {
            for (int x = 0; x < area.getWidth(); ++x) {
                const float n = noise.next() - 0.5f;
                pixels.setPixelColour(x, y,
                                      n > 0 ? juce::Colours::white.withAlpha(n * strength)
                                            : juce::Colours::black.withAlpha(-n * strength));
            }
        }
    }
    g.drawImageAt(grain, area.getX(), area.getY());
}

void drawLed(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, bool lit) {
    const auto lens = juce::Rectangle<float>(radius * 2, radius * 2).withCentre(centre);
    g.setColour(juce::Colour(0xff0c0d0f));
    // A dark bezel one pixel wider than the lens on each side.
    g.fillEllipse(lens.expanded(1.0f));
    if (lit) {
        juce::ColourGradient glow(colour.brighter(0.9f), centre.x - radius * 0.3f, centre.y - radius * 0.3f,
                                  colour.darker(0.2f), centre.x + radius, centre.y + radius, true);
        g.setGradientFill(glow);
    } else {
        juce::ColourGradient dark(colour.darker(2.2f).withSaturation(0.5f), centre.x - radius * 0.3f,
                                  centre.y - radius * 0.3f, colour.darker(4.0f), centre.x + radius,
                                  centre.y + radius, true);
        g.setGradientFill(dark);
    }
    g.fillEllipse(lens);
    g.setColour(juce::Colours::white.withAlpha(lit ? 0.55f : 0.18f));
    // The highlight sits up and to the left of centre, and is brighter when lit.
    g.fillEllipse(juce::Rectangle<float>(radius * 0.7f, radius * 0.5f)
                      .withCentre({centre.x - radius * 0.25f, centre.y - radius * 0.45f}));
}

void drawScrew(juce::Graphics& g, juce::Point<float> centre, float radius) {
    const auto head = juce::Rectangle<float>(radius * 2, radius * 2).withCentre(centre);
    juce::ColourGradient metal(juce::Colour(0xff9aa0a8), head.getX(), head.getY(), juce::Colour(0xff40454c),
                               head.getRight(), head.getBottom(), false);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    // The shadow is offset down and right, and the head is then filled over it.
    g.fillEllipse(head.translated(0.5f, 0.8f));
    g.setGradientFill(metal);
    g.fillEllipse(head);
    g.setColour(juce::Colour(0xff2a2d31));
    const float arm = radius * 0.62f;
    g.drawLine(centre.x - arm, centre.y - arm, centre.x + arm, centre.y + arm, 1.0f);
    g.drawLine(centre.x - arm, centre.y + arm, centre.x + arm, centre.y - arm, 1.0f);
}

} // namespace artwork
