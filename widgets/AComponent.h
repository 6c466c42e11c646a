// AComponent: the base of every element of the editor's own widget tree (widgets, jacks,
// panels, popup windows, hover frames, click zones).
//
// A component has a position (x, y) in its container's coordinates and a size in pixels, the id
// it stands for (a parameter id or another id), a type (plain or jack) and the flags upToDate,
// enabled, visible and hasFocus. It paints itself into a kit drawing context at a position the
// caller gives, and takes mouse and key events in its own coordinates (0, 0 at its top-left).
//
// Repaint: a component asks for a repaint only by clearing upToDate (repaint); the next draw of
// the tree paints what is not up to date (update). Clearing the flag is the one operation that
// may come from any thread.
#pragma once

#include "platform/vstgui/KitTypes.h"

#include <atomic>

class AContainer;
class AFrame;
class CControl;
class CDrawContext;

class AComponent {
public:
    /// componentType values.
    enum ComponentType { kPlainComponent = 0, kInputJack = 1, kOutputJack = 2 };

    AComponent();
    /// Leaves its container, if it is in one.
    virtual ~AComponent();

    AComponent(const AComponent&) = delete;
    AComponent& operator=(const AComponent&) = delete;

    virtual void setBounds(int x, int y, int width, int height);
    virtual void setLocation(int x, int y);
    /// Whether the point (container coordinates) lies inside: x <= px < x + width and
    /// y <= py < y + height.
    virtual bool contains(int px, int py);
    /// The widget host of the tree: the container's answer; null without a container.
    virtual AFrame* getFrame();
    /// Position in the content panel (withFrame false) or in the kit frame (withFrame true): the
    /// container's answer plus the own x (y); 0 without a container.
    virtual int getAbsolutePosX(bool withFrame);
    virtual int getAbsolutePosY(bool withFrame);

    /// Paints the whole component with its top-left corner at (px, py) of the context.
    virtual void paint(CDrawContext* context, int px, int py) = 0;
    /// Paints the part `area` (context coordinates) of the component placed at (px, py);
    /// default: the whole component.
    virtual void paint(CDrawContext* context, int px, int py, const CRect& area);
    /// Incremental paint at (px, py): when not up to date, marks itself up to date, paints and
    /// answers its rectangle there in `dirty`; otherwise answers kEmptyRect (nothing painted).
    virtual void update(CDrawContext* context, int px, int py, CRect& dirty);
    virtual bool isUpToDate();
    /// Periodic work from the editor's idle; nothing by default.
    virtual void idle();
    virtual void focusGained();
    virtual void focusLost();

    /// Mouse and key events in the component's own coordinates; true when handled. All answer
    /// false by default. `buttons` holds the kit's CButton bits.
    virtual bool mouseMoved(int mx, int my);
    virtual bool mouseDragged(int mx, int my);
    virtual bool mousePressed(int mx, int my, long buttons);
    virtual bool mouseReleased(int mx, int my);
    virtual bool mouseExited();
    virtual bool onWheel(int mx, int my, float distance);
    virtual bool onKeyDown(VstKeyCode& key);
    virtual bool onKeyUp(VstKeyCode& key);

    /// The component under the point (own coordinates): itself by default.
    virtual AComponent* getComponentAt(int px, int py);
    /// The editor window moved to (wx, wy); nothing by default.
    virtual void currentPositionChanged(int wx, int wy);
    /// Stores the flag and asks for a repaint when it changes.
    virtual void setEnabled(bool value);
    virtual bool controlModifierClicked(CDrawContext* context, CControl* control, long buttons);
    virtual bool isVisible();
    /// Stores the flag and asks for a repaint when it changes.
    virtual void setVisible(bool value);

    void setComponentType(int type) { componentType = type; }
    int getComponentType() const { return componentType; }
    void setContainer(AContainer* c) { container = c; }
    AContainer* getContainer() const { return container; }
    /// Asks for a repaint at the next draw (clears upToDate). Safe from any thread.
    void repaint() { upToDate.store(false, std::memory_order_relaxed); }
    void setUpToDate(bool value) { upToDate.store(value, std::memory_order_relaxed); }
    bool hasFocus() const { return focused; }
    void setUserId(int id) { userId = id; }
    int getUserId() const { return userId; }
    bool isEnabled() const { return enabled; }

    int getX() const { return x; }
    int getY() const { return y; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }

protected:
    /// The container as a component (the panel that holds this one); null when none.
    AComponent* containerComponent() const;

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int userId = 0;
    int componentType = kPlainComponent;
    AContainer* container = nullptr;
    std::atomic<bool> upToDate{false};
    bool enabled = true;
    bool visible = true;
    bool focused = false;
};
