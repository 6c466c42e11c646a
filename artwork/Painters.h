// The painters of the artwork generator: each draws every bitmap of some kinds of the table.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

#include "artwork/BitmapTable.h"

namespace artwork {

/// Knobs, wheel, vowel display, switches, lamps, selector windows, fader handle and jacks.
juce::Image paintControl(const BitmapEntry& entry);
/// On-screen keyboard keys and the joystick.
juce::Image paintInstrument(const BitmapEntry& entry);
/// Toolbar, its cable menu icons and the MIDI-learn menu, button and window.
juce::Image paintToolbar(const BitmapEntry& entry);
/// Page and module panel backgrounds with their legends, and the module titles. The table gives
/// the sizes of the controls the legends are placed by.
juce::Image paintPanel(const BitmapEntry& entry, const std::vector<BitmapEntry>& table);

/// Draws the bitmap of a table row with the painter of its kind. Throws std::runtime_error for a
/// kind no painter draws.
juce::Image paintBitmap(const BitmapEntry& entry, const std::vector<BitmapEntry>& table);

} // namespace artwork
