// The on-screen keyboard's keys and bed, and the joystick's pad, handle and stick.
#include <stdexcept>

#include "artwork/Look.h"
#include "artwork/Painters.h"

namespace artwork {

namespace {

using juce::Colour;
using juce::Graphics;
using juce::Rectangle;

constexpr int kKeyHeight = 122; ///< white keys
constexpr int kFrontTop = 74;   ///< first row of the white keys' front part, below the black keys
constexpr int kOctaveWidth = 151;

enum class KeyState { normal, lit, litWithNeighbour };

/// A white key, or the part of it from row `top` down, drawn into `area` (its width is the key's).
/// Only the front part lights, so a key drawn whole and one whose upper part is the bed's look alike.
void paintWhiteKey(Graphics& g, Rectangle<int> area, int top, KeyState state) {
    const auto x = static_cast<float>(area.getX()), w = static_cast<float>(area.getWidth());
    for (int row = top; row < kKeyHeight; ++row) {
        const float y = static_cast<float>(area.getY() + row - top);
        if (row < 2) {
            g.setColour(row == 0 ? Colour(0xff2a1213) : Colour(0xff4a1f20)); // felt strip
            g.fillRect(x, y, w, 1.0f);
            continue;
        }
        const bool front = row >= kFrontTop;
        const bool lit = state != KeyState::normal && front;
        const float t = static_cast<float>(row) / kKeyHeight;
        auto colour = lit ? Colour(0xfff7d58e).interpolatedWith(Colour(0xffe8ad3f), t)
                          : Colour(0xffeeece5).interpolatedWith(Colour(0xffd6d2c6), t);
        if (row < 6) {
            colour = colour.darker(0.35f * (6 - row) / 4.0f);
        }
        if (row >= kKeyHeight - 5) { // the rounded lip at the front
            colour = colour.darker(0.12f * (row - (kKeyHeight - 6)));
        }
        g.setColour(colour);
        g.fillRect(x, y, w, 1.0f);
        // Left edge: a highlight, or the glow going on from a lit neighbour.
        if (state == KeyState::litWithNeighbour && lit) {
            g.setColour(Colour(0xfff3c66a));
        } else {
            g.setColour(colour.brighter(0.25f));
        }
        g.fillRect(x, y, 1.0f, 1.0f);
        g.setColour(Colour(0xff4a4843)); // the gap to the next key
        g.fillRect(x + w - 1.0f, y, 1.0f, 1.0f);
    }
}

void paintBlackKey(Graphics& g, Rectangle<float> area, bool lit) {
    g.setColour(juce::Colours::black);
    g.fillRect(area);
    const auto top = area.reduced(2.0f, 0.0f).withTrimmedBottom(7.0f);
    g.setGradientFill(juce::ColourGradient(lit ? Colour(0xff8a6424) : Colour(0xff2b2c30), 0, top.getY(),
                                           lit ? Colour(0xffc28a2c) : Colour(0xff141517), 0, top.getBottom(),
                                           false));
    g.fillRect(top);
    const auto front = Rectangle<float>(area.getX() + 1.0f, top.getBottom(), area.getWidth() - 2.0f, 6.0f);
    g.setGradientFill(juce::ColourGradient(lit ? Colour(0xffd9a040) : Colour(0xff3e4045), 0, front.getY(),
                                           lit ? Colour(0xff8a6424) : Colour(0xff1b1c1f), 0,
                                           front.getBottom(), false));
    g.fillRect(front);
    g.setColour(juce::Colours::white.withAlpha(lit ? 0.25f : 0.12f));
    g.fillRect(top.getX(), top.getY(), 1.0f, top.getHeight());
}

/// The keyboard at rest: every white key whole, the black keys over them, the end cheek.
void paintBed(Graphics& g, const BitmapEntry& entry) {
    g.fillAll(Colour(0xff111214));
    static constexpr int whiteLeft[7] = {0, 21, 43, 64, 86, 107, 129};
    static constexpr int whiteWidth[7] = {21, 21, 21, 21, 21, 21, 21};
    static constexpr int blackLeft[5] = {14, 38, 79, 102, 125};
    for (int octave = 0; octave < 5; ++octave) {
        const int d = kOctaveWidth * octave;
        g.setColour(Colour(0xff6e6a61)); // gaps between D-E, F-G, A-B, B-C
        g.fillRect(d, 2, kOctaveWidth, kKeyHeight - 2);
        for (int k = 0; k < 7; ++k) {
            paintWhiteKey(g, {d + whiteLeft[k], 0, whiteWidth[k], kKeyHeight}, 0, KeyState::normal);
        }
    }
    paintWhiteKey(g, {755, 0, 20, kKeyHeight}, 0, KeyState::normal);
    for (int octave = 0; octave < 5; ++octave) {
        for (const int left : blackLeft) {
            paintBlackKey(g, {static_cast<float>(kOctaveWidth * octave + left), 1.0f, 19.0f, 73.0f}, false);
        }
    }
    g.setColour(Colour(0xff111214));
    g.fillRect(775, 0, entry.width - 775, entry.frameHeight);
}

void paintKey(Graphics& g, const BitmapEntry& entry, int frame) {
    const auto key = entry.param("key");
    if (key == "bed") {
        return paintBed(g, entry);
    }
    if (key == "black") {
        return paintBlackKey(g, {0.0f, 0.0f, 19.0f, 73.0f}, frame == 1);
    }
    const auto state = frame == 0   ? KeyState::normal
                       : frame == 1 ? KeyState::lit
                                    : KeyState::litWithNeighbour;
    const int top = entry.frameHeight == kKeyHeight ? 0 : kFrontTop;
    paintWhiteKey(g, {0, 0, entry.width, entry.frameHeight}, top, state);
}

/// Pad background: a recessed field with the travel of the handle marked.
void paintPad(Graphics& g, const BitmapEntry& entry) {
    const auto box =
        Rectangle<float>(0, 0, static_cast<float>(entry.width), static_cast<float>(entry.frameHeight));
    g.fillAll(colours::panel);
    g.setColour(Colour(0xff0d0e10));
    g.fillRoundedRectangle(box.reduced(0.5f), 4.0f);
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.drawRoundedRectangle(box.reduced(0.5f), 4.0f, 1.0f);
    // Travel of the handle centre: x 16..71, y 14..66.
    const auto travel = Rectangle<float>(16.0f, 14.0f, 55.0f, 52.0f);
    g.setColour(colours::sectionEdge);
    g.drawRect(travel.expanded(0.5f), 1.0f);
    g.setColour(colours::sectionEdge.withAlpha(0.6f));
    for (int k = 1; k < 4; ++k) {
        const float x = travel.getX() + travel.getWidth() * k / 4.0f;
        const float y = travel.getY() + travel.getHeight() * k / 4.0f;
        g.drawLine(x, travel.getY(), x, travel.getBottom(), k == 2 ? 1.0f : 0.5f);
        g.drawLine(travel.getX(), y, travel.getRight(), y, k == 2 ? 1.0f : 0.5f);
    }
}

/// The stick: a vertical rail that follows the handle across the pad.
void paintStick(Graphics& g, const BitmapEntry& entry) {
    const float w = static_cast<float>(entry.width), h = static_cast<float>(entry.frameHeight);
    juce::ColourGradient metal(Colour(0xff3b3f45), 0, 0, Colour(0xff3b3f45), w, 0, false);
    metal.addColour(0.4, Colour(0xff9aa0a8));
    g.setGradientFill(metal);
    g.fillRect(0.0f, 0.0f, w, h);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRect(0.0f, 0.0f, w, 1.0f);
    g.fillRect(0.0f, h - 1.0f, w, 1.0f);
}

/// Handle views: a ball seen from above, its top leaning towards the position of the frame.
void paintHandle(Graphics& g, const BitmapEntry& entry, int frame) {
    const int row = frame / 9, step = frame % 9;
    const int column = row % 2 == 0 ? step : 8 - step;
    const float tiltX = (column - 4) / 4.0f, tiltY = (row - 4) / 4.0f; // row 0 is the top of the pad
    const float cx = entry.width * 0.5f, cy = entry.frameHeight * 0.5f;
    const float rx = cx - 1.0f, ry = cy - 1.0f;
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillEllipse(cx - rx + 0.6f, cy - ry + 1.0f, 2 * rx, 2 * ry);
    g.setGradientFill(juce::ColourGradient(Colour(0xff5a5e65), cx - rx, cy - ry, Colour(0xff15161a), cx + rx,
                                           cy + ry, false));
    g.fillEllipse(cx - rx, cy - ry, 2 * rx, 2 * ry);
    const float topX = cx + tiltX * 3.5f, topY = cy + tiltY * 3.0f;
    const float tx = rx * 0.62f, ty = ry * 0.62f;
    g.setGradientFill(juce::ColourGradient(Colour(0xff7b8088), topX - tx, topY - ty, Colour(0xff2d3034),
                                           topX + tx, topY + ty, false));
    g.fillEllipse(topX - tx, topY - ty, 2 * tx, 2 * ty);
    g.setColour(colours::amber);
    g.fillEllipse(topX + tiltX * 1.5f - 1.6f, topY + tiltY * 1.5f - 1.6f, 3.2f, 3.2f);
}

} // namespace

juce::Image paintInstrument(const BitmapEntry& entry) {
    return drawFrames(entry, [&](Graphics& g, int frame) {
        if (entry.kind == "key") {
            paintKey(g, entry, frame);
        } else if (entry.kind == "joystick" && entry.param("part") == "pad") {
            paintPad(g, entry);
        } else if (entry.kind == "joystick" && entry.param("part") == "stick") {
            paintStick(g, entry);
        } else if (entry.kind == "joystick" && entry.param("part") == "handle") {
            paintHandle(g, entry, frame);
        } else {
            throw std::runtime_error("no painter for the kind " + entry.kind);
        }
    });
}

} // namespace artwork
