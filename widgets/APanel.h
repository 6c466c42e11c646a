// APanel: the container widget of the editor's own tree. It holds child components, draws them
// incrementally, routes mouse and key events to them, and (at the root of the tree) shows one
// popup window (AWindow) over everything.
//
// Drawing. A panel is painted at an absolute position (x, y) of a drawing context; each child is
// painted at (x + child x, y + child y), clipped to its own box. The incremental `update` paints
// only what is stale: the panel whole when its own flag is clear, else the area left by a removed
// child or a hidden window, else each stale child, plus every later sibling whose box meets (or
// touches) an area already repainted in the same pass, since that paint may have covered it.
// Panels that have a background image override `paintBack`; a nested panel hands the call up to
// its container, so every child can redraw the part of the ancestor's background behind it.
//
// Events. Points are in the panel's own coordinates. A press goes to the shown window when it is
// inside it, else to the topmost visible child under the point; the child that took the press
// (or last tried it) is `captured`: it holds the focus and gets the drags and the release. A move
// goes to the window under the point, else to the topmost child under the point that takes it
// (`hovered`); the child left behind gets `mouseExited`. Keys are offered to the children in list
// order; the window gets none. The wheel never reaches the tree (AFrame keeps it).
//
// Windows. A window's position is given relative to the panel that asks for it; a nested panel
// adds its own position and passes the request up, so the root shows and hides every window, one
// at a time. The root places it inside the host control's view (less 30 pixels at the bottom).
// A window belongs to whoever made it: showing and hiding only hang it on the root and take it
// off again.
//
// GUI thread only, except `repaint` of the components (see AComponent).
#pragma once

#include "widgets/AComponent.h"
#include "widgets/AContainer.h"

class AWindow;
class GuiInterface;
class InstrumentInterface;

class APanel : public AComponent, public AContainer {
public:
    /// Either bridge may be null; the panel keeps them for its subclasses and never calls them.
    APanel(InstrumentInterface* instrument, GuiInterface* gui);
    /// Children stay alive (their container becomes none); a shown window is let go.
    ~APanel() override;

    /// The own widget host when set (content panel), else the container's answer.
    AFrame* getFrame() override;
    /// The AComponent answer; with withFrame on the content panel, plus the host's getOffsetX.
    int getAbsolutePosX(bool withFrame) override;
    /// The AComponent answer; with withFrame on the content panel, minus the host's scroll
    /// offset plus its getOffsetY.
    int getAbsolutePosY(bool withFrame) override;

    /// Full paint at (px, py): background, every child (bottom first) clipped to its box,
    /// foreground. Children are painted whatever their visible flag.
    void paint(CDrawContext* context, int px, int py) override;
    /// Paints the part `area` (context coordinates) of the panel placed at (px, py): background
    /// and foreground over the area, children whose box meets it.
    void paint(CDrawContext* context, int px, int py, const CRect& area) override;
    /// Incremental paint at (px, py); answers in `dirty` what it painted (kEmptyRect for nothing,
    /// and after repainting a removed child's area).
    void update(CDrawContext* context, int px, int py, CRect& dirty) override;
    /// False while the panel, a child, the shown window or the area of a removed child waits for
    /// painting.
    bool isUpToDate() override;
    /// The window's idle, then each child's in list order; a child that changes the list ends
    /// the walk (the rest wait for the next idle).
    void idle() override;
    /// The captured child loses the focus and is forgotten.
    void focusLost() override;

    bool mouseMoved(int mx, int my) override;
    bool mouseDragged(int mx, int my) override;
    bool mousePressed(int mx, int my, long buttons) override;
    bool mouseReleased(int mx, int my) override;
    bool mouseExited() override;
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;

    /// The first child in list order (bottom first) holding the point answers in its own
    /// coordinates; the panel itself when none does.
    AComponent* getComponentAt(int px, int py) override;
    /// Passed to every child in list order.
    void currentPositionChanged(int wx, int wy) override;
    /// Passed to every child; the panel's own flag does not change.
    void setVisible(bool value) override;

    /// Forgets the child as captured and hovered, keeps its rectangle for repainting at the next
    /// update, and removes it. Removing the shown window hides it.
    void removeComponent(AComponent* child) override;
    /// Asks the child to repaint.
    void repaintComponent(AComponent* child) override;

    /// Draws the background under `rect` (context coordinates); `offset` is where the rectangle's
    /// top-left corner lies in this panel, `alpha` 0..255 the strength. A nested panel passes the
    /// call to its container with the offset moved by its own position; the root draws nothing.
    virtual void paintBack(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha);
    /// Draws over the children in `rect`, with `offset` as for paintBack; nothing by default.
    virtual void paintForeground(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha);
    /// When a window is shown, paints it whole over the tree at (px + its x, py + its y) and adds
    /// its box to `dirty`. The host control calls it after every update of the root.
    virtual void paintWindow(CDrawContext* context, int px, int py, CRect& dirty);
    /// Makes the panel the content panel of `host` (called by AFrame::setContentPanel).
    virtual void setFrame(AFrame* host);
    /// Shows `w` over the tree. Its position is in this panel's coordinates (and is changed to
    /// the root's). False when another window that cannot hide itself keeps its place.
    virtual bool showWindow(AWindow* w);
    /// Hides the shown window, or only `w` when it is given and shown; the window object stays
    /// with its owner.
    virtual void hideWindow(AWindow* w);
    /// The shown window of the tree (the root holds it); null when none.
    virtual AWindow* getWindow();
    /// Drags near the top or bottom edge of the view scroll the content (see AFrame).
    virtual void setAutoScroll(bool value);

    AComponent* getCaptured() const { return captured; }
    AComponent* getHovered() const { return hovered; }
    InstrumentInterface* getInstrumentInterface() const { return instrument; }
    GuiInterface* getGuiInterface() const { return gui; }
    /// The area (own coordinates) left to repaint at the next update; kEmptyRect when none.
    const CRect& getPending() const { return pending; }

protected:
    /// The container as a panel; null for the root.
    APanel* parentPanel() const;
    /// Adds `r` to the area left to repaint at the next update.
    void addPending(const CRect& r);
    /// Makes `child` the captured one, moving the focus to it.
    void capture(AComponent* child);
    /// Forgets the captured child after telling it that it lost the focus.
    void releaseCapture();
    /// Forgets the hovered child after telling it that the pointer left it.
    void forgetHovered();
    /// Takes the shown window off the root, leaving its area to repaint.
    void letWindowGo();

    AWindow* window = nullptr;
    /// The shown window as a component, for the lookups that may happen while it is being
    /// destroyed (its AWindow part gone already).
    AComponent* shownWindow = nullptr;
    AComponent* captured = nullptr;
    AFrame* frame = nullptr;
    AComponent* hovered = nullptr;
    GuiInterface* gui;
    InstrumentInterface* instrument;
    bool painting = false;
    bool updating = false;
    bool idling = false;
    CRect pending = kEmptyRect;
};
