// Views of the GUI kit: CView (a rectangle that draws itself and takes mouse events), CControl
// (a view with a value that reports changes to its CControlListener) and CViewContainer (a view
// holding views).
//
// A view's size is given in its container's coordinates; for a view placed directly in the
// frame these are the frame's coordinates. A container hands its children mouse points and a
// drawing context moved to its own top-left corner, so every view sees its own rectangle.
//
// Repaint: setDirty(true) asks for a redraw at the frame's next idle; invalid() asks for it at
// once (the frame repaints that area at its next paint).
#pragma once

#include "platform/vstgui/CBaseObject.h"
#include "platform/vstgui/KitTypes.h"

#include <map>
#include <string>
#include <vector>

class CBitmap;
class CDrawContext;
class CFrame;
class CControl;

class CView : public CBaseObject {
public:
    explicit CView(const CRect& size);
    ~CView() override;

    /// Draws the whole view (default: the background bitmap over the view's rectangle).
    virtual void draw(CDrawContext* context);
    /// Draws the part `updateRect` of the view (container coordinates); default: draw.
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);
    /// True when the view must draw for an update of `updateRect`.
    virtual bool checkUpdate(const CRect& updateRect) const { return updateRect.rectOverlap(size); }

    /// Mouse handlers; points are in the container's coordinates.
    virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons);
    /// Wheel of `distance` steps (positive away from the user); true when taken.
    virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons);
    /// Keys: 1 when taken, -1 when not.
    virtual long onKeyDown(VstKeyCode& keyCode);
    virtual long onKeyUp(VstKeyCode& keyCode);

    virtual void setDirty(bool dirty = true) { bDirty = dirty; }
    virtual bool isDirty() const { return bDirty; }
    /// Asks the frame to repaint the view's area.
    virtual void invalid();

    virtual void setViewSize(const CRect& rect, bool invalidate = true);
    CRect& getViewSize(CRect& rect) const {
        rect = size;
        return rect;
    }
    const CRect& getViewSize() const { return size; }
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }

    /// The area that takes mouse events, in the container's coordinates (the view's rectangle
    /// unless set otherwise).
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    CRect& getMouseableArea(CRect& rect) const {
        rect = mouseableArea;
        return rect;
    }
    virtual bool hitTest(const CPoint& where, const long buttons = -1);
    void setMouseEnabled(bool enabled) { bMouseEnabled = enabled; }
    bool getMouseEnabled() const { return bMouseEnabled; }

    /// The view gets, or loses, the focus (option menus pop up, text edits start or end editing).
    virtual void takeFocus() {}
    virtual void looseFocus() {}

    virtual void setVisible(bool visible);
    bool isVisible() const { return bVisible; }
    void setTransparency(bool transparent) { bTransparencyEnabled = transparent; }
    bool getTransparency() const { return bTransparencyEnabled; }

    /// The background bitmap (remembered; the previous one is forgotten). May be null.
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return pBackground; }

    /// Attributes: blocks of bytes by id (the tooltip text among them).
    bool setAttribute(CViewAttributeID id, long inSize, const void* data);
    bool getAttributeSize(CViewAttributeID id, long& outSize) const;
    bool getAttribute(CViewAttributeID id, long inSize, void* data, long& outSize) const;
    bool removeAttribute(CViewAttributeID id);
    /// The tooltip attribute as text; empty when there is none.
    std::string getTooltipText() const;

    /// Called by a container when it takes, and when it gives back, the view.
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    bool isAttached() const { return pParentView != nullptr; }

    CFrame* getFrame() const { return pParentFrame; }
    CView* getParentView() const { return pParentView; }
    virtual bool isContainer() const { return false; }

    /// Converts a point (rectangle) in the container's coordinates to the frame's, and back.
    CPoint& localToFrame(CPoint& point) const;
    CRect& localToFrame(CRect& rect) const;
    CPoint& frameToLocal(CPoint& point) const;

protected:
    CRect size;
    CRect mouseableArea;
    CFrame* pParentFrame = nullptr;
    CView* pParentView = nullptr;
    bool bDirty = false;
    bool bMouseEnabled = true;
    bool bTransparencyEnabled = false;
    bool bVisible = true;
    CBitmap* pBackground = nullptr;

private:
    std::map<CViewAttributeID, std::vector<char>> attributes;
};

/// Receives the value changes of controls.
class CControlListener {
public:
    virtual ~CControlListener() = default;
    /// `control` changed its value (getTag() and getValue() tell which and to what).
    virtual void valueChanged(CControl* control) = 0;
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
             CBitmap* background = nullptr);

    virtual void setValue(float val) { value = val; }
    virtual float getValue() const { return value; }
    void setMin(float val) { vmin = val; }
    float getMin() const { return vmin; }
    void setMax(float val) { vmax = val; }
    float getMax() const { return vmax; }
    void setDefaultValue(float val) { defaultValue = val; }
    float getDefaultValue() const { return defaultValue; }
    /// Limits the value to min..max.
    void bounceValue();

    void setTag(long val) { tag = val; }
    long getTag() const { return tag; }
    void setListener(CControlListener* l) { listener = l; }
    CControlListener* getListener() const { return listener; }
    void setWheelInc(float val) { wheelInc = val; }
    float getWheelInc() const { return wheelInc; }

    /// Dirty while the value differs from the one last drawn, or when set dirty.
    bool isDirty() const override;
    /// setDirty(false) takes the current value as drawn.
    void setDirty(bool dirty = true) override;

protected:
    /// Tells the listener that the value changed.
    void reportValue();

    CControlListener* listener;
    long tag;
    float value = 0.0f;
    float oldValue = 1.0f; // the value last drawn; differs at first so that the control draws
    float vmin = 0.0f;
    float vmax = 1.0f;
    float defaultValue = 0.5f;
    float wheelInc = 0.1f;
};

class CViewContainer : public CView {
public:
    CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
    /// Releases every child (removeAll).
    ~CViewContainer() override;

    /// Takes the view (and its maker's reference); it is drawn over the earlier ones.
    virtual bool addView(CView* view);
    /// Gives the view back; with release, forgets it (which deletes it unless someone else
    /// remembered it). False when the view is not a child.
    virtual bool removeView(CView* view, bool withForget = true);
    virtual bool removeAll(bool withForget = true);
    bool isChild(const CView* view) const;
    long getNbViews() const { return static_cast<long>(children.size()); }
    CView* getView(long index) const;

    void setBackgroundColor(const CColor& color) { backgroundColor = color; }
    CColor getBackgroundColor() const { return backgroundColor; }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool isDirty() const override;
    bool isContainer() const override { return true; }
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    void setVisible(bool visible) override;

    /// The topmost visible child whose mouseable area holds `where` (container coordinates);
    /// with deep, the search goes on into containers. Null when none.
    CView* getViewAt(const CPoint& where, bool deep = false) const;
    /// The origin of the children's coordinates in the container's own coordinates.
    virtual CPoint getChildOrigin() const { return size.getTopLeft(); }
    /// The container's area in the coordinates its drawRect receives.
    virtual CRect getDrawArea() const { return size; }
    /// Calls `visit` for every dirty view of the tree below (containers included).
    template <typename F> void forEachDirtyView(F&& visit) {
        for (CView* child : std::vector<CView*>(children)) {
            // A container counts as dirty for itself only, not for its dirty children.
            if (child->isContainer() ? child->CView::isDirty() : child->isDirty()) {
                visit(child);
            }
            if (child->isContainer()) {
                static_cast<CViewContainer*>(child)->forEachDirtyView(visit);
            }
        }
    }

protected:
    /// Paints the background (bitmap, or colour when it is not transparent) over `rect`.
    void drawBackgroundRect(CDrawContext* context, const CRect& rect);
    void updateChildrenFrame();

    std::vector<CView*> children; // bottom-most first
    CView* mouseDownView = nullptr;
    CColor backgroundColor = kTransparentCColor;
};

/// What the frame needs of the editor that owns it.
class VSTGUIEditorInterface {
public:
    virtual ~VSTGUIEditorInterface() = default;
    /// Runs the GUI's pending work now (messages, repaints); used by modal operations.
    virtual void doIdleStuff() {}
    /// A key of the frame's own window (pressed when `down`, else released); true when taken.
    virtual bool windowKey(VstKeyCode& keyCode, bool down) {
        (void)keyCode;
        (void)down;
        return false;
    }
    /// The frame was resized to `width` x `height` pixels (CFrame::setSize): the editor's window
    /// is that size from now on.
    virtual void frameResized(CCoord width, CCoord height) {
        (void)width;
        (void)height;
    }
};
