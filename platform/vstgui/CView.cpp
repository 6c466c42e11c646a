/*
 * Implements views, controls and containers. A container keeps its children in a vector that it
 * draws first to last and hit-tests last to first, and it hands each child points and drawing
 * offsets shifted by getChildOrigin. Its frame passes down the tree through attached and removed.
 * A press goes to the topmost child that handles it, which is kept as mouseDownView and then gets
 * the moves and the release. remember and forget keep a child alive through its own handler. A
 * control compares its value with oldValue, so a change of value alone makes it dirty.
 */
#include "platform/vstgui/CView.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// CView

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

// Releases the reference that setBackground took.
CView::~CView() {
    if (pBackground) {
        pBackground->forget();
    }
}

void CView::draw(CDrawContext* context) {
    if (pBackground) {
        pBackground->draw(context, size);
    }
}

void CView::drawRect(CDrawContext* context, const CRect& updateRect) {
    (void)updateRect;
    draw(context);
}

CMouseEventResult CView::onMouseDown(CPoint&, const long&) {
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseUp(CPoint&, const long&) {
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseMoved(CPoint&, const long&) {
    return kMouseEventNotImplemented;
}
bool CView::onWheel(const CPoint&, const float&, const long&) {
    return false;
}
long CView::onKeyDown(VstKeyCode&) {
    return -1;
}
long CView::onKeyUp(VstKeyCode&) {
    return -1;
}

void CView::invalid() {
    if (pParentFrame) {
        // The rectangle is in the container's coordinates, so it is moved to the frame's before
        // the frame invalidates it; a view with no frame does nothing.
        CRect r = size;
        pParentFrame->invalidRect(localToFrame(r));
    }
}

void CView::setViewSize(const CRect& rect, bool invalidate) {
    // Invalidating before and after repaints the area the view leaves as well as the one it takes.
    // Any custom mouseable area is replaced by the new rectangle.
    if (invalidate) {
        invalid();
    }
    size = rect;
    mouseableArea = rect;
    if (invalidate) {
        invalid();
    }
}

bool CView::hitTest(const CPoint& where, const long) {
    // The buttons do not matter here; only the mouseable area counts.
    return mouseableArea.pointInside(where);
}

void CView::setVisible(bool visible) {
    // Setting the same state again does nothing. Either change invalidates the area, so hiding
    // repaints what lay under the view.
    if (bVisible == visible) {
        return;
    }
    bVisible = visible;
    if (pParentFrame) {
        CRect r = size;
        pParentFrame->invalidRect(localToFrame(r));
    }
}

void CView::setBackground(CBitmap* background) {
    if (background) {
        // The new bitmap is remembered before the old one is forgotten, so passing the current
        // background again does not free it in between.
        background->remember();
    }
    if (pBackground) {
        pBackground->forget();
    }
    pBackground = background;
    setDirty(true);
}

bool CView::setAttribute(CViewAttributeID id, long inSize, const void* data) {
    // Rejects a negative size, and null data with a positive size. A size of 0 stores an empty
    // block, and any earlier block for the id is replaced.
    if (inSize < 0 || (inSize > 0 && !data)) {
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    attributes[id].assign(bytes, bytes + inSize);
    return true;
}

bool CView::getAttributeSize(CViewAttributeID id, long& outSize) const {
    const auto it = attributes.find(id);
    if (it == attributes.end()) {
        return false;
    }
    outSize = static_cast<long>(it->second.size());
    return true;
}

bool CView::getAttribute(CViewAttributeID id, long inSize, void* data, long& outSize) const {
    const auto it = attributes.find(id);
    // Fails without touching outSize when the buffer is null or smaller than the stored block. A
    // 6-byte block read into a 16-byte buffer copies 6 bytes and reports 6.
    if (it == attributes.end() || !data || inSize < static_cast<long>(it->second.size())) {
        return false;
    }
    outSize = static_cast<long>(it->second.size());
    if (outSize > 0) {
        std::memcpy(data, it->second.data(), it->second.size());
    }
    return true;
}

bool CView::removeAttribute(CViewAttributeID id) {
    return attributes.erase(id) > 0;
}

std::string CView::getTooltipText() const {
    const auto it = attributes.find(kCViewTooltipAttribute);
    if (it == attributes.end()) {
        return {};
    }
    const auto& bytes = it->second;
    // The text stops at the first NUL, or at the block's end when there is none, so "Gain" stored
    // with or without a trailing NUL gives "Gain".
    const auto end = std::find(bytes.begin(), bytes.end(), '\0');
    return std::string(bytes.begin(), end);
}

bool CView::attached(CView* parent) {
    pParentView = parent;
    // A container built for a frame hands that frame on even before it is part of it.
    pParentFrame = parent ? parent->getFrame() : nullptr;
    return true;
}

bool CView::removed(CView* parent) {
    (void)parent;
    pParentView = nullptr;
    pParentFrame = nullptr;
    return true;
}

CPoint& CView::localToFrame(CPoint& point) const {
    // Adds the child origin of every ancestor and treats each parent as a CViewContainer, as the
    // containers here pass themselves to attached. With ancestor origins (10,20) and then (100,0),
    // the point (5,5) becomes (115,25).
    for (const CView* p = pParentView; p; p = p->pParentView) {
        const CPoint origin = static_cast<const CViewContainer*>(p)->getChildOrigin();
        point.offset(origin.x, origin.y);
    }
    return point;
}

CRect& CView::localToFrame(CRect& rect) const {
    CPoint origin(0, 0);
    localToFrame(origin);
    return rect.offset(origin.x, origin.y);
}

CPoint& CView::frameToLocal(CPoint& point) const {
    // Subtracts the same total offset that localToFrame adds, so the two undo each other.
    CPoint origin(0, 0);
    localToFrame(origin);
    return point.offset(-origin.x, -origin.y);
}

// ---------------------------------------------------------------------------------------------
// CControl

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag) {
    if (background) {
        setBackground(background);
    }
}

void CControl::bounceValue() {
    // The bounds are sorted first because std::clamp needs low <= high. With vmin 1 and vmax 0, a
    // value of 1.5 becomes 1.
    value = std::clamp(value, std::min(vmin, vmax), std::max(vmin, vmax));
}

bool CControl::isDirty() const {
    // A value that differs from the one last drawn makes the control dirty, so setValue alone
    // schedules a redraw.
    return CView::isDirty() || !(value == oldValue);
}

void CControl::setDirty(bool dirty) {
    CView::setDirty(dirty);
    // Only clearing the flag records the value as drawn; setDirty(true) leaves oldValue alone, so
    // a pending change stays pending.
    if (!dirty) {
        oldValue = value;
    }
}

void CControl::reportValue() {
    if (listener) {
        listener->valueChanged(this);
    }
}

// ---------------------------------------------------------------------------------------------
// CViewContainer

CViewContainer::CViewContainer(const CRect& size, CFrame* frame, CBitmap* background) : CView(size) {
    // The frame is set here, not through attached, so children added before the container is
    // itself placed already get it from CView::attached.
    pParentFrame = frame;
    if (background) {
        setBackground(background);
    }
}

CViewContainer::~CViewContainer() {
    removeAll(true);
}

bool CViewContainer::addView(CView* view) {
    // Rejects null, a view already held and the container itself. A new child is marked dirty and
    // invalidated so that it appears.
    if (!view || isChild(view) || view == this) {
        return false;
    }
    children.push_back(view);
    view->attached(this);
    view->setDirty(true);
    view->invalid();
    return true;
}

bool CViewContainer::removeView(CView* view, bool withForget) {
    const auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end()) {
        return false;
    }
    // Invalidates first, while the view still knows its frame and parent. Clears mouseDownView so
    // a later move or release does not reach a removed view. Tells the frame before removed()
    // clears the view's links, and forgets last, because forget may delete the view.
    view->invalid();
    children.erase(it);
    if (mouseDownView == view) {
        mouseDownView = nullptr;
    }
    if (pParentFrame) {
        pParentFrame->viewRemoved(view);
    }
    view->removed(this);
    if (withForget) {
        view->forget();
    }
    return true;
}

bool CViewContainer::removeAll(bool withForget) {
    // Always removes children.back(), which removeView finds, so every pass shrinks the vector and
    // the loop ends.
    while (!children.empty()) {
        removeView(children.back(), withForget);
    }
    return true;
}

bool CViewContainer::isChild(const CView* view) const {
    return std::find(children.begin(), children.end(), view) != children.end();
}

CView* CViewContainer::getView(long index) const {
    return index >= 0 && index < getNbViews() ? children[static_cast<std::size_t>(index)] : nullptr;
}

void CViewContainer::updateChildrenFrame() {
    for (CView* child : children) {
        // Calling attached again with this container gives each child this container's current
        // frame, or null after removed; container children repeat this down the tree.
        child->attached(this); // takes this container's frame, and hands it further down
    }
}

bool CViewContainer::attached(CView* parent) {
    CView::attached(parent);
    updateChildrenFrame();
    return true;
}

bool CViewContainer::removed(CView* parent) {
    CView::removed(parent);
    updateChildrenFrame();
    return true;
}

void CViewContainer::setVisible(bool visible) {
    CView::setVisible(visible);
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect) {
    if (pBackground) {
        const CRect area = getDrawArea();
        // The source offset is rect's distance from the draw area's corner, so a partial repaint
        // shows the matching part of the bitmap. A colour with zero alpha paints nothing.
        pBackground->draw(context, rect, CPoint(rect.left - area.left, rect.top - area.top));
    } else if (backgroundColor.alpha > 0) {
        context->setFillColor(backgroundColor);
        context->drawRect(rect, kDrawFilled);
    }
}

void CViewContainer::draw(CDrawContext* context) {
    drawRect(context, getDrawArea());
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
    CRect area = updateRect;
    area.bound(getDrawArea());
    if (area.isEmpty() || !bVisible) {
        return;
    }
    CRect oldClip;
    context->getClipRect(oldClip);
    CRect clip = area;
    // The clip is the update area cut to the caller's clip; the old clip is kept to be restored at
    // the end.
    context->setClipRect(clip.bound(oldClip));
    drawBackgroundRect(context, area);

    const CPoint origin = getChildOrigin();
    const CPoint oldOffset = context->getOffset();
    // The context offset moves by the child origin so children draw in their own coordinates, and
    // the update area and the old clip move the opposite way to match.
    context->setOffset(CPoint(oldOffset.x + origin.x, oldOffset.y + origin.y));
    CRect localArea = area;
    localArea.offset(-origin.x, -origin.y);
    CRect localOldClip = oldClip;
    localOldClip.offset(-origin.x, -origin.y);

    // Iterates over a copy, so a child that adds or removes views while drawing does not break the
    // loop.
    for (CView* child : std::vector<CView*>(children)) {
        if (!child->isVisible() || !child->checkUpdate(localArea)) {
            continue;
        }
        CRect childClip = child->getViewSize();
        // Each child is clipped to its own rectangle within the update area and the caller's clip;
        // a child with nothing left is skipped.
        childClip.bound(localArea).bound(localOldClip);
        if (childClip.isEmpty()) {
            continue;
        }
        context->setClipRect(childClip);
        child->drawRect(context, childClip);
        if (context->marksDrawnViews()) {
            child->setDirty(false);
        }
    }
    context->setOffset(oldOffset);
    context->setClipRect(oldClip);
}

bool CViewContainer::isDirty() const {
    if (CView::isDirty()) {
        return true;
    }
    // A container counts as dirty when any view below it is, through each child's own isDirty.
    return std::any_of(children.begin(), children.end(), [](const CView* v) { return v->isDirty(); });
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const {
    const CPoint origin = getChildOrigin();
    CPoint local(where.x - origin.x, where.y - origin.y);
    // Searches from the last child, which is drawn on top. With deep, a container under the point
    // that has no hit child of its own is returned itself.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* child = *it;
        if (!child->isVisible() || !child->hitTest(local)) {
            continue;
        }
        if (deep && child->isContainer()) {
            if (CView* inner = static_cast<CViewContainer*>(child)->getViewAt(local, true)) {
                return inner;
            }
        }
        return child;
    }
    return nullptr;
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const long& buttons) {
    const CPoint origin = getChildOrigin();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* child = *it;
        CPoint local(where.x - origin.x, where.y - origin.y);
        if (!child->isVisible() || !child->getMouseEnabled() || !child->hitTest(local, buttons)) {
            continue;
        }
        // The child is remembered during its handler so that it survives if the handler removes
        // it, and isChild is checked before the forget.
        child->remember();
        const CMouseEventResult result = child->onMouseDown(local, buttons);
        const bool stillChild = isChild(child);
        child->forget();
        // Not-implemented and not-handled results pass the press to the next child down.
        if (result == kMouseEventNotImplemented || result == kMouseEventNotHandled) {
            continue;
        }
        // Only kMouseEventHandled from a child still held captures the moves and release; other
        // results end the search without a capture.
        mouseDownView = (result == kMouseEventHandled && stillChild) ? child : nullptr;
        return result;
    }
    mouseDownView = nullptr;
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const long& buttons) {
    CView* view = mouseDownView;
    // The capture is cleared before the handler runs, so a release always ends it, whatever the
    // handler does.
    mouseDownView = nullptr;
    if (!view) {
        return kMouseEventNotHandled;
    }
    const CPoint origin = getChildOrigin();
    CPoint local(where.x - origin.x, where.y - origin.y);
    view->remember();
    const CMouseEventResult result = view->onMouseUp(local, buttons);
    view->forget();
    return result;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const long& buttons) {
    const CPoint origin = getChildOrigin();
    CPoint local(where.x - origin.x, where.y - origin.y);
    CView* view = mouseDownView;
    // A captured view gets every move, even outside its area.
    if (!view) {
        // A drag whose press no view kept (or that answered it wants no moves) goes nowhere;
        // moves without a button are hovers over the view under the pointer.
        if (buttons & (kLButton | kMButton | kRButton)) {
            return kMouseEventNotHandled;
        }
        view = getViewAt(where);
        if (!view || !view->getMouseEnabled()) {
            return kMouseEventNotHandled;
        }
    }
    view->remember();
    const CMouseEventResult result = view->onMouseMoved(local, buttons);
    view->forget();
    return result;
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    // The wheel goes only to the topmost child under the pointer, with no fallback to the views
    // below; getViewAt is not deep here, so a container child gets the wheel and passes it on
    // itself.
    CView* view = getViewAt(where);
    if (!view || !view->getMouseEnabled()) {
        return false;
    }
    const CPoint origin = getChildOrigin();
    const CPoint local(where.x - origin.x, where.y - origin.y);
    view->remember();
    const bool taken = view->onWheel(local, distance, buttons);
    view->forget();
    return taken;
}
