// The frame: the root container of an editor's views, and the window they show in.
//
// Given the host's parent window (an X11 window id) and an X display, the frame shows in that
// window: a JUCE component added to the desktop as a child of the host's window, which paints
// the views and turns JUCE's mouse events into the views' mouse calls. Without a window (or
// without a display) the frame works the same but shows nothing: tests draw it into an offscreen
// context with draw() and drive it with its mouse calls.
//
// The frame's own coordinates start at (0, 0); its size's left and top are its position in the
// host window.
#pragma once

#include "platform/vstgui/CView.h"

#include <functional>
#include <memory>
#include <string>

namespace juce {
class Component;
}

class CTextEdit;
class CTooltipSupport;

class CFrame : public CViewContainer {
public:
    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
    /// Takes its menus and dialogs down unanswered, releases every view and takes the window down.
    ~CFrame() override;

    /// Idle work: the keys that reached the frame's window go to the editor (with `takeKeys`
    /// false they go back to the host's window, untaken), and the views marked dirty are
    /// repainted (in a window: at once).
    void idle(bool takeKeys = true);
    /// Resizes the frame (and its window) to width x height pixels and tells its editor
    /// (frameResized), whose window rectangle follows.
    bool setSize(CCoord width, CCoord height);
    /// The frame's position on the screen; false when it is not in a window.
    bool getPosition(CCoord& x, CCoord& y) const;
    /// Where the mouse is, in frame coordinates (in a window: now; else: at the last event). While
    /// a menu or dialog of the frame's own is up, the pointer is over that, never over the views:
    /// (-1, -1), and the answer is false.
    bool getCurrentMouseLocation(CPoint& where) const;
    /// The mouse buttons and modifiers held now (CButton bits).
    long getCurrentMouseButtons() const;

    /// Marks `rect` (frame coordinates) for repaint.
    void invalidRect(const CRect& rect);
    /// The area marked for repaint and not painted yet (frame coordinates); kEmptyRect for none.
    CRect getInvalidRect() const { return invalidArea; }

    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    /// Hands the wheel to the view under `where`.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    CPoint getChildOrigin() const override { return {0, 0}; }
    /// The frame's own coordinates start at (0, 0), whatever its position in the host window.
    CRect getDrawArea() const override { return CRect(0, 0, size.width(), size.height()); }

    /// The view holding the keyboard focus; setting another one takes it from the previous one
    /// (looseFocus). Null for none.
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }

    VSTGUIEditorInterface* getEditor() const { return editor; }
    void* getSystemWindow() const { return systemWindow; }
    /// The JUCE component showing the frame; null when the frame is not in a window.
    juce::Component* getComponent() const;
    /// False while the frame's window is in a window the host has hidden (asks the X server); true
    /// without a window.
    bool isWindowViewable() const;

    /// Whether a menu or dialog of the frame's own is up (kit::hasDialogOf; with `withMenus` false,
    /// a dialog): its views then take no keys and show no tooltips, and while a dialog is up, no
    /// mouse and no wheel (JUCE holds them while a menu is up).
    bool hasOwnDialog(bool withMenus = true) const;
    /// Hides the tooltip shown now, if any (a menu or dialog of the frame's opens).
    void hideTooltips() const;

    /// Tooltips: the text of the view under the mouse, when a CTooltipSupport is set.
    void setTooltipSupport(CTooltipSupport* support) { tooltipSupport = support; }
    CTooltipSupport* getTooltipSupport() const { return tooltipSupport; }
    std::string getTooltipAt(const CPoint& where) const;

    /// In a window: edits `edit`'s text in a JUCE text field over `area`; `done` gets the text.
    void showTextField(CTextEdit& edit, const CRect& area, std::function<void(const std::string&)> done);
    /// Takes the text field of `edit` away without answering.
    void hideTextField(CTextEdit& edit);

    /// A view left the tree (called by containers): it is no longer the focus or mouse view.
    void viewRemoved(CView* view);

private:
    class Window;

    void* systemWindow;
    VSTGUIEditorInterface* editor;
    std::unique_ptr<Window> window;
    CTooltipSupport* tooltipSupport = nullptr;
    CView* focusView = nullptr;
    CRect invalidArea = kEmptyRect;
    CPoint mouseLocation;
    long mouseButtons = 0;
};
