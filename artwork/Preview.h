// A mock-up of the content panel with widgets drawn where the pages place them (middle frame).
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

#include "artwork/BitmapTable.h"

namespace artwork {

/// The content background with the widgets of the three pages and a few modules in the racks;
/// `images` holds the drawn bitmap of every row of the table, in table order.
juce::Image contentPreview(const std::vector<BitmapEntry>& table, const std::vector<juce::Image>& images);

} // namespace artwork
