// AWindow: a popup panel that the root panel shows over the whole tree (value popups, the name
// popup, the MIDI-learn window). Its mouse operations take every event inside its area, and it
// draws no inherited background.
//
// Shown with APanel::showWindow by any panel of the tree, which hands it to the root; one window
// at a time. A window that can hide itself (canAutoHide, the default) gives way to any other; one
// that cannot gives way only to another that cannot either.
#pragma once

#include "widgets/APanel.h"

class AWindow : public APanel {
public:
    AWindow();
    AWindow(InstrumentInterface* instrument, GuiInterface* gui);

    /// True when the window may be hidden to make room for another window.
    virtual bool canAutoHide();
    /// Called by the root just before the window is shown; nothing by default.
    virtual void willShow();

    /// Nothing: a window has no ancestor's background behind it.
    void paintBack(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha) override;

    /// The panel's handling, answering true: a window takes every event inside its area.
    bool mouseMoved(int mx, int my) override;
    bool mouseDragged(int mx, int my) override;
    bool mousePressed(int mx, int my, long buttons) override;
    bool mouseReleased(int mx, int my) override;
    bool mouseExited() override;
};
