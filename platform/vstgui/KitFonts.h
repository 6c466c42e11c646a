// The JUCE fonts of the kit's fonts, as drawing contexts and text fields use them.
#pragma once

#include "platform/vstgui/KitTypes.h"

#include <juce_graphics/juce_graphics.h>

namespace kit {

/// The font `font` in `size` pixels (0 or less: the font's own size) and `style` (CTxtFace bits).
juce::Font fontOf(CFont font, CCoord size, long style);
/// The font's own size in pixels.
CCoord defaultFontSize(CFont font);

} // namespace kit
