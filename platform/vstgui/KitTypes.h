// Basic types of the GUI kit: coordinates, points, rectangles, colours, mouse button bits,
// mouse answers, fonts, text alignment and drawing styles.
//
// Coordinates are whole pixels, signed 64-bit. A rectangle is (left, top, right, bottom) with
// right and bottom exclusive: it covers the pixels left..right-1 and top..bottom-1.
#pragma once

#include "platform/vst2/VstAbi.h" // VstKeyCode, the key record every key handler receives

#include <algorithm>
#include <cstdint>

using CCoord = std::int64_t;

struct CPoint {
    CCoord x = 0;
    CCoord y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(CCoord x, CCoord y) : x(x), y(y) {}

    constexpr CPoint& offset(CCoord dx, CCoord dy) {
        x += dx;
        y += dy;
        return *this;
    }
    constexpr bool operator==(const CPoint&) const = default;
};

struct CRect {
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(CCoord left, CCoord top, CCoord right, CCoord bottom)
        : left(left), top(top), right(right), bottom(bottom) {}
    /// The rectangle of `size` (x = width, y = height) at `origin`.
    constexpr CRect(const CPoint& origin, const CPoint& size)
        : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y) {}

    constexpr CCoord width() const { return right - left; }
    constexpr CCoord height() const { return bottom - top; }
    constexpr CCoord getWidth() const { return width(); }
    constexpr CCoord getHeight() const { return height(); }
    constexpr CPoint getTopLeft() const { return {left, top}; }

    constexpr CRect& setWidth(CCoord w) {
        right = left + w;
        return *this;
    }
    constexpr CRect& setHeight(CCoord h) {
        bottom = top + h;
        return *this;
    }
    constexpr CRect& offset(CCoord dx, CCoord dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    /// Moves the rectangle so that its top-left corner is (x, y), keeping its size.
    constexpr CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    constexpr CRect& inset(CCoord dx, CCoord dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    /// Swaps the edges where needed so that left <= right and top <= bottom.
    constexpr CRect& normalize() {
        if (left > right) {
            std::swap(left, right);
        }
        if (top > bottom) {
            std::swap(top, bottom);
        }
        return *this;
    }
    /// True when the rectangle covers no pixel (width or height not positive).
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    /// left <= x < right and top <= y < bottom.
    constexpr bool pointInside(const CPoint& p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    /// True when the two rectangles share at least one pixel.
    constexpr bool rectOverlap(const CRect& r) const {
        return !isEmpty() && !r.isEmpty() && r.left < right && left < r.right && r.top < bottom &&
               top < r.bottom;
    }
    /// Intersects with `r`; an empty result is left as computed (isEmpty() answers true).
    constexpr CRect& bound(const CRect& r) {
        left = std::max(left, r.left);
        top = std::max(top, r.top);
        right = std::min(right, r.right);
        bottom = std::min(bottom, r.bottom);
        return *this;
    }
    /// The smallest rectangle holding both; an empty `r` leaves this one as it is.
    constexpr CRect& unite(const CRect& r) {
        if (r.isEmpty()) {
            return *this;
        }
        if (isEmpty()) {
            return *this = r;
        }
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
        return *this;
    }
    constexpr bool operator==(const CRect&) const = default;
};

/// The program's "no rectangle": what an incremental paint answers when it painted nothing.
inline constexpr CRect kEmptyRect{-1, -1, -1, -1};

struct CColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    constexpr bool operator==(const CColor&) const = default;
};

constexpr CColor MakeCColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                            std::uint8_t alpha = 255) {
    return {red, green, blue, alpha};
}

inline constexpr CColor kTransparentCColor{255, 255, 255, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kGreyCColor{127, 127, 127, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};
inline constexpr CColor kBlueCColor{0, 0, 255, 255};
inline constexpr CColor kYellowCColor{255, 255, 0, 255};
inline constexpr CColor kCyanCColor{0, 255, 255, 255};
inline constexpr CColor kMagentaCColor{255, 0, 255, 255};

/// Mouse button and modifier bits, as the mouse handlers receive them.
enum CButton : long {
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6,
    kApple = 1 << 7,
    kDoubleClick = 1 << 10,
};

/// What a view answers to a mouse event.
enum CMouseEventResult {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,
    kMouseEventNotHandled = 2,
    /// The press was taken; the view wants no move or release events for it.
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
};

/// The kit's fonts; each has a default size (see CDrawContext::setFont).
enum CFont {
    kSystemFont = 0,
    kNormalFontVeryBig,
    kNormalFontBig,
    kNormalFont,
    kNormalFontSmall,
    kNormalFontSmaller,
    kNormalFontVerySmall,
    kSymbolFont,
};

/// Font style bits.
enum CTxtFace : long {
    kNormalFace = 0,
    kBoldFace = 1 << 0,
    kItalicFace = 1 << 1,
    kUnderlineFace = 1 << 2,
};

enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };

enum CDrawStyle { kDrawStroked = 0, kDrawFilled, kDrawFilledAndStroked };

enum CLineStyle { kLineSolid = 0, kLineOnOffDash };

/// Attribute ids of views (four-character codes).
using CViewAttributeID = std::uint32_t;
/// A view's tooltip: a NUL-terminated UTF-8 text, shown by CTooltipSupport.
inline constexpr CViewAttributeID kCViewTooltipAttribute = 0x63767474; // 'cvtt'
