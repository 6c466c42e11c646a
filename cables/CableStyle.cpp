#include "cables/CableStyle.h"

#include "cables/CableNode.h"
#include "platform/vstgui/CDrawContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

std::uint8_t gradientChannel(std::uint8_t from, std::uint8_t to, float share) {
    const int delta =
        static_cast<int>(share * static_cast<float>(static_cast<int>(to) - static_cast<int>(from)));
    return static_cast<std::uint8_t>(static_cast<int>(to) - delta);
}

CCoord roundedCoord(double v) {
    return static_cast<CCoord>(std::clamp(v + 0.5, -CableStyle::kDrawLimit, CableStyle::kDrawLimit));
}

CPoint rounded(const CableNode& node) {
    return {roundedCoord(node.x), roundedCoord(node.y)};
}

int clampShade(int shade) {
    return std::clamp(shade, 0, 255);
}

/// The box of the segment from a to b grown by `margin`: pixels min - margin .. max + margin.
CRect segmentBox(const CPoint& a, const CPoint& b, CCoord margin) {
    return {std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin, std::max(a.x, b.x) + margin + 1,
            std::max(a.y, b.y) + margin + 1};
}

/// The hit test along a segment's main axis a (its longer extent), with b across it: no more
/// than 4 pixels beyond the segment's ends along a, within 3 pixels of it across.
bool overAlong(CCoord a1, CCoord b1, CCoord a2, CCoord b2, CCoord a, CCoord b) {
    if (a < std::min(a1, a2) - 4 || a > std::max(a1, a2) + 4) {
        return false;
    }
    const double across =
        static_cast<double>(b1) +
        static_cast<double>(b2 - b1) * static_cast<double>(a - a1) / static_cast<double>(a2 - a1) -
        static_cast<double>(b);
    return std::abs(static_cast<CCoord>(across)) <= 3;
}

/// The pixels that `count` points (at least one; `point` answers each) span: their box, right
/// and bottom exclusive.
template <class PointAt> CRect pointBox(std::size_t count, PointAt point) {
    const CPoint first = point(0);
    CRect box(first.x, first.y, first.x + 1, first.y + 1);
    for (std::size_t i = 1; i < count; ++i) {
        const CPoint p = point(i);
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x + 1);
        box.bottom = std::max(box.bottom, p.y + 1);
    }
    return box;
}

/// The kit fills every stroke through a table as tall as the clip, whatever the stroke's size, so
/// each stroke is drawn with the clip narrowed to the pixels it can touch (its points' box grown
/// by the line width and one pixel of smoothing); the caller's clip comes back at the end.
class NarrowClip {
public:
    explicit NarrowClip(CDrawContext* context) : context(context) { context->getClipRect(saved); }
    ~NarrowClip() { context->setClipRect(saved); }
    NarrowClip(const NarrowClip&) = delete;
    NarrowClip& operator=(const NarrowClip&) = delete;

    /// Narrows the clip to `box` within the caller's clip; false when none of it is left.
    bool to(CRect box) {
        box.bound(saved);
        if (box.isEmpty()) {
            return false;
        }
        context->setClipRect(box);
        return true;
    }

private:
    CDrawContext* context;
    CRect saved;
};

} // namespace

CColor GetGradientCColor(const CColor& from, const CColor& to, int amount) {
    const float share = static_cast<float>(amount) / 255.0f;
    return {gradientChannel(from.red, to.red, share), gradientChannel(from.green, to.green, share),
            gradientChannel(from.blue, to.blue, share), to.alpha};
}

CableStyle::CableStyle(int32_t layers, int32_t pointCount)
    : layers(std::max(layers, 3)), pointCount(std::max(pointCount, 2)),
      points(static_cast<std::size_t>(this->pointCount)) {
    setColor(kWhiteCColor);
}

void CableStyle::setColor(const CColor& color) {
    for (int i = 0; i < 256; ++i) {
        shades[static_cast<std::size_t>(i)] = GetGradientCColor(kShadeDark, color, 255 - i);
    }
    selectionColor = GetGradientCColor(kWhiteCColor, color, 128);
}

void CableStyle::draw(CDrawContext* context, std::span<const CableNode> nodes, bool selected, bool quality) {
    const int n = std::min(pointCount, static_cast<int32_t>(nodes.size()));
    if (n < 2) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        points[static_cast<std::size_t>(i)] = rounded(nodes[static_cast<std::size_t>(i)]);
    }
    drawn = true;
    const CRect box = pointBox(static_cast<std::size_t>(n), [this](std::size_t i) { return points[i]; });
    NarrowClip clip(context);
    context->setLineStyle(kLineSolid);
    for (int k = 0; k < layers; ++k) {
        const CCoord width = layers - k;
        context->setLineWidth(width);
        if (k == layers - 1 && quality) {
            // The top line, lit most in the middle of the cable.
            const int base = (128 * k - 128) / (layers - 2);
            for (int s = 0; s < n - 1; ++s) {
                const CPoint& from = points[static_cast<std::size_t>(s)];
                const CPoint& to = points[static_cast<std::size_t>(s) + 1];
                if (!clip.to(segmentBox(from, to, width + 1))) {
                    continue;
                }
                const int shade =
                    clampShade(static_cast<int>(std::sin(s * 3.14159265 / 38.0) * 64 + 64 + base));
                context->setFrameColor(selected ? selectionColor : shades[static_cast<std::size_t>(shade)]);
                context->moveTo(from);
                context->lineTo(to);
            }
        } else {
            if (!clip.to(CRect(box).inset(-(width + 1), -(width + 1)))) {
                continue;
            }
            const int shade = clampShade(
                static_cast<int>(static_cast<float>(k) * 128.0f / static_cast<float>(layers - 2) + 64.0f));
            const bool top = k == layers - 1;
            context->setFrameColor(top && selected ? selectionColor
                                                   : shades[static_cast<std::size_t>(shade)]);
            context->drawPolygon(points.data(), n, kDrawStroked);
        }
    }
}

bool CableStyle::over(CCoord x1, CCoord y1, CCoord x2, CCoord y2, CCoord x, CCoord y) {
    const CCoord adx = std::abs(x2 - x1);
    const CCoord ady = std::abs(y2 - y1);
    if (adx == 0 && ady == 0) {
        return std::abs(x - x1) <= 3 && std::abs(y - y1) <= 3;
    }
    return adx > ady ? overAlong(x1, y1, x2, y2, x, y) : overAlong(y1, x1, y2, x2, y, x);
}

bool CableStyle::mouseOver(CCoord x, CCoord y) const {
    for (int s = 1; s <= pointCount - 3; ++s) {
        const CPoint& a = points[static_cast<std::size_t>(s)];
        const CPoint& b = points[static_cast<std::size_t>(s) + 1];
        if (over(a.x, a.y, b.x, b.y, x, y)) {
            return true;
        }
    }
    return false;
}

CRect CableStyle::getRange() const {
    return pointBox(points.size(), [this](std::size_t i) { return points[i]; }).inset(-kMargin, -kMargin);
}

CRect CableStyle::getRange(std::span<const CableNode> nodes) const {
    const std::size_t n = std::min(points.size(), nodes.size());
    if (n == 0) {
        return kEmptyRect;
    }
    return pointBox(n, [nodes](std::size_t i) { return rounded(nodes[i]); }).inset(-kMargin, -kMargin);
}

bool CableStyle::intersects(const CRect& rect) const {
    if (!drawn) {
        return true;
    }
    for (int s = 0; s < pointCount - 1; ++s) {
        if (segmentBox(points[static_cast<std::size_t>(s)], points[static_cast<std::size_t>(s) + 1], kMargin)
                .rectOverlap(rect)) {
            return true;
        }
    }
    return false;
}

bool CableStyle::hasChanged(std::span<const CableNode> nodes) const {
    if (!drawn) {
        return true;
    }
    const auto n = std::min(points.size(), nodes.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (points[i] != rounded(nodes[i])) {
            return true;
        }
    }
    return false;
}
