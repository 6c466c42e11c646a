// The toolbar strip and its buttons, the cable display icons and the MIDI-learn bitmaps.
#include <stdexcept>

#include "artwork/Look.h"
#include "artwork/Painters.h"

namespace artwork {

namespace {

using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Rectangle;

const Colour kBar{0xff25282d};
const Colour kBarDark{0xff191b1e};

// One frame's whole area, starting at the origin and measuring entry.width by entry.frameHeight;
// every painter here draws in these local coordinates, whatever the frame index.
Rectangle<float> frameBox(const BitmapEntry& entry) {
    return {0.0f, 0.0f, static_cast<float>(entry.width), static_cast<float>(entry.frameHeight)};
}

/// The strip behind every control: a brushed bar with the names of the control groups.
void paintBar(Graphics& g, const BitmapEntry& entry) {
    const auto box = frameBox(entry);
    // The gradient runs top to bottom from a lighter grey to kBarDark; the white row at the top
    // and the black row at the bottom give the bar its bevel.
    g.setGradientFill(juce::ColourGradient(Colour(0xff2f3338), 0, 0, kBarDark, 0, box.getBottom(), false));
    g.fillRect(box);
    drawGrain(g, box.toNearestInt(), 9100, 0.05f);
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.fillRect(0.0f, 0.0f, box.getWidth(), 1.0f);
    g.setColour(juce::Colours::black);
    g.fillRect(0.0f, box.getBottom() - 1.0f, box.getWidth(), 1.0f);
    // Grooves between the groups of controls.
    for (const float x : {70.0f, 432.0f, 502.0f, 576.0f, 705.0f, 824.0f, 875.0f}) {
        // Each groove is a dark line with a faint light line one pixel to its right, so it reads
        // as cut into the bar; both lines span y 3 to 21.
        g.setColour(juce::Colours::black.withAlpha(0.6f));
        g.fillRect(x, 3.0f, 1.0f, 18.0f);
        g.setColour(juce::Colours::white.withAlpha(0.08f));
        g.fillRect(x + 1.0f, 3.0f, 1.0f, 18.0f);
    }
    // The legends sit just right of the grooves at 502 and 576: MIDI and IN are stacked in two
    // 10-pixel rows at x 504, and TENSION uses a smaller, non-bold font.
    const auto small = Fonts::condensedBold(8.0f);
    drawLegend(g, "MIDI", {504.0f, 2.0f, 29.0f, 10.0f}, small, colours::legendDim);
    drawLegend(g, "IN", {504.0f, 12.0f, 29.0f, 10.0f}, small, colours::legendDim);
    drawLegend(g, "CABLES", {580.0f, 1.0f, 52.0f, 9.0f}, small, colours::legendDim);
    drawLegend(g, "TENSION", {634.0f, 3.0f, 43.0f, 9.0f}, Fonts::condensed(7.0f), colours::legendDim);
}

/// A raised key of the toolbar; pressed (or on) it sinks and its symbol turns amber.
void paintKey(Graphics& g, Rectangle<float> box, bool pressed) {
    // The black rounded rectangle one pixel in from the box is the key's outline; the face one
    // more pixel in gets the gradient. Raised keys run light to dark, and pressed keys run dark to
    // slightly lighter, so they look sunken.
    const auto face = box.reduced(1.0f);
    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(face, 3.0f);
    const auto top = face.reduced(1.0f);
    g.setGradientFill(juce::ColourGradient(pressed ? Colour(0xff202226) : Colour(0xff4a4e55), 0, top.getY(),
                                           pressed ? Colour(0xff2c2f34) : Colour(0xff2a2d32), 0,
                                           top.getBottom(), false));
    g.fillRoundedRectangle(top, 2.5f);
    // Only raised keys get the top highlight, a one-pixel line inset 2 pixels on each side.
    if (!pressed) {
        g.setColour(juce::Colours::white.withAlpha(0.14f));
        g.fillRect(top.getX() + 2.0f, top.getY(), top.getWidth() - 4.0f, 1.0f);
    }
}

Colour symbolColour(bool pressed) {
    return pressed ? colours::amber : colours::legend;
}

// The disk is 12 by 12 and centred in the area. Two kBarDark cut-outs form the shutter (x+3 to
// x+9, y+1 to y+5) and the label (x+2 to x+10, y+7 to y+11), and a 1.5-pixel sliver of the symbol
// colour at x+7 sits inside the shutter.
void paintFloppy(Graphics& g, Rectangle<float> area, Colour colour) {
    const auto disk = area.withSizeKeepingCentre(12.0f, 12.0f);
    g.setColour(colour);
    g.fillRoundedRectangle(disk, 1.5f);
    g.setColour(kBarDark);
    g.fillRect(disk.getX() + 3.0f, disk.getY() + 1.0f, 6.0f, 4.0f);
    g.fillRect(disk.getX() + 2.0f, disk.getY() + 7.0f, 8.0f, 4.0f);
    g.setColour(colour);
    g.fillRect(disk.getX() + 7.0f, disk.getY() + 1.5f, 1.5f, 3.0f);
}

void paintArrow(Graphics& g, juce::Point<float> from, juce::Point<float> to, Colour colour) {
    Path arrow;
    // The line is 2 pixels thick and the head is 7 wide and 5 long, with its tip at `to`.
    arrow.addArrow({from, to}, 2.0f, 7.0f, 5.0f);
    g.setColour(colour);
    g.fillPath(arrow);
}

void paintTriangle(Graphics& g, juce::Point<float> centre, float size, bool down, Colour colour) {
    Path triangle;
    // The triangle is not centred vertically. For size 6, s is 3: a down triangle has its 6-wide
    // base at centre.y-1.5 and its apex at centre.y+1.8.
    const float s = size * 0.5f;
    if (down) {
        triangle.addTriangle(centre.x - s, centre.y - s * 0.5f, centre.x + s, centre.y - s * 0.5f, centre.x,
                             centre.y + s * 0.6f);
    } else {
        triangle.addTriangle(centre.x - s, centre.y + s * 0.5f, centre.x + s, centre.y + s * 0.5f, centre.x,
                             centre.y - s * 0.6f);
    }
    g.setColour(colour);
    g.fillPath(triangle);
}

void paintFieldBack(Graphics& g, Rectangle<float> box) {
    // The kBar fill shows at the corners of the rounded screen. The black line at the top and the
    // faint white line at the bottom, each inset one pixel, make the field look recessed.
    g.setColour(kBar);
    g.fillRect(box);
    g.setColour(colours::screen);
    g.fillRoundedRectangle(box.reduced(0.5f), 2.0f);
    g.setColour(juce::Colours::black);
    g.fillRect(box.getX() + 1.0f, box.getY(), box.getWidth() - 2.0f, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.fillRect(box.getX() + 1.0f, box.getBottom() - 1.0f, box.getWidth() - 2.0f, 1.0f);
}

void paintToolbarFrame(Graphics& g, const BitmapEntry& entry, int frame) {
    const auto icon = entry.param("icon");
    const auto box = frameBox(entry);
    // Only frame 1 draws the pressed state; frame 0 and any other index draw the key raised.
    const bool pressed = frame == 1;
    const auto colour = symbolColour(pressed);
    // The icons from here through "cables" draw complete cells and return. Every other icon falls
    // through to the shared kBar, key and symbol code below.
    if (icon == "bar") {
        return paintBar(g, entry);
    }
    if (icon == "field" || icon == "channel") {
        return paintFieldBack(g, box);
    }
    if (icon == "track") {
        g.setColour(kBar);
        g.fillRect(box);
        g.setColour(juce::Colours::black);
        // The track is a 4-pixel black groove centred vertically and inset one pixel, with a
        // highlight 2 pixels below its centre.
        g.fillRoundedRectangle(box.withSizeKeepingCentre(box.getWidth() - 2.0f, 4.0f), 2.0f);
        g.setColour(juce::Colours::white.withAlpha(0.12f));
        g.fillRect(1.0f, box.getCentreY() + 2.0f, box.getWidth() - 2.0f, 1.0f);
        return;
    }
    if (icon == "handle") {
        g.setColour(kBar);
        g.fillRect(box);
        g.setGradientFill(
            juce::ColourGradient(Colour(0xffc2c8cf), 0, 0, Colour(0xff5c6168), 0, box.getBottom(), false));
        g.fillRoundedRectangle(box.reduced(1.0f, 0.5f), 2.0f);
        g.setColour(kBarDark);
        g.fillRect(box.getCentreX() - 0.5f, 2.0f, 1.0f, box.getHeight() - 4.0f);
        return;
    }
    if (icon == "lamp") {
        g.setColour(kBar);
        g.fillRect(box);
        // The lamp's LED is lit only on frame 1.
        drawLed(g, box.getCentre(), 3.5f, Colour(0xff6ad67c), pressed);
        return;
    }
    if (icon == "arrow") {
        g.setColour(kBar);
        g.fillRect(box);
        // The arrow cell draws a raised key with an amber down triangle on every frame.
        paintKey(g, box, false);
        paintTriangle(g, box.getCentre(), 6.0f, true, colours::amber);
        return;
    }
    if (icon == "cables" || icon == "cablesdown") {
        g.setColour(kBar);
        g.fillRect(box);
        // Here the pressed look comes from the icon name, not the frame: "cablesdown" draws a
        // sunken key and an amber cable.
        const bool down = icon == "cablesdown";
        paintKey(g, box, down);
        const auto mid = box.getCentre();
        Path cable;
        cable.startNewSubPath(mid.x - 5.0f, mid.y - 1.5f);
        // The quadratic runs from 5 pixels left of the centre to 5 pixels right, with its control
        // point 5.5 pixels below both ends, so the cable sags.
        cable.quadraticTo(mid.x, mid.y + 4.0f, mid.x + 5.0f, mid.y - 1.5f);
        g.setColour(down ? colours::amber : colours::cable(1));
        g.strokePath(cable, juce::PathStrokeType(1.6f));
        return;
    }
    g.setColour(kBar);
    g.fillRect(box);
    paintKey(g, box, pressed);
    // The symbol area drops half a pixel when pressed, so the symbol sinks with the key.
    const auto face = box.reduced(3.0f).translated(0.0f, pressed ? 0.5f : 0.0f);
    const auto mid = face.getCentre();
    if (icon == "save") {
        paintFloppy(g, face, colour);
    } else if (icon == "saveas") {
        // The floppy moves 4 pixels left to leave room for the amber menu triangle at the right
        // edge of the face.
        paintFloppy(g, face.translated(-4.0f, 0.0f), colour);
        paintTriangle(g, {face.getRight() - 3.5f, mid.y}, 5.0f, true, colours::amber);
    } else if (icon == "import") {
        // The arrow points down from the top of the face to 3 pixels below its centre. The 14-wide
        // base line is filled in the colour paintArrow just set.
        paintArrow(g, {mid.x, face.getY()}, {mid.x, mid.y + 3.0f}, colour);
        g.fillRect(mid.x - 7.0f, face.getBottom() - 2.0f, 14.0f, 1.5f);
    } else if (icon == "export") {
        // Export reverses the import arrow so it points up, moved 2 pixels left, and adds the menu
        // triangle.
        paintArrow(g, {mid.x - 2.0f, mid.y + 3.0f}, {mid.x - 2.0f, face.getY()}, colour);
        g.fillRect(mid.x - 9.0f, face.getBottom() - 2.0f, 14.0f, 1.5f);
        paintTriangle(g, {face.getRight() - 3.5f, mid.y}, 5.0f, true, colours::amber);
    } else if (icon == "up" || icon == "down") {
        paintTriangle(g, mid, 6.0f, icon == "down", colour);
    } else if (icon == "plus" || icon == "minus") {
        g.setColour(colour);
        // The minus is a 7 by 1.5 bar on the centre; "plus" adds a 1.5 by 7 bar across it.
        g.fillRect(mid.x - 3.5f, mid.y - 0.75f, 7.0f, 1.5f);
        if (icon == "plus") {
            g.fillRect(mid.x - 0.75f, mid.y - 3.5f, 1.5f, 7.0f);
        }
    } else if (icon == "page") {
        drawLegend(g, entry.param("text"), face, Fonts::condensedBold(9.0f), colour);
    } else if (icon == "fx") {
        // The LED sits 3 pixels into the face and the legend starts 6 pixels in. Pressed, the
        // legend turns to the title colour and the LED lights.
        drawLed(g, {face.getX() + 3.0f, mid.y}, 2.3f, colours::amber, pressed);
        drawLegend(g, entry.param("text"), face.withTrimmedLeft(6.0f), Fonts::condensedBold(8.0f),
                   pressed ? colours::title : colours::legendDim);
    } else if (icon == "finger") {
        // A cable hanging under gravity, with a lamp: the cable physics.
        Path cable;
        cable.startNewSubPath(face.getX() + 1.0f, face.getY() + 2.0f);
        // Both control points lie one pixel below the face, so the curve hangs between its two
        // raised ends.
        cable.cubicTo(face.getX() + 3.0f, face.getBottom() + 1.0f, face.getRight() - 3.0f,
                      face.getBottom() + 1.0f, face.getRight() - 1.0f, face.getY() + 2.0f);
        g.setColour(pressed ? colours::cable(2) : colours::legendDim);
        g.strokePath(cable, juce::PathStrokeType(1.8f));
        drawLed(g, {mid.x, face.getY() + 3.0f}, 2.0f, colours::amber, pressed);
    } else {
        // Any icon name not handled above throws, so painting the entry stops instead of drawing a
        // blank key.
        throw std::runtime_error("no toolbar icon " + icon);
    }
}

/// Icons of the cable display menu: a cable of the colour, bright when its cables are shown.
void paintCableIcon(Graphics& g, const BitmapEntry& entry) {
    const auto box = frameBox(entry);
    // The icon looks the same on every frame. "on" defaults to 0, so an entry without it is drawn
    // off.
    const bool on = entry.number("on", 0) != 0;
    const auto name = entry.param("color");
    g.setColour(colours::panel);
    g.fillRoundedRectangle(box, 3.0f);
    const auto swatch = box.reduced(2.0f);
    // "all" draws five vertical stripes, flavours 1 to 5 from left to right; each other name draws
    // one filled ellipse.
    if (name == "all") {
        for (int flavour = 1; flavour <= 5; ++flavour) {
            const auto colour = colours::cable(flavour);
            g.setColour(on ? colour : colour.withMultipliedSaturation(0.3f).darker(1.2f));
            // Each stripe is a fifth of the swatch. With a 20-pixel swatch, flavour 3 starts 8
            // pixels in and is 4 wide.
            g.fillRect(swatch.getX() + (flavour - 1) * swatch.getWidth() / 5.0f, swatch.getY(),
                       swatch.getWidth() / 5.0f, swatch.getHeight());
        }
    } else {
        // An unlisted or missing colour name falls to flavour 5.
        const int flavour = name == "red"      ? 1
                            : name == "yellow" ? 2
                            : name == "green"  ? 3
                            : name == "blue"   ? 4
                                               : 5;
        const auto colour = colours::cable(flavour);
        // Off swatches keep 30% of their saturation and are darkened, so the cable's colour still
        // shows.
        g.setColour(on ? colour : colour.withMultipliedSaturation(0.3f).darker(1.2f));
        g.fillEllipse(swatch);
    }
    g.setColour(on ? juce::Colours::white.withAlpha(0.6f) : juce::Colours::black.withAlpha(0.6f));
    // A corner radius of half the swatch's width turns the outline into a circle on a square
    // single swatch; the striped swatch keeps square corners.
    g.drawRoundedRectangle(swatch.expanded(0.5f), name == "all" ? 1.0f : swatch.getWidth() * 0.5f, 1.0f);
    if (!on) {
        g.setColour(colours::legend);
        // When off, a slash runs from bottom-left to top-right, inset 3 pixels.
        g.drawLine(box.getX() + 3.0f, box.getBottom() - 3.0f, box.getRight() - 3.0f, box.getY() + 3.0f, 1.5f);
    }
}

/// The MIDI control setup window, its widgets and the toolbar's learn controls.
void paintLearn(Graphics& g, const BitmapEntry& entry, int frame) {
    const auto part = entry.param("part");
    const auto box = frameBox(entry);
    if (part == "window") {
        g.setColour(Colour(0xff0c0d0f));
        g.fillRect(box);
        g.setGradientFill(
            juce::ColourGradient(Colour(0xff3a3f46), 0, 0, Colour(0xff24272c), 0, 16.0f, false));
        // The 16-pixel title strip is inset one pixel on the left, right and top, leaving a black
        // border from the fill above.
        g.fillRect(box.withHeight(16.0f).reduced(1.0f, 0.0f).withTrimmedTop(1.0f));
        g.setColour(colours::panel);
        g.fillRect(box.withTrimmedTop(16.0f).reduced(1.0f).withTrimmedBottom(0.0f));
        drawGrain(g, box.withTrimmedTop(17.0f).reduced(1.0f).toNearestInt(), 99005, 0.04f);
        g.setColour(colours::amber);
        // The amber line at y 16 separates the title bar from the body.
        g.fillRect(1.0f, 16.0f, box.getWidth() - 2.0f, 1.0f);
        // Frames of the sliders' group (panel at 4, 16; sliders at 208 and 238).
        g.setColour(colours::sectionEdge);
        g.drawRoundedRectangle({208.0f, 22.0f, 64.0f, 88.0f}, 3.0f, 1.0f);
        return;
    }
    if (part == "choice") {
        paintFieldBack(g, box);
        // The choice's amber arrow is centred 7 pixels from the right edge.
        paintTriangle(g, {box.getRight() - 7.0f, box.getCentreY()}, 6.0f, true, colours::amber);
        return;
    }
    if (part == "track") {
        g.setColour(colours::panel);
        g.fillRect(box);
        g.setColour(juce::Colours::black);
        // The slot is a 3-pixel black bar centred horizontally, running from y 4 to 4 pixels above
        // the bottom.
        g.fillRoundedRectangle(box.getCentreX() - 1.5f, 4.0f, 3.0f, box.getHeight() - 8.0f, 1.5f);
        g.setColour(colours::legendDim);
        for (int k = 0; k <= 4; ++k) {
            // The five tick pairs are evenly spaced from 4.5 to height-4.5. With a height of 89
            // they fall at 4.5, 24.5, 44.5, 64.5 and 84.5.
            const float y = 4.5f + (box.getHeight() - 9.0f) * k / 4.0f;
            g.fillRect(2.0f, y, 4.0f, 1.0f);
            g.fillRect(box.getRight() - 6.0f, y, 4.0f, 1.0f);
        }
        return;
    }
    if (part == "handle") {
        g.setGradientFill(
            juce::ColourGradient(Colour(0xffc2c8cf), 0, 0, Colour(0xff5c6168), 0, box.getBottom(), false));
        g.fillRoundedRectangle(box.reduced(0.5f), 2.0f);
        g.setColour(juce::Colour(0xff202226));
        // The grip is a horizontal line across the handle's centre, inset 2 pixels on each side.
        g.fillRect(2.0f, box.getCentreY() - 0.5f, box.getWidth() - 4.0f, 1.0f);
        return;
    }
    if (part == "clear" || part == "button") {
        // Only the LEARN button gets the kBar fill behind it; a clear key's corners keep whatever
        // is underneath.
        if (part == "button") {
            g.setColour(kBar);
            g.fillRect(box);
        }
        paintKey(g, box, frame == 1);
        const auto face = box.reduced(3.0f);
        if (part == "button") {
            drawLed(g, {face.getX() + 4.0f, face.getCentreY()}, 2.6f, colours::amber, frame == 1);
            drawLegend(g, "LEARN", face.withTrimmedLeft(8.0f), Fonts::condensedBold(8.5f),
                       frame == 1 ? colours::title : colours::legendDim);
        } else {
            drawLegend(g, "CLEAR", face, Fonts::condensedBold(9.5f), symbolColour(frame == 1));
        }
        return;
    }
    if (part == "check" || part == "close") {
        const auto face = box.reduced(0.5f);
        g.setColour(juce::Colours::black);
        g.fillRoundedRectangle(face, 2.5f);
        // Only the close box darkens on frame 1. The check box stays the same and shows its tick
        // only on frame 1.
        g.setColour(frame == 1 && part == "close" ? Colour(0xff25282c) : Colour(0xff3a3e44));
        g.fillRoundedRectangle(face.reduced(1.0f), 2.0f);
        g.setColour(part == "close" ? colours::legend : colours::amber);
        const auto mark = face.reduced(3.5f);
        if (part == "close") {
            g.drawLine(mark.getX(), mark.getY(), mark.getRight(), mark.getBottom(), 1.5f);
            g.drawLine(mark.getX(), mark.getBottom(), mark.getRight(), mark.getY(), 1.5f);
        } else if (frame == 1) {
            Path tick;
            tick.startNewSubPath(mark.getX(), mark.getCentreY());
            // The tick runs from the left middle down to 40% of the width at the bottom, then up
            // to the top-right corner.
            tick.lineTo(mark.getX() + mark.getWidth() * 0.4f, mark.getBottom());
            tick.lineTo(mark.getRight(), mark.getY());
            g.strokePath(tick, juce::PathStrokeType(1.6f));
        }
        return;
    }
    if (part == "menu" || part == "menudown") {
        g.setColour(kBar);
        g.fillRect(box);
        // As with the cable keys, the menu key's pressed look comes from the part name, not the
        // frame.
        paintKey(g, box, part == "menudown");
        paintTriangle(g, box.getCentre(), 6.0f, true, colours::amber);
        return;
    }
    // Any unknown part throws.
    throw std::runtime_error("no learn bitmap " + part);
}

} // namespace

// The entry's kind picks the painter, and the lambda passes on the frame index it gets from
// drawFrames. Cable icons ignore the frame, and any kind other than the three handled here throws.
juce::Image paintToolbar(const BitmapEntry& entry) {
    return drawFrames(entry, [&](Graphics& g, int frame) {
        if (entry.kind == "toolbar") {
            paintToolbarFrame(g, entry, frame);
        } else if (entry.kind == "cableicon") {
            paintCableIcon(g, entry);
        } else if (entry.kind == "learn") {
            paintLearn(g, entry, frame);
        } else {
            throw std::runtime_error("no painter for the kind " + entry.kind);
        }
    });
}

} // namespace artwork
