// AFrame: the one kit control that hosts the editor's widget tree.
//
// It holds the content panel (the root APanel, owned), draws the whole panel into one offscreen
// bitmap and copies the visible part to the screen, scrolled down by `scrollOffset` pixels. It
// turns the kit's mouse calls into calls on the tree, hands the pointer to the tree at idle for
// hover, scrolls the page on a drag that no widget took, on the wheel and (with auto-scroll) on a
// drag near the top or bottom edge, and shows the kit's option menus over the tree.
//
// Coordinates: a point (px, py) of the kit frame is (px - left, py + scrollOffset - top) in the
// content panel, (left, top) being the control's own corner. The scroll offset always lies in
// 0 .. max(0, content height - visible height), the visible height being the control's height.
//
// GUI thread only.
#pragma once

#include "platform/vstgui/CView.h"

#include <limits>

class APanel;
class COffscreenContext;
class COptionMenu;
class GuiInterface;
class InstrumentInterface;

class AFrame : public CControl, public CControlListener {
public:
    /// One step of the wheel, in pixels.
    static constexpr int kWheelStep = 30;
    /// Pointer distance from the top of the kit frame, or from the control's bottom, within
    /// which a drag scrolls by itself (when auto-scroll is on), in pixels; and the step.
    static constexpr int kAutoScrollZone = 19;
    static constexpr int kAutoScrollStep = 10;

    /// `size` is the control's rectangle in the kit frame (its height the visible height);
    /// `offset` the editor's origin. The bitmap is not used; the bridges are only kept.
    AFrame(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap, const CPoint& offset,
           CFrame* frame, InstrumentInterface* instrument, GuiInterface* gui);
    /// Deletes the content panel and the offscreen bitmap.
    ~AFrame() override;

    /// Updates the tree into the offscreen bitmap (made at the first draw), paints the shown
    /// window over it, and copies the visible part over the control's rectangle (within the
    /// context's clip). What is left owed outside that clip (the whole view after a scroll, or
    /// what the update changed) is invalidated.
    void draw(CDrawContext* context) override;
    /// Press: to the tree; remembers the scroll position for a drag-scroll.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    /// Release: to the tree.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    /// Drags go to the tree (or scroll the page); plain moves are only remembered (idle hands
    /// them to the tree).
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    /// The kit's wheel: scrolls (see the other onWheel).
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;

    /// Idle from the editor with the pointer in kit-frame coordinates: hover tracking, the tree's
    /// idle, and a redraw at the kit's next redraw (setDirty) when the tree is not up to date.
    virtual void idle(int px, int py);
    /// As idle, but at once: the tree is drawn into the offscreen bitmap and only the part of the
    /// control it changed is invalidated (the whole control before the first draw).
    virtual void idlevst(int px, int py);
    /// Nothing: the control listens to no control.
    void valueChanged(CControl* control) override;
    /// The key goes to the content panel; false without one.
    virtual bool keyDown(VstKeyCode& key);
    virtual bool keyUp(VstKeyCode& key);
    /// With scrolling on, scrolls by -distance x 30 pixels (distance -1 scrolls down by 30);
    /// answers true, false without a content panel. The wheel never reaches the tree.
    virtual bool onWheel(CDrawContext* context, const CPoint& where, float distance);

    /// Makes `panel` the content panel (owned from now on) and tells it this is its frame.
    void setContentPanel(APanel* panel);
    APanel* getContentPanel() const { return contentPanel; }
    /// The kit frame the control lives in (menus are shown there).
    void setFrame(CFrame* kitFrame) { frame = kitFrame; }
    CFrame* getFrame() const { return frame; }

    /// Scrolling on or off; turning it on also turns the offscreen drawing on.
    void enableScroll(bool value);
    bool isScrollEnabled() const { return scrollEnabled; }
    void setAutoScroll(bool value) { autoScroll = value; }
    bool isAutoScroll() const { return autoScroll; }
    /// Sets the scroll offset, limited to 0 .. max(0, content height - control height), and
    /// marks the control for redraw. Nothing without a content panel.
    void setScrollOffset(int value);
    int getScrollOffset() const { return scrollOffset; }
    /// The control's rectangle gets `h` pixels of height; the scroll offset follows the new limit.
    void setHeight(int h);
    /// Resizes the kit frame to width x height, makes the control take the mouse over width x
    /// height from its corner and stores them as the view size; answers true.
    bool setSize(int w, int h);
    int getViewWidth() const { return viewWidth; }
    int getViewHeight() const { return viewHeight; }
    /// The control's rectangle moved down by the scroll offset: the visible part of the content
    /// panel, shifted by the control's own corner.
    void getViewRect(CRect& rect) const;
    /// The control's left (top) plus the origin given at construction.
    int getOffsetX() const;
    int getOffsetY() const;
    /// The editor window moved to (wx, wy): the content panel hears (wx, wy - scroll offset).
    void setCurrentPosition(int wx, int wy);

    /// Shows `menu` over the tree: its rectangle is taken in content-panel coordinates and moved
    /// into the kit frame's; it is added to the kit frame (without taking a reference: the menu
    /// stays its maker's) and popped up. A menu still shown is taken off first.
    void showMenu(COptionMenu* menu);
    /// Takes the shown menu off the kit frame, releasing it when asked, and forgets it.
    void hideMenu(bool release);
    COptionMenu* getMenu() const { return menu; }
    /// Menus never hold the tree up: always false.
    bool menuIsShowing() const { return false; }
    /// At editor close: takes a shown menu off the kit frame, ends the hover, hides the tree and
    /// drops the offscreen bitmap.
    void close();

    /// Where the last move event was, in kit-frame coordinates (the editor's idle passes it back).
    const CPoint& getLastMovePoint() const { return lastMovePoint; }
    bool isMouseDown() const { return mouseDown != 0; }
    COffscreenContext* getOffscreen() const { return offscreen; }
    InstrumentInterface* getInstrumentInterface() const { return instrument; }
    GuiInterface* getGuiInterface() const { return gui; }

private:
    /// The content-panel point of the kit-frame point.
    CPoint toContent(const CPoint& where) const;
    /// The largest scroll offset that keeps the visible part inside the content panel.
    CCoord maxScrollOffset() const;
    void applyScrollOffset(CCoord value);
    /// The idle of both kinds: a pointer that moved since the last idle reaches the tree (while
    /// no button is down), a pointer outside the control ends the hover, then the tree idles.
    /// True when the tree then needs drawing.
    bool idleTree(int px, int py);
    /// The widget under the pointer is left (it hears mouseExited, which hides a value popup); the
    /// next idle inside the control takes the hover up again wherever the pointer is.
    void endHover();
    /// Makes the offscreen bitmap when it is missing, updates the tree into it and paints the
    /// shown window over it; answers the content area that changed (empty without a bitmap).
    CRect updateOffscreen();
    /// Where the visible part is copied: the control's rectangle less the offset point.
    CRect shownArea() const;
    /// Where the content area `content` shows, limited to the shown area (empty when it is not
    /// visible).
    CRect shownPart(CRect content) const;
    void takeMenuOff(bool release);

    int scrollOffset = 0;
    bool autoScroll = false;
    bool scrollEnabled = false;
    CFrame* frame;
    COptionMenu* menu = nullptr;
    APanel* contentPanel = nullptr;
    COffscreenContext* offscreen = nullptr;
    int lastTrackedX = std::numeric_limits<int>::min();
    int lastTrackedY = std::numeric_limits<int>::min();
    int mouseDown = 0;
    int offsetX;
    int offsetY;
    int viewWidth;
    int viewHeight;
    bool offscreenEnabled = true;
    CPoint lastDragPoint;
    CPoint lastMovePoint;
    long pressButtons = 0;
    int pressScrollOffset = 0;
    int pressY = 0;
    bool pressTaken = false;
    InstrumentInterface* instrument;
    GuiInterface* gui;
};
