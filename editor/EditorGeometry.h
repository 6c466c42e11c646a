// The editor window's geometry, the one place it is stated: the window is as wide as the toolbar
// strip at its top and the content panel the widget host scrolls through below it; the window's
// heights (toolbar included); the scroll offsets and boxes of the three pages inside the content
// panel. The editor, the toolbar seam and the content panel take their constants from here.
#pragma once

namespace EditorGeometry {

/// Width of the window, the toolbar and the content panel.
inline constexpr int kWidth = 1016;
/// The toolbar strip at the top of the window.
inline constexpr int kToolbarHeight = 24;
/// The content panel: the three pages one above the other.
inline constexpr int kContentHeight = 1360;

/// Window heights, toolbar included: the first one, the fixed one under Pro Tools, the reduced
/// page (the keyboard page alone, also the least height the editor gives), the whole content.
inline constexpr int kDefaultWindowHeight = 646;
inline constexpr int kRTASWindowHeight = 1200;
inline constexpr int kReducedHeight = 348;
inline constexpr int kMaxWindowHeight = kContentHeight;
/// The step of the size buttons and the least height they give.
inline constexpr int kSizeStep = 40;
inline constexpr int kMinSizedHeight = 400;

/// Scroll offsets of the pages.
inline constexpr int kSequencerOffset = 0;
inline constexpr int kDesignOffset = 322;
inline constexpr int kKeyboardOffset = 1013;

/// Bounds (x, y, width, height) of the pages in the content panel.
struct PageBox {
    int x, y, width, height;
};
inline constexpr PageBox kSequencerBox{14, 9, 1002, 323};
inline constexpr PageBox kDesignBox{3, 332, 1013, 681};
inline constexpr PageBox kKeyboardBox{0, kKeyboardOffset, kWidth, 347};

} // namespace EditorGeometry
