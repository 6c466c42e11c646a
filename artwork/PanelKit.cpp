/*
 * Draws module and page panel decorations into a Graphics, placing legends by the sizes of the
 * bitmaps they label. The constructor indexes the table by id and keeps pointers, so the vector
 * must outlive the kit and must not be reallocated. A later row with a duplicate id replaces an
 * earlier one. Positions go through at(), or through boxOf, which adds originX and originY. Knob
 * legends take the knob's centre and frame angles from knobGeometry.
 */
#include "artwork/PanelKit.h"

#include <cmath>
#include <stdexcept>

namespace artwork {

PanelKit::PanelKit(juce::Graphics& graphics, const std::vector<BitmapEntry>& table) : g(graphics) {
    for (const auto& entry : table) {
        entries[entry.id] = &entry;
    }
}

// An id the table lacks throws rather than drawing at a guessed size. The box is one frame tall,
// not the whole strip.
juce::Rectangle<float> PanelKit::boxOf(int bitmap, float x, float y) const {
    const auto found = entries.find(bitmap);
    if (found == entries.end()) {
        throw std::runtime_error("layout names the bitmap " + std::to_string(bitmap) + ", not in the table");
    }
    return {x + originX, y + originY, static_cast<float>(found->second->width),
            static_cast<float>(found->second->frameHeight)};
}

void PanelKit::section(float x, float y, float w, float h, const juce::String& caption, int flavour) {
    const auto box = juce::Rectangle<float>(w, h).withPosition(at(x, y));
    g.setColour(colours::section);
    g.fillRoundedRectangle(box, 4.0f);
    g.setColour(colours::sectionEdge);
    g.drawRoundedRectangle(box.reduced(0.5f), 4.0f, 1.0f);
    if (caption.isEmpty()) {
        return;
    }
    const auto font = Fonts::condensedBold(8.5f);
    // The tab is the text width plus 14: 6 px for the cable mark, the rest padding. For example,
    // 40 px of text gives a 54 px tab reaching from 5 px above the frame's top edge to 5 px below
    // it, covering the outline there.
    const float width = font.getStringWidthFloat(caption) + 8.0f;
    const auto tab = juce::Rectangle<float>(box.getX() + 6.0f, box.getY() - 5.0f, width + 6.0f, 10.0f);
    g.setColour(colours::panel);
    g.fillRect(tab);
    g.setColour(colours::cable(flavour));
    g.fillRoundedRectangle(tab.getX() + 1.0f, tab.getCentreY() - 2.0f, 3.0f, 4.0f, 1.0f);
    drawLegend(g, caption, tab.withTrimmedLeft(6.0f), font, colours::title, juce::Justification::centredLeft);
}

void PanelKit::text(float x, float y, float w, float h, const juce::String& legend, float size,
                    juce::Justification justification, juce::Colour colour) {
    drawLegend(g, legend, juce::Rectangle<float>(w, h).withPosition(at(x, y)), Fonts::condensedBold(size),
               colour, justification);
}

void PanelKit::underKnob(int bitmap, float x, float y, const juce::String& legend) {
    const auto box = boxOf(bitmap, x, y);
    // entries.at is only reached after boxOf has thrown for an unknown id.
    const auto geometry = knobGeometry(*entries.at(bitmap));
    const float cx = box.getX() + geometry.centreX + 0.5f;
    // Knobs under 30 px tall get a 6 px font in a 30 px label, larger ones a 7 px font in a 40 px
    // label. The label is centred on the knob's centre line, 3 or 3.5 px above the bitmap's
    // bottom, so it lies inside the bitmap's area.
    const bool small = box.getHeight() < 30.0f;
    const float size = small ? 6.0f : 7.0f;
    const auto label = juce::Rectangle<float>(small ? 30.0f : 40.0f, size + 1.0f)
                           .withCentre({cx, box.getBottom() - (small ? 3.0f : 3.5f)});
    drawLegend(g, legend, label, Fonts::condensedBold(size), colours::legend);
}

void PanelKit::below(int bitmap, float x, float y, const juce::String& legend, float size) {
    const auto box = boxOf(bitmap, x, y);
    // A 40 px wide label centred on the bitmap, half a pixel below it. The above method mirrors
    // this, with its label ending 0.5 px above the bitmap.
    drawLegend(g, legend, {box.getCentreX() - 20.0f, box.getBottom() + 0.5f, 40.0f, size + 1.0f},
               Fonts::condensedBold(size), colours::legend);
}

void PanelKit::above(int bitmap, float x, float y, const juce::String& legend, float size) {
    const auto box = boxOf(bitmap, x, y);
    drawLegend(g, legend, {box.getCentreX() - 20.0f, box.getY() - size - 1.5f, 40.0f, size + 1.0f},
               Fonts::condensedBold(size), colours::legend);
}

void PanelKit::after(int bitmap, float x, float y, const juce::String& legend, float width, float size) {
    const auto box = boxOf(bitmap, x, y);
    // The text is left-aligned, starts 1 px right of the bitmap and is centred on it vertically.
    drawLegend(g, legend, {box.getRight() + 1.0f, box.getCentreY() - size * 0.5f - 0.5f, width, size + 1.0f},
               Fonts::condensedBold(size), colours::legend, juce::Justification::centredLeft);
}

void PanelKit::positions(int bitmap, float x, float y, const std::vector<juce::String>& labels,
                         float distance) {
    const auto box = boxOf(bitmap, x, y);
    const auto& entry = *entries.at(bitmap);
    const auto geometry = knobGeometry(entry);
    const float cx = box.getX() + geometry.centreX + 0.5f, cy = box.getY() + geometry.centreY + 0.5f;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        // Label k takes the angle of frame k, so the labels map to the first frames. Each point is
        // distance from the centre: angle zero is straight below it, at x = cx and y = cy +
        // distance, and positive angles move it left.
        const double angle = geometry.angleOfFrame(static_cast<int>(k), entry.frames);
        const float px = cx - static_cast<float>(std::sin(angle)) * distance;
        const float py = cy + static_cast<float>(std::cos(angle)) * distance;
        drawLegend(g, labels[k], juce::Rectangle<float>(22.0f, 7.0f).withCentre({px, py}),
                   Fonts::condensedBold(6.0f), colours::legendDim);
    }
}

void PanelKit::faderSlot(float x, float y, float w, float h) {
    const auto box = juce::Rectangle<float>(w, h).withPosition(at(x, y));
    g.setColour(juce::Colours::black);
    // A corner radius of half the width gives the slot round ends.
    g.fillRoundedRectangle(box, w * 0.5f);
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.drawRoundedRectangle(box.expanded(0.5f), w * 0.5f, 1.0f);
}

void PanelKit::waveform(float x, float y, float w, float h, const juce::String& shape) {
    const auto box = juce::Rectangle<float>(w, h).withPosition(at(x, y));
    juce::Path path;
    const float left = box.getX(), right = box.getRight(), top = box.getY(), bottom = box.getBottom();
    const float mid = box.getCentreY();
    if (shape == "sin") {
        path.startNewSubPath(left, mid);
        for (int k = 1; k <= 16; ++k) {
            const float t = k / 16.0f;
            // Sixteen segments make one full period, starting at mid. The curve rises first
            // because screen y grows downwards.
            path.lineTo(left + t * w, mid - std::sin(t * juce::MathConstants<float>::twoPi) * h * 0.5f);
        }
    } else if (shape == "tri") {
        path.startNewSubPath(left, mid);
        path.lineTo(left + w * 0.25f, top);
        path.lineTo(left + w * 0.75f, bottom);
        path.lineTo(right, mid);
    } else if (shape == "saw") {
        path.startNewSubPath(left, bottom);
        path.lineTo(left + w * 0.5f, top);
        path.lineTo(left + w * 0.5f, bottom);
        path.lineTo(right, top);
    } else if (shape == "sqr") {
        path.startNewSubPath(left, bottom);
        path.lineTo(left, top);
        path.lineTo(left + w * 0.5f, top);
        path.lineTo(left + w * 0.5f, bottom);
        path.lineTo(right, bottom);
        path.lineTo(right, top);
    } else { // sample and hold: steps
        path.startNewSubPath(left, mid);
        const float levels[] = {0.2f, 0.9f, 0.5f, 0.0f, 0.7f};
        for (int k = 0; k < 5; ++k) {
            // Each level is a fraction of the height measured from the top: 0.0 is the top edge
            // and 0.9 is near the bottom.
            path.lineTo(left + k * w / 5.0f, top + levels[k] * h);
            path.lineTo(left + (k + 1) * w / 5.0f, top + levels[k] * h);
        }
    }
    g.setColour(colours::legend);
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

void PanelKit::moduleFace(int width, int height, const juce::String& name, int titleTop, int flavour) {
    const auto box =
        juce::Rectangle<float>(static_cast<float>(width), static_cast<float>(height)).withPosition(at(0, 0));
    g.setColour(colours::panel);
    g.fillRect(box);
    // The seed comes from width and titleTop, so modules with the same width and title row get the
    // same grain. For example, width 100 and titleTop 20 give 791920.
    drawGrain(g, box.toNearestInt(), static_cast<std::uint32_t>(width * 7919 + titleTop), 0.035f);
    g.setColour(juce::Colours::white.withAlpha(0.09f));
    g.drawRect(box.withTrimmedRight(1.0f).withTrimmedBottom(1.0f), 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    // These dark right and bottom edges are drawn after the faint outline, so they cover it along
    // those sides.
    g.fillRect(box.getRight() - 1.0f, box.getY(), 1.0f, box.getHeight());
    g.fillRect(box.getX(), box.getBottom() - 1.0f, box.getWidth(), 1.0f);
    const float right = box.getRight();
    drawScrew(g, {box.getX() + 5.0f, box.getY() + 4.5f}, 2.5f);
    drawScrew(g, {right - 6.0f, box.getY() + 4.5f}, 2.5f);
    const auto strip =
        juce::Rectangle<float>(box.getX() + 2.0f, box.getY() + titleTop, box.getWidth() - 4.0f, 8.0f);
    g.setColour(colours::panelDark);
    g.fillRect(strip);
    g.setColour(colours::cable(flavour));
    g.fillRect(strip.getX(), strip.getBottom(), strip.getWidth(), 1.0f);
    if (name.isNotEmpty()) {
        // Flavour 0 draws the name dim. The flavour also colours the rule under the strip through
        // cable().
        drawLegend(g, name, strip.translated(0.0f, 0.5f), Fonts::condensedBold(8.0f),
                   flavour == 0 ? colours::legendDim : colours::title);
    }
}

} // namespace artwork
