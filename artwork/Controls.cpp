// Knobs, wheel, switches, lamps, selector windows, fader handle and jacks.
#include <cmath>
#include <stdexcept>

#include "artwork/Look.h"
#include "artwork/Painters.h"

namespace artwork {

namespace {

using juce::Colour;
using juce::Graphics;
using juce::Point;
using juce::Rectangle;

// The float pi keeps angle arithmetic for paths and polygons in float.
constexpr float kPi = juce::MathConstants<float>::pi;

Rectangle<float> circle(float cx, float cy, float r) {
    return {cx - r, cy - r, 2 * r, 2 * r};
}

/// Direction of an angle measured clockwise on the screen from straight down.
Point<float> direction(double angle) {
    // Screen y grows downward, so angle 0 gives (0, 1), straight down, and pi/2 gives (-1, 0),
    // left, matching the convention of KnobGeometry.
    return {static_cast<float>(-std::sin(angle)), static_cast<float>(std::cos(angle))};
}

struct CapColours {
    Colour skirtLight, skirtDark, capTop, capBottom;
};

// "black", "big" and "small" share one dark look and "white" has its own; the four colour names
// keep the graphite cap but take their skirt from colours::cable; any other name, including an
// empty one, is plain graphite.
CapColours capColours(const std::string& cap) {
    const CapColours graphite{Colour(0xff5d6168), Colour(0xff16181b), Colour(0xff4a4d53), Colour(0xff222427)};
    if (cap == "black" || cap == "big" || cap == "small") {
        return {Colour(0xff50545a), Colour(0xff101113), Colour(0xff38393d), Colour(0xff151618)};
    }
    if (cap == "white") {
        return {Colour(0xffb4b9c0), Colour(0xff4a4f56), Colour(0xff8e949b), Colour(0xff5a5f66)};
    }
    int flavour = 0;
    if (cap == "red") {
        flavour = 1;
    } else if (cap == "yellow") {
        flavour = 2;
    } else if (cap == "green") {
        flavour = 3;
    } else if (cap == "blue") {
        flavour = 4;
    }
    if (flavour == 0) {
        return graphite;
    }
    const auto accent = colours::cable(flavour);
    // The skirt runs from a lightly darkened to a heavily darkened accent, while the cap keeps
    // graphite shades.
    return {accent.darker(0.5f), accent.darker(2.6f), graphite.capTop, graphite.capBottom};
}

/// A rotary knob: scale marks (a dot per position for stepped knobs), a skirt, a cap and a cream
/// pointer at the frame's angle.
void paintKnob(Graphics& g, const BitmapEntry& entry, int frame) {
    const auto geometry = knobGeometry(entry);
    // Adding 0.5 puts the centre in the middle of pixel centreX; room is the distance to the
    // nearest edge. For a 30x30 frame, cx = 15.5 and room = 14.5, so body = 8 and outer = 14.
    const float cx = geometry.centreX + 0.5f, cy = geometry.centreY + 0.5f;
    const float room = juce::jmin(cx, entry.width - cx, cy, entry.frameHeight - cy);
    // A knob with less than 13 pixels of room gets no scale and no knurl, and its body fills
    // almost all of the room.
    const bool small = room < 13.0f;
    // Knobs with up to 8 frames get one dot per position; larger ones get 11 ticks instead.
    const bool stepped = entry.frames <= 8;
    const float outer = room - 0.5f;
    const float body = small ? room - 1.0f : room - 6.5f;
    const auto look = capColours(entry.param("cap"));

    if (!small) {
        g.setColour(colours::legendDim);
        if (stepped) {
            for (int k = 0; k < entry.frames; ++k) {
                const auto d = direction(geometry.angleOfFrame(k, entry.frames));
                const float r = body + 3.2f;
                g.fillEllipse(circle(cx + d.x * r, cy + d.y * r, 1.3f));
            }
        } else {
            // angleOfFrame(k, 11) spreads eleven ticks evenly; with the default angles, tick 5
            // lands at about 3.14, straight up, and ticks 0, 5 and 10 are drawn longer and
            // thicker.
            for (int k = 0; k <= 10; ++k) {
                const auto d = direction(geometry.angleOfFrame(k, 11));
                const bool major = k == 0 || k == 5 || k == 10;
                const float r0 = body + 1.5f, r1 = major ? outer : outer - 1.5f;
                g.drawLine(cx + d.x * r0, cy + d.y * r0, cx + d.x * r1, cy + d.y * r1, major ? 1.2f : 0.9f);
            }
        }
    }

    // The shadow is offset down and right before the skirt is drawn over it.
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillEllipse(circle(cx + 0.7f, cy + 1.2f, body));
    g.setGradientFill(juce::ColourGradient(look.skirtLight, cx - body, cy - body, look.skirtDark, cx + body,
                                           cy + body, false));
    g.fillEllipse(circle(cx, cy, body));

    const float cap = small ? body - 1.6f : body * 0.74f;
    if (!small) {
        // Knurled edge of the skirt.
        g.setColour(juce::Colours::black.withAlpha(0.35f));
        // The ridge count grows with the skirt: body 8 gives round(17.6) = 18 ridges, running from
        // just outside the cap to the skirt's edge.
        const int ridges = juce::roundToInt(body * 2.2f);
        for (int k = 0; k < ridges; ++k) {
            const auto d = direction(2.0 * kPi * k / ridges);
            g.drawLine(cx + d.x * (cap + 1.0f), cy + d.y * (cap + 1.0f), cx + d.x * (body - 0.5f),
                       cy + d.y * (body - 0.5f), 0.6f);
        }
    }
    // The cap is drawn after the ridges, so it covers their inner ends.
    g.setGradientFill(juce::ColourGradient(look.capTop, cx, cy - cap, look.capBottom, cx, cy + cap, false));
    g.fillEllipse(circle(cx, cy, cap));
    g.setColour(juce::Colours::white.withAlpha(0.10f));
    g.drawEllipse(circle(cx, cy, cap - 0.5f), 0.8f);
    if (entry.param("cap") == "big") {
        // Finger dimple of the large tuning knob, turning with the pointer.
        const auto d = direction(geometry.angleOfFrame(frame, entry.frames));
        const float r = cap * 0.58f;
        g.setColour(juce::Colours::black.withAlpha(0.35f));
        g.fillEllipse(circle(cx + d.x * r, cy + d.y * r, cap * 0.2f));
    }

    // The pointer runs from near the centre to just inside the skirt, and is at least 1.5 pixels
    // thick.
    const auto d = direction(geometry.angleOfFrame(frame, entry.frames));
    const float r0 = small ? 1.5f : cap * 0.25f, r1 = body - 0.8f;
    g.setColour(colours::pointer);
    g.drawLine(cx + d.x * r0, cy + d.y * r0, cx + d.x * r1, cy + d.y * r1, juce::jmax(1.5f, body * 0.13f));
}

/// A pitch or modulation wheel: a ridged drum in a slot; the bright band moves up with the value.
void paintWheel(Graphics& g, const BitmapEntry& entry, int frame) {
    const float w = static_cast<float>(entry.width), h = static_cast<float>(entry.frameHeight);
    // The value is 0 on the first frame and 1 on the last.
    const float value = static_cast<float>(frame) / (entry.frames - 1);
    g.setColour(juce::Colour(0xff0e0f11));
    g.fillRoundedRectangle(0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f);
    const auto drum = Rectangle<float>(4.0f, 3.0f, w - 8.0f, h - 6.0f);
    juce::ColourGradient shade(Colour(0xff0d0e10), 0, drum.getY(), Colour(0xff0d0e10), 0, drum.getBottom(),
                               false);
    shade.addColour(0.5, Colour(0xff4b4f56));
    g.setGradientFill(shade);
    g.fillRect(drum);
    // The marker travels from 5 pixels above the drum's bottom at value 0 up to 5 pixels below its
    // top at value 1.
    const float travel = drum.getHeight() - 10.0f;
    const float marker = drum.getBottom() - 5.0f - value * travel;
    // Ridges turn with the drum: spaced by 4 pixels, in phase with the marker.
    for (float y = std::fmod(marker, 4.0f) + drum.getY(); y < drum.getBottom(); y += 4.0f) {
        // Depth is 1 at the drum's centre and 0 at its edges, so ridges darken and the marker
        // brightens toward the middle.
        const float depth = 1.0f - std::abs((y - drum.getCentreY()) / (drum.getHeight() * 0.5f));
        g.setColour(juce::Colours::black.withAlpha(0.25f + 0.35f * depth));
        g.drawLine(drum.getX(), y, drum.getRight(), y, 1.0f);
    }
    const float depth = 1.0f - std::abs((marker - drum.getCentreY()) / (drum.getHeight() * 0.5f));
    g.setColour(colours::pointer.withAlpha(0.55f + 0.45f * depth));
    g.fillRect(drum.getX(), marker - 1.5f, drum.getWidth(), 3.0f);
    g.setColour(juce::Colours::white.withAlpha(0.08f));
    g.drawRoundedRectangle(0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 1.0f);
}

/// A small window showing one letter per position (the formant vowel).
void paintVowel(Graphics& g, const BitmapEntry& entry, int frame) {
    const auto box =
        Rectangle<float>(0, 0, static_cast<float>(entry.width), static_cast<float>(entry.frameHeight));
    g.setColour(colours::screen);
    g.fillRoundedRectangle(box.reduced(0.5f), 2.5f);
    g.setColour(colours::sectionEdge);
    g.drawRoundedRectangle(box.reduced(0.5f), 2.5f, 1.0f);
    const auto letters = entry.list("text");
    // letters.at throws std::out_of_range when the text list holds fewer letters than there are
    // frames.
    drawLegend(g, letters.at(static_cast<std::size_t>(frame)), box.translated(0.0f, 0.5f), Fonts::bold(10.0f),
               colours::amber);
}

/// A rectangular push button with a lamp and a legend (bus sends, tempo sync).
void paintButton(Graphics& g, const BitmapEntry& entry, bool lit) {
    const auto box =
        Rectangle<float>(0, 0, static_cast<float>(entry.width), static_cast<float>(entry.frameHeight));
    const auto face = box.reduced(1.5f);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillRoundedRectangle(face.translated(0.5f, 1.0f), 3.0f);
    g.setGradientFill(juce::ColourGradient(Colour(0xff4a4e55), 0, face.getY(), Colour(0xff2a2d31), 0,
                                           face.getBottom(), false));
    g.fillRoundedRectangle(face, 3.0f);
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.drawRoundedRectangle(face.reduced(0.5f), 2.5f, 1.0f);
    // The lamp sits 7 pixels in from the face's left edge, and the legend uses the face minus 12
    // pixels on the left and 2 on the right, so the two do not overlap.
    drawLed(g, {face.getX() + 7.0f, face.getCentreY()}, 3.0f, colours::amber, lit);
    drawLegend(g, entry.param("text"), face.withTrimmedLeft(12.0f).withTrimmedRight(2.0f),
               Fonts::condensedBold(9.0f), lit ? colours::title : colours::legendDim);
}

/// A round push button whose ring lights.
void paintPush(Graphics& g, const BitmapEntry& entry, bool lit) {
    const float cx = entry.width * 0.5f, cy = entry.frameHeight * 0.5f;
    const float r = juce::jmin(cx, cy) - 1.0f;
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillEllipse(circle(cx + 0.5f, cy + 0.8f, r));
    // The full disc in the ring colour shows only as a 2.6-pixel ring, because the cap is drawn
    // inside it. The lit cap is darker and drawn 0.4 pixels lower.
    g.setColour(lit ? colours::amber : Colour(0xff3a3024));
    g.fillEllipse(circle(cx, cy, r));
    if (lit) {
        g.setColour(colours::amber.brighter(0.6f).withAlpha(0.7f));
        g.drawEllipse(circle(cx, cy, r - 0.8f), 1.0f);
    }
    const float cap = r - 2.6f;
    g.setGradientFill(juce::ColourGradient(Colour(lit ? 0xff3c3f44 : 0xff4d5158), cx, cy - cap,
                                           Colour(lit ? 0xff1d1f22 : 0xff24262a), cx, cy + cap, false));
    g.fillEllipse(circle(cx, cy + (lit ? 0.4f : 0.0f), cap));
    g.setColour(juce::Colours::white.withAlpha(lit ? 0.06f : 0.14f));
    g.drawEllipse(circle(cx, cy, cap - 0.5f), 0.8f);
}

/// A small square lit key (soft clip, invert, link).
void paintLedKey(Graphics& g, const BitmapEntry& entry, bool lit) {
    // "amber" and "green" choose those colours; any other value, or none, gives colours::cable(1).
    const auto colour = entry.param("color") == "amber"   ? colours::amber
                        : entry.param("color") == "green" ? colours::cable(3)
                                                          : colours::cable(1);
    const auto face =
        Rectangle<float>(0, 0, static_cast<float>(entry.width), static_cast<float>(entry.frameHeight))
            .reduced(1.0f);
    g.setColour(Colour(0xff0b0c0e));
    g.fillRoundedRectangle(face, 2.5f);
    const auto lens = face.reduced(1.5f);
    // The lit lens shades from brighter to slightly darker; the unlit lens uses two much darker
    // shades of the same colour.
    if (lit) {
        g.setGradientFill(juce::ColourGradient(colour.brighter(0.7f), lens.getX(), lens.getY(),
                                               colour.darker(0.3f), lens.getRight(), lens.getBottom(),
                                               false));
    } else {
        g.setGradientFill(juce::ColourGradient(colour.darker(2.4f), lens.getX(), lens.getY(),
                                               colour.darker(4.0f), lens.getRight(), lens.getBottom(),
                                               false));
    }
    g.fillRoundedRectangle(lens, 1.5f);
    g.setColour(juce::Colours::white.withAlpha(lit ? 0.35f : 0.12f));
    // A highlight is drawn over the top 35 percent of the lens, stronger when lit.
    g.fillRoundedRectangle(lens.withHeight(lens.getHeight() * 0.35f).reduced(1.0f, 0.5f), 1.0f);
}

/// A toggle lever with a lamp: the lever up and the lamp lit in the active frame.
void paintLever(Graphics& g, const BitmapEntry& entry, bool lit) {
    const float w = static_cast<float>(entry.width), h = static_cast<float>(entry.frameHeight);
    // A frame wider than tall puts the lamp at the left and the pivot right of centre; a taller
    // one puts the lamp at the top and the pivot below the middle.
    const bool wide = w > h;
    const float cx = wide ? w * 0.62f : w * 0.5f, cy = wide ? h * 0.5f : h * 0.6f;
    const float nut = (wide ? h : w) * 0.3f;
    if (wide) {
        drawLed(g, {4.5f, cy}, 2.8f, colours::amber, lit);
    } else {
        drawLed(g, {cx, 3.8f}, 2.6f, colours::amber, lit);
    }
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillEllipse(circle(cx + 0.5f, cy + 0.8f, nut));
    g.setGradientFill(juce::ColourGradient(Colour(0xffa3a9b1), cx - nut, cy - nut, Colour(0xff3d4147),
                                           cx + nut, cy + nut, false));
    g.fillEllipse(circle(cx, cy, nut));
    g.setColour(Colour(0xff1a1c1f));
    g.fillEllipse(circle(cx, cy, nut * 0.45f));
    const float reach = (wide ? h : w) * 0.42f;
    // The tip points up when lit and down otherwise; in the tall layout it reaches 10 percent
    // further.
    const Point<float> tip = wide ? Point<float>{cx, cy + (lit ? -reach : reach)}
                                  : Point<float>{cx, cy + (lit ? -reach : reach) * 1.1f};
    g.setColour(juce::Colour(0xff8f959d));
    g.drawLine(cx, cy, tip.x, tip.y, 2.6f);
    g.setGradientFill(juce::ColourGradient(Colour(0xffb6bcc4), tip.x - 2, tip.y - 2, Colour(0xff5b6067),
                                           tip.x + 2, tip.y + 2, false));
    g.fillEllipse(circle(tip.x, tip.y, 2.4f));
}

/// A horizontal slide switch over n positions, with a lamp under the active one.
void paintSlide(Graphics& g, const BitmapEntry& entry, int frame) {
    const float w = static_cast<float>(entry.width), h = static_cast<float>(entry.frameHeight);
    const int positions = entry.frames;
    // Lamps are drawn only when the frame is at least 20 pixels tall; the slot then takes the
    // upper half, and the lamps sit 5 pixels above the bottom.
    const bool lamps = h >= 20.0f;
    const float slotHeight = juce::jmin(h - 4.0f, lamps ? h * 0.5f : h - 3.0f);
    const auto slot = Rectangle<float>(1.5f, lamps ? 2.0f : (h - slotHeight) * 0.5f, w - 3.0f, slotHeight);
    g.setColour(Colour(0xff0b0c0e));
    g.fillRoundedRectangle(slot, 2.5f);
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.drawRoundedRectangle(slot.expanded(0.5f), 3.0f, 1.0f);
    // With w = 60 and 3 positions, the slot is 57 wide, the cap is 55 / 3 = 18.33, the span is
    // 36.67, and the cap centres fall at about 11.67, 30 and 48.33.
    const float capWidth = juce::jmax(8.0f, (slot.getWidth() - 2.0f) / positions);
    const float span = slot.getWidth() - 2.0f - capWidth;
    const auto centreOf = [&](int k) {
        return slot.getX() + 1.0f + capWidth * 0.5f + (positions > 1 ? span * k / (positions - 1) : 0.0f);
    };
    const auto cap =
        Rectangle<float>(capWidth, slot.getHeight() - 2.0f).withCentre({centreOf(frame), slot.getCentreY()});
    g.setGradientFill(juce::ColourGradient(Colour(0xffb0b6be), 0, cap.getY(), Colour(0xff50555c), 0,
                                           cap.getBottom(), false));
    g.fillRoundedRectangle(cap, 1.5f);
    g.setColour(Colour(0xff2b2e32));
    // The loop draws three grip lines at the cap's centre -2, 0 and +2; the 2.1 bound keeps float
    // rounding from dropping the last one.
    for (float x = cap.getCentreX() - 2.0f; x <= cap.getCentreX() + 2.1f; x += 2.0f) {
        g.drawLine(x, cap.getY() + 2.0f, x, cap.getBottom() - 2.0f, 0.8f);
    }
    if (lamps) {
        for (int k = 0; k < positions; ++k) {
            drawLed(g, {centreOf(k), h - 5.0f}, 2.4f, colours::amber, k == frame);
        }
    }
}

/// The sequencer direction: an arrow forward or both ways, with a lamp for back and forth.
void paintDirection(Graphics& g, const BitmapEntry& entry, int frame) {
    const auto face =
        Rectangle<float>(0, 0, static_cast<float>(entry.width), static_cast<float>(entry.frameHeight))
            .reduced(1.5f);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillRoundedRectangle(face.translated(0.5f, 1.0f), 4.0f);
    g.setGradientFill(juce::ColourGradient(Colour(0xff4a4e55), 0, face.getY(), Colour(0xff2a2d31), 0,
                                           face.getBottom(), false));
    g.fillRoundedRectangle(face, 4.0f);
    const float y = face.getCentreY() + 3.0f, x0 = face.getX() + 5.0f, x1 = face.getRight() - 5.0f;
    juce::Path arrow;
    arrow.addArrow({x0, y, x1, y}, 2.0f, 7.0f, 6.0f);
    // Frame 1 adds the reverse arrow, turns the arrow amber and lights the lamp; any other frame
    // shows the plain forward arrow.
    if (frame == 1) {
        arrow.addArrow({x1, y, x0, y}, 2.0f, 7.0f, 6.0f);
    }
    g.setColour(frame == 1 ? colours::amber : colours::legend);
    g.fillPath(arrow);
    drawLed(g, {face.getCentreX(), face.getY() + 5.0f}, 2.4f, colours::amber, frame == 1);
}

/// A three-way rotary selector with a pointed head.
void paintRotarySelector(Graphics& g, const BitmapEntry& entry, int frame) {
    // The centre is 2 pixels below the middle, leaving room above for the position dots.
    const float cx = entry.width * 0.5f, cy = entry.frameHeight * 0.5f + 2.0f;
    const float r = juce::jmin(cx, entry.frameHeight - cy) - 2.0f;
    // With three frames, the dots fall at 2.2, 3.14 and 4.08.
    const double start = 2.2, end = 4.08; // up-left to up-right, through straight up
    g.setColour(colours::legendDim);
    for (int k = 0; k < entry.frames; ++k) {
        const auto d = direction(start + (end - start) * k / (entry.frames - 1));
        g.fillEllipse(circle(cx + d.x * (r + 0.5f), cy + d.y * (r + 0.5f), 1.3f));
    }
    const float body = r - 3.0f;
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillEllipse(circle(cx + 0.6f, cy + 1.0f, body));
    g.setGradientFill(juce::ColourGradient(Colour(0xff50545a), cx - body, cy - body, Colour(0xff121315),
                                           cx + body, cy + body, false));
    g.fillEllipse(circle(cx, cy, body));
    const auto d = direction(start + (end - start) * frame / (entry.frames - 1));
    // side is d turned a quarter turn. The head's tip is just outside the body, and its base
    // corners are 4 pixels to either side, 3 behind the centre.
    const Point<float> side{-d.y, d.x};
    juce::Path head;
    head.startNewSubPath(cx + d.x * (body + 1.0f), cy + d.y * (body + 1.0f));
    head.lineTo(cx + side.x * 4.0f - d.x * 3.0f, cy + side.y * 4.0f - d.y * 3.0f);
    head.lineTo(cx - side.x * 4.0f - d.x * 3.0f, cy - side.y * 4.0f - d.y * 3.0f);
    head.closeSubPath();
    g.setColour(Colour(0xff2b2d31));
    g.fillPath(head);
    g.setColour(colours::pointer);
    g.drawLine(cx, cy, cx + d.x * (body + 0.5f), cy + d.y * (body + 0.5f), 1.6f);
}

void paintLamp(Graphics& g, const BitmapEntry& entry, bool lit) {
    const float cx = entry.width * 0.5f, cy = entry.frameHeight * 0.5f;
    const float r = juce::jmin(cx, cy) - 1.5f;
    const auto colour = entry.param("color") == "green" ? Colour(0xff6ad67c) : Colour(0xffee3b2e);
    // The lit lamp gets a translucent halo 1.2 pixels wider than its bezel.
    if (lit) {
        g.setColour(colour.withAlpha(0.55f));
        g.fillEllipse(circle(cx, cy, r + 1.2f));
    }
    g.setGradientFill(
        juce::ColourGradient(Colour(0xff8c9199), cx - r, cy - r, Colour(0xff2a2d31), cx + r, cy + r, false));
    g.fillEllipse(circle(cx, cy, r));
    drawLed(g, {cx, cy}, r - 1.8f, colour, lit);
}

/// The dark window of a selector or display.
void paintScreen(Graphics& g, const BitmapEntry& entry) {
    const auto box =
        Rectangle<float>(0, 0, static_cast<float>(entry.width), static_cast<float>(entry.frameHeight));
    // The whole frame is filled with the panel colour first, so the corners outside the rounded
    // window are panel colour rather than left unpainted.
    g.fillAll(colours::panel);
    g.setColour(colours::screen);
    g.fillRoundedRectangle(box, 2.0f);
    g.setColour(juce::Colours::black);
    // A dark line on top and a faint light line at the bottom make the window look recessed.
    g.drawLine(1.0f, 0.5f, box.getRight() - 1.0f, 0.5f, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.drawLine(1.0f, box.getBottom() - 0.5f, box.getRight() - 1.0f, box.getBottom() - 0.5f, 1.0f);
}

/// The handle of the keyboard page's faders.
void paintFader(Graphics& g, const BitmapEntry& entry) {
    const auto cap =
        Rectangle<float>(0, 0, static_cast<float>(entry.width), static_cast<float>(entry.frameHeight))
            .reduced(1.0f, 0.5f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(cap.translated(0.5f, 0.8f), 2.5f);
    juce::ColourGradient metal(Colour(0xff3a3d42), 0, cap.getY(), Colour(0xff1b1c1f), 0, cap.getBottom(),
                               false);
    metal.addColour(0.45, Colour(0xff5a5e65));
    metal.addColour(0.55, Colour(0xff2c2f33));
    g.setGradientFill(metal);
    g.fillRoundedRectangle(cap, 2.5f);
    g.setColour(colours::pointer);
    // A one-pixel line in the pointer colour marks the handle's centre.
    g.fillRect(cap.getX() + 2.0f, cap.getCentreY() - 0.5f, cap.getWidth() - 4.0f, 1.0f);
}

/// A jack socket: a hex nut in the ring colour of its signal, the hole, and a plug when plugged.
void paintSocket(Graphics& g, float cx, float cy, float r, Colour ring, bool plugged) {
    juce::Path nut;
    // The hexagon is turned by pi/6; the ring has 0.72 of its radius and the hole 0.45.
    nut.addPolygon({cx, cy}, 6, r, kPi / 6.0f);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillPath(nut, juce::AffineTransform::translation(0.6f, 1.0f));
    g.setGradientFill(
        juce::ColourGradient(Colour(0xffbfc5cc), cx - r, cy - r, Colour(0xff4b5057), cx + r, cy + r, false));
    g.fillPath(nut);
    const float ringRadius = r * 0.72f;
    g.setColour(ring);
    g.fillEllipse(circle(cx, cy, ringRadius));
    const float hole = r * 0.45f;
    g.setColour(Colour(0xff060607));
    g.fillEllipse(circle(cx, cy, hole));
    // A plug fills the hole, slightly larger, in a shade of the ring colour with a dark centre.
    if (plugged) {
        g.setGradientFill(juce::ColourGradient(ring.brighter(0.4f), cx - hole, cy - hole, ring.darker(0.8f),
                                               cx + hole, cy + hole, false));
        g.fillEllipse(circle(cx, cy, hole + 0.8f));
        g.setColour(Colour(0xff0d0e10));
        g.fillEllipse(circle(cx, cy, hole * 0.45f));
    }
}

void paintJack(Graphics& g, const BitmapEntry& entry, int frame) {
    const float cx = entry.width * 0.5f, cy = entry.frameHeight * 0.5f;
    const auto type = entry.param("type");
    if (type == "mod") {
        // Amount ring around a small socket: the lit arc grows from the lower left clockwise.
        const float r = juce::jmin(cx, cy) - 0.5f;
        const double a0 = 0.5233333, a1 = 5.7566667;
        const double amount = static_cast<double>(frame) / (entry.frames - 1);
        g.setColour(Colour(0xff0c0d0f));
        g.fillEllipse(circle(cx, cy, r));
        const auto arc = [&](double from, double to, Colour colour) {
            juce::Path path;
            // JUCE measures clockwise from straight up; ours is clockwise from straight down.
            path.addCentredArc(cx, cy, r - 1.8f, r - 1.8f, 0.0f, static_cast<float>(from + kPi),
                               static_cast<float>(to + kPi), true);
            g.setColour(colour);
            g.strokePath(path, juce::PathStrokeType(2.2f));
        };
        arc(a0, a1, Colour(0xff3a3326));
        if (amount > 0.0) {
            arc(a0, a0 + (a1 - a0) * amount, colours::amber);
        }
        // The socket sits 3.6 pixels inside the ring radius, so the stroked arc stays visible
        // around it.
        paintSocket(g, cx, cy, r - 3.6f, Colour(0xff3c4047), false);
        return;
    }
    // "trigger" and "sync" jacks get coloured rings and any other type a dark one; these jacks
    // show a plug on frame 1.
    const auto ring = type == "trigger" ? Colour(0xffd9822b)
                      : type == "sync"  ? Colour(0xff3fb6c4)
                                        : Colour(0xff2c3036);
    paintSocket(g, cx, cy, juce::jmin(cx, cy) - 0.8f, ring, frame == 1);
}

} // namespace

juce::Image paintControl(const BitmapEntry& entry) {
    const auto& kind = entry.kind;
    // For the two-state kinds, the "on" setting names the lit frame and defaults to 1, so on=0
    // lights the first frame instead; a fractional value is truncated.
    const int on = static_cast<int>(entry.number("on", 1));
    // For each frame index it receives, the lambda picks the painter by kind; an unknown kind
    // throws, naming the kind.
    return drawFrames(entry, [&](Graphics& g, int frame) {
        if (kind == "knob") {
            paintKnob(g, entry, frame);
        } else if (kind == "wheel") {
            paintWheel(g, entry, frame);
        } else if (kind == "vowel") {
            paintVowel(g, entry, frame);
        } else if (kind == "button") {
            paintButton(g, entry, frame == on);
        } else if (kind == "push") {
            paintPush(g, entry, frame == on);
        } else if (kind == "led") {
            paintLedKey(g, entry, frame == on);
        } else if (kind == "lever") {
            paintLever(g, entry, frame == on);
        } else if (kind == "slide") {
            paintSlide(g, entry, frame);
        } else if (kind == "direction") {
            paintDirection(g, entry, frame);
        } else if (kind == "rotary") {
            paintRotarySelector(g, entry, frame);
        } else if (kind == "lamp") {
            paintLamp(g, entry, frame == on);
        } else if (kind == "lcd") {
            paintScreen(g, entry);
        } else if (kind == "fader") {
            paintFader(g, entry);
        } else if (kind == "jack") {
            paintJack(g, entry, frame);
        } else {
            throw std::runtime_error("no painter for the kind " + kind);
        }
    });
}

} // namespace artwork
