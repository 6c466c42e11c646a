// Drawing helpers for panel backgrounds: sections, module face and title strip, legends placed
// by the controls they name. Coordinates are those of the controls in their panel; an origin moves
// them into the bitmap (the pages are parts of one content bitmap).
#pragma once

#include <map>
#include <vector>

#include "artwork/Look.h"

namespace artwork {

class PanelKit {
public:
    PanelKit(juce::Graphics& g, const std::vector<BitmapEntry>& table);

    /// Moves the controls' coordinates into the bitmap: control (x, y) is drawn at (x + dx, y + dy).
    void setOrigin(int dx, int dy) { originX = dx, originY = dy; }

    /// Size of one frame of a bitmap of the table.
    juce::Rectangle<float> boxOf(int bitmap, float x, float y) const;

    /// A framed section with a caption in its top left corner and an accent of a cable colour.
    void section(float x, float y, float w, float h, const juce::String& caption, int flavour);
    /// A legend in a box, centred unless told otherwise.
    void text(float x, float y, float w, float h, const juce::String& text, float size = 7.0f,
              juce::Justification justification = juce::Justification::centred,
              juce::Colour colour = colours::legend);
    /// A legend in the gap of a knob's scale, under its pointer's range.
    void underKnob(int bitmap, float x, float y, const juce::String& text);
    /// A legend centred under a control (outside its box).
    void below(int bitmap, float x, float y, const juce::String& text, float size = 6.5f);
    /// A legend centred above a control.
    void above(int bitmap, float x, float y, const juce::String& text, float size = 6.5f);
    /// A legend left-aligned after a control.
    void after(int bitmap, float x, float y, const juce::String& text, float width, float size = 6.5f);
    /// Legends around a stepped knob, one per position, at the position's angle.
    void positions(int bitmap, float x, float y, const std::vector<juce::String>& labels, float distance);
    /// The slot a fader handle slides in.
    void faderSlot(float x, float y, float w, float h);
    /// A waveform symbol (sine, triangle, saw, square, noise) in a box.
    void waveform(float x, float y, float w, float h, const juce::String& shape);

    /// A module face: panel, edge, screws and the title strip with the module's name.
    /// titleTop: first row of the title strip; an empty name leaves the strip blank.
    void moduleFace(int width, int height, const juce::String& name, int titleTop, int flavour);

    juce::Graphics& graphics() { return g; }

private:
    juce::Point<float> at(float x, float y) const { return {x + originX, y + originY}; }
    juce::Graphics& g;
    std::map<int, const BitmapEntry*> entries;
    int originX = 0, originY = 0;
};

} // namespace artwork
