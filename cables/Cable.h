// Cable: one patch cable drawn between two jacks, simulated as a chain of 40 mass points (see
// CableNode) that sags under gravity, swings when its ends or the window move and parts around
// the finger that follows the mouse; it carries its drawing state (CableStyle).
//
// Coordinates are pixels of the editor's content; time is milliseconds of getTimeMillis, one
// simulation step per 10 ms.
#pragma once

#include "cables/CableNode.h"
#include "cables/CableStyle.h"
#include "platform/vstgui/KitTypes.h"

#include <cstdint>
#include <span>
#include <vector>

class CDrawContext;
struct Physics;

/// The input jack a cable ends at, as the cables see it: something the user can unplug.
class CableKey {
public:
    /// Unplugs the input: its connection parameter becomes -1.0.
    virtual void disconnect() = 0;

protected:
    ~CableKey() = default;
};

class Cable {
public:
    static constexpr int kNodeCount = 40;
    static constexpr int kLayerCount = 5;
    /// Most steps one idle runs: a stalled editor catches up at most one second.
    static constexpr int kMaxStepsPerIdle = 100;
    /// Points beyond this distance from the origin (or not finite) mean the chain has blown
    /// up: the cable is laid out straight again.
    static constexpr double kCoordLimit = 1e12;

    /// Colours by colour code 1..5 (setFlavor).
    static constexpr CColor color_oscillator{255, 192, 160, 255};
    static constexpr CColor color_filter{224, 208, 160, 255};
    static constexpr CColor color_envelope{192, 224, 192, 255};
    static constexpr CColor color_vca{160, 192, 224, 255};
    static constexpr CColor color_other{224, 224, 224, 255};

    /// A straight chain from (x1, y1) to (x2, y2), both ends pinned; `key` is the input jack it
    /// ends at, none for a cable dragged from an output. `physics` is not owned.
    Cable(double x1, double y1, double x2, double y2, Physics* physics, CableKey* key);
    Cable(const Cable&) = delete;
    Cable& operator=(const Cable&) = delete;

    /// Runs the steps due since the last call: one per 10 ms, at least 1, at most 100.
    void idle(int32_t now);
    /// One simulation step: two force passes and one move pass over the chain.
    void step();
    /// Moves the second end to (x, y) and stretches the chain along, in proportion to each
    /// point's distance from the first end; velocities are kept.
    void setEndPos(int x, int y);
    /// Swings the inner points by (dx, dy), most in the middle (the editor window moved).
    void move(double dx, double dy);
    /// Recomputes nodeDist, the straight distance between the ends.
    void updateCableDist();
    /// The rebuild's match: true when the ends lie exactly at (x1, y1) and (x2, y2), in either
    /// order; the cable is then used again and belongs to `newKey`.
    bool isUsed(double x1, double y1, double x2, double y2, CableKey* newKey);

    void unused() { used = false; }
    bool isUnused() const { return !used; }
    /// true for the cable being dragged: the finger does not push it.
    void setFingerImmunity(bool immune) { fingerImmunity = immune; }
    bool isFingerImmune() const { return fingerImmunity; }
    void setSelected(bool isSelected) { selected = isSelected; }
    bool isSelected() const { return selected; }
    /// Colour code 0..5; codes 1..5 give the cable that code's colour, others keep the colour.
    void setFlavor(int32_t code);
    int32_t getFlavor() const { return flavor; }

    /// Draws the cable when its last drawn area meets `rect` (or it was never drawn).
    void draw(CDrawContext* context, const CRect& rect);
    /// Whether (x, y) lies on the cable as last drawn, its two end segments excepted.
    bool mouseOver(CCoord x, CCoord y) const { return style.mouseOver(x, y); }
    /// The area of the last drawing (see CableStyle::getRange).
    CRect getRange() const { return style.getRange(); }
    /// Whether this cable is drawn over `other` where the two cross (their last drawings).
    bool isInFrontOf(const Cable& other) const;
    /// Compares the segment from point i to i + 8 of a with the segment from point j to j + 8
    /// of b: 0 when their boxes do not meet, else +1 when a lies in front (its depth sum is at
    /// least b's), -1 otherwise.
    static int compareNodePair(const Cable& a, const Cable& b, int i, int j);

    CableKey* getKey() const { return key; }
    /// The input jack the cable ends at from now on; none when it went.
    void setKey(CableKey* newKey) { key = newKey; }
    int64_t getLastIdle() const { return lastIdle; }
    int32_t getNodeCount() const { return kNodeCount; }
    const CableNode& getNode(int i) const { return nodes[static_cast<std::size_t>(i)]; }
    CableNode& getNode(int i) { return nodes[static_cast<std::size_t>(i)]; }
    std::span<const CableNode> getNodes() const { return nodes; }
    const CableStyle& getStyle() const { return style; }
    double getNodeDist() const { return nodeDist; }

private:
    /// Lays out a chain that blew up (a point or a velocity not finite or beyond kCoordLimit)
    /// as a straight line at rest between its ends, so that no such value reaches the drawing.
    void keepFinite();

    CableKey* key;
    int64_t lastIdle = 0;
    bool used = true;
    std::vector<CableNode> nodes;
    CableStyle style{kLayerCount, kNodeCount};
    Physics* physics;
    bool fingerImmunity = false;
    double nodeDist = 0.0;
    int32_t flavor = 0;
    bool selected = false;
};
