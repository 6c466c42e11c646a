// ACableConnectorStyle: the look of a family of jacks, shared by many of them: a filmstrip of
// frames stacked vertically, the size of one frame (which the jack takes), and whether pure green
// is keyed out when drawing. Made and owned by the editor's style table or by a page.
#pragma once

#include <cstdint>

class CBitmap;

class ACableConnectorStyle {
public:
    /// A style of one frame. `bitmap` (not owned, may be null) gets pure green as its
    /// transparent colour.
    ACableConnectorStyle(CBitmap* bitmap, int32_t width, int32_t height, bool transparent);
    /// A style of `frameCount` frames (the modulation jacks' strip has 64).
    ACableConnectorStyle(CBitmap* bitmap, int32_t width, int32_t height, bool transparent,
                         int32_t frameCount);

    CBitmap* bitmap;
    /// Size of one frame in pixels.
    int32_t width;
    int32_t height;
    /// Draw with pure green keyed out, else opaque.
    bool transparent;
    int32_t frameCount;
    /// The second frame shows a plugged jack: input jacks that are connected show it.
    bool showConnectedFrame = false;
};
