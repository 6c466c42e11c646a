// CableStyle: how one cable is drawn (a shaded rubber tube of nested polylines) and what it
// drew last: the kept points serve the hit test, the change tracking and the depth order.
#pragma once

#include "platform/vstgui/KitTypes.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class CDrawContext;
class CableNode;

/// For each of red, green and blue: to - (amount / 255) (to - from), truncated toward zero;
/// alpha is to's. amount 0 gives `to`, 255 gives `from`.
CColor GetGradientCColor(const CColor& from, const CColor& to, int amount);

class CableStyle {
public:
    /// Shade 0 of every cable: the dark grey its shading starts from.
    static constexpr CColor kShadeDark{40, 40, 40, 255};
    /// Pixels a drawn segment's area reaches beyond its points (the widest layer and some).
    static constexpr CCoord kMargin = 5;
    /// Drawn points are kept within this many pixels of the origin, far outside any window but
    /// within what the drawing kit can compute with.
    static constexpr double kDrawLimit = 1e6;

    /// `layers` nested polylines (at least 3) through `pointCount` points, coloured white.
    CableStyle(int32_t layers, int32_t pointCount);

    /// Shades from dark grey (entry 0) to `color` (entry 255); the selection colour lies
    /// halfway between `color` and white.
    void setColor(const CColor& color);
    /// Draws the nodes (pointCount of them), widest and darkest layer first, and keeps their
    /// rounded points (limited to kDrawLimit). The top layer is shaded segment by segment when `quality` is
    /// on, and in the selection colour when `selected`.
    void draw(CDrawContext* context, std::span<const CableNode> nodes, bool selected, bool quality);
    /// Whether (x, y) lies within 3 pixels of a kept segment, the first and last excepted.
    bool mouseOver(CCoord x, CCoord y) const;
    /// Whether (x, y) lies within 3 pixels of the segment from (x1, y1) to (x2, y2), measured
    /// across its main direction, and no more than 4 pixels beyond its ends along it.
    static bool over(CCoord x1, CCoord y1, CCoord x2, CCoord y2, CCoord x, CCoord y);
    /// The box of the kept points grown by kMargin pixels on every side.
    CRect getRange() const;
    /// The same box for the points the nodes are drawn at now: where a drawing of them paints.
    CRect getRange(std::span<const CableNode> nodes) const;
    /// Whether a kept segment's box, grown by kMargin, meets `rect`. A style that has not
    /// drawn yet meets every rectangle, so a new cable shows at the first drawing that follows.
    bool intersects(const CRect& rect) const;
    /// Whether some node no longer rounds to its kept point (or nothing was drawn yet).
    bool hasChanged(std::span<const CableNode> nodes) const;
    /// Whether the style has drawn at least once (its kept points are on the screen).
    bool hasDrawn() const { return drawn; }

    const CColor& getShade(int index) const { return shades[static_cast<std::size_t>(index)]; }
    const CColor& getSelectionColor() const { return selectionColor; }
    const CPoint& getPoint(int index) const { return points[static_cast<std::size_t>(index)]; }
    int32_t getLayers() const { return layers; }
    int32_t getPointCount() const { return pointCount; }

private:
    std::array<CColor, 256> shades{};
    CColor selectionColor;
    int32_t layers;
    int32_t pointCount;
    /// The points of the last drawing, all (0, 0) before the first.
    std::vector<CPoint> points;
    bool drawn = false;
};
