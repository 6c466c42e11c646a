// The one look of the editor's artwork: a dark instrument panel with light legends, graphite
// knobs with cream pointers and amber lights. Colours, fonts and the helpers every painter shares.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>

#include "artwork/BitmapTable.h"

namespace artwork {

namespace colours {
inline const juce::Colour panel{0xff202327};       ///< face of every panel
inline const juce::Colour panelDark{0xff17191c};   ///< recesses, gaps between modules
inline const juce::Colour section{0xff282c31};     ///< fill of a section frame
inline const juce::Colour sectionEdge{0xff3c424a}; ///< outline of a section frame
inline const juce::Colour legend{0xffc6cad0};      ///< control legends
inline const juce::Colour legendDim{0xff858b94};   ///< scale marks and secondary legends
inline const juce::Colour title{0xffeef0f2};       ///< module titles
inline const juce::Colour amber{0xfff2b134};       ///< lights and the active state
inline const juce::Colour pointer{0xfff6f1e4};     ///< knob pointers, the only near-white of a knob
inline const juce::Colour screen{0xff101214};      ///< displays and selector windows
inline const juce::Colour key{0xff00ff00};         ///< the transparent colour
/// Cable colours by flavour: 1 red, 2 yellow, 3 green, 4 blue, 5 white; also the accents of the
/// sections whose outputs carry them.
juce::Colour cable(int flavour);
} // namespace colours

/// Fonts read from fixed files, so that every build draws the same glyphs.
struct Fonts {
    static juce::Font regular(float height);
    static juce::Font bold(float height);
    static juce::Font condensed(float height);
    static juce::Font condensedBold(float height);
    /// Drops the loaded faces (before JUCE's shutdown).
    static void release();
};

/// Draws text fitted into the box: centred, shrunk horizontally when it does not fit.
void drawLegend(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                const juce::Font& font, juce::Colour colour,
                juce::Justification justification = juce::Justification::centred);

/// Draws each frame of a bitmap with its own Graphics, translated and clipped to the frame.
/// Keyed bitmaps are drawn on a transparent image and then finished with `keyOut`.
juce::Image drawFrames(const BitmapEntry& entry, const std::function<void(juce::Graphics&, int frame)>& paint,
                       juce::Colour background = colours::panel);

/// Makes a keyed bitmap: pixels at least half covered become opaque, blended over the panel colour;
/// the others become exactly the transparent colour.
void keyOut(juce::Image& image, juce::Colour matte);

/// A deterministic pseudo-random sequence for textures.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed * 2654435761u + 1u) {}
    /// Uniform in [0, 1).
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }

private:
    std::uint32_t state;
};

/// Fine grain over an area, as on an anodised panel.
void drawGrain(juce::Graphics& g, juce::Rectangle<int> area, std::uint32_t seed, float strength);

/// A round lens lamp: dark when off, glowing in the colour when lit.
void drawLed(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, bool lit);

/// A small cross-head screw.
void drawScrew(juce::Graphics& g, juce::Point<float> centre, float radius);

} // namespace artwork
