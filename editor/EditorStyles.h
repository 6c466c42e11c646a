// The widget styles every panel of the editor shares: the knob and switch filmstrips by index.
// Each style is made with the bitmap of its id from the bitmap cache, keyed transparent and
// without a shadow; the fields listed after the frames are changed after construction.
#pragma once

#include <array>

namespace EditorStyles {

struct KnobStyleRow {
    int bitmap;
    int width;
    int height;
    int frames;
    bool allowJump = false;
    /// Angles of values 0 and 1 in radians; both 0 keeps the style's own.
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    bool circularAllowed = true;
    bool steppedClick = false;
};

inline constexpr std::array<KnobStyleRow, 10> kKnobStyles{{
    {6004, 44, 45, 64},
    {6020, 49, 44, 64},
    {6021, 44, 42, 64},
    {6041, 46, 44, 3, true, 2.6179938f, 3.6651914f}, // from 5/6 pi to 7/6 pi
    {6040, 44, 42, 64},
    {6005, 27, 24, 64},
    {6100, 95, 95, 64},
    {6101, 62, 50, 5},
    {6102, 46, 44, 2, false, 0.0f, 0.0f, true, true},
    {6103, 18, 11, 5, false, 0.0f, 0.0f, false, true},
}};

struct SwitchStyleRow {
    int bitmap;
    int width;
    int height;
    int positions;
    bool reversed = false;
};

inline constexpr std::array<SwitchStyleRow, 6> kSwitchStyles{{
    {4013, 29, 24, 2},
    {5000, 18, 17, 2},
    {4014, 15, 15, 2, true},
    {4015, 15, 15, 2, true},
    {4016, 15, 15, 2, true},
    {4017, 32, 33, 2},
}};

} // namespace EditorStyles
