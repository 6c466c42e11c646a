// CableSetView: the patch cables drawn over the editor's content. It owns the cables and their
// shared Physics, steps the simulation, keeps the cables in back-to-front order (a bubble step
// every 500 ms), decides which are shown (CableDisplayFilter), draws them and finds the cable
// under the pointer. The connection model fills it by rebuilds: startCableCheck, addCable for
// every cable that should exist, endCableCheck.
//
// GUI thread only.
#pragma once

#include "cables/Cable.h"
#include "cables/CableDisplayFilter.h"
#include "cables/Physics.h"
#include "platform/vstgui/KitTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDrawContext;

class CableSetView {
public:
    /// Most cables the view holds; far more than one per input jack.
    static constexpr int32_t kMaxCables = 500;
    /// Least time between two depth-sort steps, in ms.
    static constexpr int64_t kSortInterval = 500;
    /// What getChangeRange answers when everything must be redrawn.
    static constexpr CRect kWholeRange{0, 0, 1010, 1360};

    CableSetView();
    virtual ~CableSetView();
    CableSetView(const CableSetView&) = delete;
    CableSetView& operator=(const CableSetView&) = delete;

    /// The cable between the two points (in either order), which then ends at `key`; a new one
    /// appended after the others when none matches. None when the view is full: callers must
    /// cope with having no cable.
    virtual Cable* addCable(int x1, int y1, int x2, int y2, CableKey* key);
    /// Starts a rebuild: every cable counts as unused until addCable finds it again.
    void startCableCheck();
    /// Ends a rebuild: deletes the cables still unused, keeping the order of the others.
    void endCableCheck();
    /// One depth-sort step when more than 500 ms passed since the last, then the steps of the
    /// simulation due at `now` (ms of getTimeMillis).
    void idle(int64_t now);
    /// One step of the depth sort: the cable at the sort cursor trades places with a neighbour
    /// that it should be drawn before or after; both count as changed until the next drawing.
    void sortStep();
    /// Draws every shown cable whose area meets `rect`, back to front. The perspective centre
    /// (px, py) and factor `pers` are kept for the finger.
    void draw(CDrawContext* context, int px, int py, double pers, const CRect& rect);
    /// Whether the set, the selection, the filter, the drawing order or a cable's drawn shape
    /// changed since the last drawing.
    bool hasChanged() const;
    /// The area to redraw: kWholeRange after a change of the set, selection or filter; else the
    /// union of the areas of the cables the depth sort reordered and of the areas the cables that
    /// moved were drawn in last and are drawn in now (a hidden cable's only the former),
    /// kEmptyRect when nothing changed.
    void getChangeRange(CRect& range) const;
    /// The front-most shown cable under (x, y), none when there is none.
    Cable* getCableAt(int x, int y) const;
    /// Selects `cable` (none: no selection).
    void setSelectedCable(Cable* cable);
    /// Unplugs the input jack of every selected cable that ends at one; the cable itself goes at
    /// the next rebuild.
    void deleteSelectedCable();
    /// The input jack `key` is going: no cable may go on ending at it.
    void forgetKey(const CableKey* key);
    /// Swings every cable (the editor window moved).
    void moveCables(int dx, int dy);
    void setFingerPosition(double x, double y);
    void setFingerActive(bool active);
    void setCableTension(double tension);
    double getCableTension() const;
    CableDisplayFilter* getDisplayFilter() { return filter.get(); }

    Physics& getPhysics() { return *physics; }
    int32_t getCableCount() const { return static_cast<int32_t>(cables.size()); }
    /// The cable at position `index` of the back-to-front order.
    Cable* getCable(int32_t index) const { return cables[static_cast<std::size_t>(index)].get(); }

private:
    std::unique_ptr<Physics> physics;
    bool changed = false;
    std::vector<std::unique_ptr<Cable>> cables;
    int32_t sortCursor = 0;
    /// The drawn areas of the cables the depth sort reordered since the last drawing.
    CRect reordered = kEmptyRect;
    std::unique_ptr<CableDisplayFilter> filter;
    int64_t lastSort = 0;
};
