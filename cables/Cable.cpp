/*
 * Simulates one cable as a chain of 40 linked points held in a vector, with both end points
 * pinned. The constructor lays the chain straight with a depth bulge, idle runs the steps that are
 * due, and setEndPos and move shift the chain. After each of these, keepFinite lays a blown-up
 * chain straight again. The depth order between two cables compares the z values of their points
 * where their last drawn segments cross; drawing and hit tests go through the CableStyle member.
 */
#include "cables/Cable.h"

#include "cables/Physics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLast = Cable::kNodeCount - 1;
/// Points apart of the segments compared by the depth order.
constexpr int kDepthSpan = 8;

bool usable(double v) {
    return std::isfinite(v) && std::abs(v) <= Cable::kCoordLimit;
}

// An end that is not finite is laid at 0, and one beyond the limit is clamped to it: an end at
// (NaN, 2e12) becomes (0, 1e12).
double usableOrZero(double v) {
    return std::isfinite(v) ? std::clamp(v, -Cable::kCoordLimit, Cable::kCoordLimit) : 0.0;
}

} // namespace

Cable::Cable(double x1, double y1, double x2, double y2, Physics* physics, CableKey* key)
    : key(key), physics(physics) {
    // The points link to their neighbours by address, so the vector must not reallocate. It is
    // reserved for all 40 points, and no code here adds a point after the constructor.
    nodes.reserve(kNodeCount);
    const double half = kLast / 2.0;
    for (int i = 0; i < kNodeCount; ++i) {
        // t runs from 1 at the first point to -1 at the last, so the depth 50·sqrt(1 - t²) is 0 at
        // both ends and near 50 in the middle. With half = 19.5, point 19 has t ≈ 0.026 and a
        // depth of about 49.98.
        const double t = (half - i) / half;
        nodes.emplace_back(x1 + i * (x2 - x1) / kLast, y1 + i * (y2 - y1) / kLast,
                           50.0 * std::sqrt(1.0 - t * t), physics->nodeMass);
    }
    for (int i = 0; i < kNodeCount; ++i) {
        if (i > 0) {
            nodes[i].setPrec(&nodes[i - 1]);
        }
        if (i < kLast) {
            nodes[i].setNext(&nodes[i + 1]);
        }
    }
    nodes.front().setMobile(false);
    nodes.back().setMobile(false);
    keepFinite();
    updateCableDist();
}

void Cable::idle(int32_t now) {
    // The number of steps follows the elapsed time. 35 ms since the last idle give 3 steps, while
    // 5 ms or a negative gap still give 1. A gap beyond a second, such as a first call with
    // lastIdle 0, runs 100.
    const int64_t elapsed = static_cast<int64_t>(now) - lastIdle;
    const int steps = static_cast<int>(std::clamp<int64_t>(elapsed / 10, 1, kMaxStepsPerIdle));
    lastIdle = now;
    for (int s = 0; s < steps; ++s) {
        step();
    }
    keepFinite();
}

void Cable::step() {
    // Only the two force passes are given fingerImmunity; the move pass is not.
    const Physics& p = *physics;
    for (CableNode& node : nodes) {
        node.moveA(p, fingerImmunity);
    }
    for (CableNode& node : nodes) {
        node.moveA(p, fingerImmunity);
    }
    for (CableNode& node : nodes) {
        node.moveB(p);
    }
}

void Cable::setEndPos(int x, int y) {
    CableNode& end = nodes.back();
    // The offset is taken before the end moves and is cut to whole pixels. Inner point i moves
    // i/39 of it, so when the end moves 39 pixels right, point 13 moves 13 pixels and the first
    // point stays.
    const auto dx = static_cast<int64_t>(x - end.x);
    const auto dy = static_cast<int64_t>(y - end.y);
    for (int i = 1; i < kLast; ++i) {
        nodes[i].move(static_cast<double>(i * dx) / kLast, static_cast<double>(i * dy) / kLast);
    }
    end.constrainedMove(x, y);
    keepFinite();
    updateCableDist();
}

void Cable::move(double dx, double dy) {
    // middle is 20 by integer division, so the weight 1 - ((i - 20) / 39.5)² is 1 at point 20,
    // about 0.77 at point 1 and about 0.79 at point 38. The pinned ends are not moved.
    const double middle = kNodeCount / 2;
    for (int i = 1; i < kLast; ++i) {
        const double r = (i - middle) / (kNodeCount - 0.5);
        const double w = 1.0 - r * r;
        nodes[i].move(w * dx, w * dy);
    }
    keepFinite();
}

void Cable::updateCableDist() {
    const double dx = nodes.back().x - nodes.front().x;
    const double dy = nodes.back().y - nodes.front().y;
    nodeDist = std::sqrt(dx * dx + dy * dy);
}

bool Cable::isUsed(double x1, double y1, double x2, double y2, CableKey* newKey) {
    const CableNode& a = nodes.front();
    const CableNode& b = nodes.back();
    // The ends are compared exactly, with no tolerance, and either order of the two ends counts as
    // a match.
    const bool same = a.x == x1 && a.y == y1 && b.x == x2 && b.y == y2;
    const bool reversed = a.x == x2 && a.y == y2 && b.x == x1 && b.y == y1;
    if (!same && !reversed) {
        return false;
    }
    used = true;
    key = newKey;
    return true;
}

void Cable::setFlavor(int32_t code) {
    // A repeated code returns at once. A code outside 1..5 is still recorded, but the colour stays
    // as it was.
    if (code == flavor) {
        return;
    }
    flavor = code;
    static constexpr CColor kColors[] = {color_oscillator, color_filter, color_envelope, color_vca,
                                         color_other};
    if (code >= 1 && code <= 5) {
        style.setColor(kColors[code - 1]);
    }
}

void Cable::draw(CDrawContext* context, const CRect& rect) {
    if (style.intersects(rect)) {
        style.draw(context, nodes, selected, physics->renderingQuality);
    }
}

bool Cable::isInFrontOf(const Cable& other) const {
    // With 40 points the loops visit the starts 0, 8, 16 and 24, so segments up to point 32 are
    // compared, and the first pair whose boxes meet decides. When no boxes meet, the cable whose
    // ends lie further apart per segment is in front; with equal distances, neither cable is in
    // front of the other.
    for (int i = 0; i < kNodeCount - 9; i += kDepthSpan) {
        for (int j = 0; j < other.getNodeCount() - 9; j += kDepthSpan) {
            const int r = compareNodePair(*this, other, i, j);
            if (r != 0) {
                return r > 0;
            }
        }
    }
    return nodeDist / (kNodeCount - 1) > other.nodeDist / (other.getNodeCount() - 1);
}

int Cable::compareNodePair(const Cable& a, const Cable& b, int i, int j) {
    const CPoint& a1 = a.style.getPoint(i);
    const CPoint& a2 = a.style.getPoint(i + kDepthSpan);
    const CPoint& b1 = b.style.getPoint(j);
    const CPoint& b2 = b.style.getPoint(j + kDepthSpan);
    // Boxes that are apart on either axis do not meet, and the pair decides nothing.
    const bool apartX =
        std::max(a1.x, a2.x) < std::min(b1.x, b2.x) || std::max(b1.x, b2.x) < std::min(a1.x, a2.x);
    const bool apartY =
        std::max(a1.y, a2.y) < std::min(b1.y, b2.y) || std::max(b1.y, b2.y) < std::min(a1.y, a2.y);
    if (apartX || apartY) {
        return 0;
    }
    // The depths are summed as whole numbers, and equal sums put a in front.
    const int za = static_cast<int>(a.getNode(i).z) + static_cast<int>(a.getNode(i + kDepthSpan).z);
    const int zb = static_cast<int>(b.getNode(j).z) + static_cast<int>(b.getNode(j + kDepthSpan).z);
    return zb <= za ? 1 : -1;
}

void Cable::keepFinite() {
    const bool sound = std::all_of(nodes.begin(), nodes.end(), [](const CableNode& n) {
        return usable(n.x) && usable(n.y) && usable(n.vx) && usable(n.vy);
    });
    if (sound) {
        return;
    }
    // The chain is laid straight between its ends and brought to rest. Every point, the pinned
    // ends included, goes through constrainedMove, and the distance between the ends is then
    // recomputed.
    CableNode& first = nodes.front();
    CableNode& last = nodes.back();
    const double x1 = usableOrZero(first.x);
    const double y1 = usableOrZero(first.y);
    const double x2 = usableOrZero(last.x);
    const double y2 = usableOrZero(last.y);
    for (int i = 0; i < kNodeCount; ++i) {
        nodes[i].constrainedMove(x1 + i * (x2 - x1) / kLast, y1 + i * (y2 - y1) / kLast);
        nodes[i].vx = 0.0;
        nodes[i].vy = 0.0;
    }
    updateCableDist();
}
