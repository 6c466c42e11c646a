// AMidiLearnWindow: the popup titled "MIDI Control Setup" that a click on an assignable widget
// opens while MIDI learn is on. It holds the panel of controls (AMidiLearnPanel) for the widget's
// parameter and a close button; 280 x 114 pixels, the panel at (4, 16), the close button at
// (264, 2).
//
// It cannot hide itself to make room for another popup: while it is shown, the value popups of
// knobs and sliders stay away.
//
// Lifetime. open makes a window and shows it; close hides it and ends the learning of its
// parameter, but does not free it: a window may be closed from inside its own handlers (the close
// button). Its owner frees it later, away from its handlers. A closed window is never shown again.
//
// GUI thread only.
#pragma once

#include "widgets/AButton.h"
#include "widgets/AWindow.h"

class AAssignableComponent;
class AMidiLearnPanel;
class CBitmap;

class AMidiLearnWindow : public AWindow, public AButtonListener {
public:
    static constexpr int kBackgroundBitmap = 99005;
    static constexpr int kCloseButtonBitmap = 99004;
    static constexpr const char* kTitle = "MIDI Control Setup";
    /// The panel's place and the frame around it.
    static constexpr int kPanelX = 4;
    static constexpr int kPanelY = 16;
    static constexpr int kExtraWidth = 8;
    static constexpr int kExtraHeight = 20;
    /// A widget whose absolute x (y) in the editor passes this gets the window on its left
    /// (above it).
    static constexpr int kOpenLeftBeyondX = 500;
    static constexpr int kOpenAboveBeyondY = 160;

    /// A window for `parameter`, its range sliders bound to `minId` and `maxId`; not shown.
    AMidiLearnWindow(InstrumentInterface* instrument, int parameter, int minId, int maxId);
    /// Deletes the panel, the close button and its style; a shown window leaves the root first.
    ~AMidiLearnWindow() override;

    /// A new window placed at `where` of `host` and shown by it; with a null host only made.
    static AMidiLearnWindow* open(InstrumentInterface* instrument, APanel* host, CPoint where, int parameter,
                                  int minId, int maxId);
    /// A new window beside `widget` (left of it beyond x 500 in the editor, else right; above it
    /// beyond y 160, else below), shown by the widget's panel. The click that opened it ends
    /// there: the widget treats its release as after a drag.
    static AMidiLearnWindow* open(InstrumentInterface* instrument, AAssignableComponent* widget,
                                  int parameter, int minId, int maxId);

    /// Hides the window and closes its panel; a second call does nothing.
    void close();
    bool isClosed() const { return closed; }

    /// False: no popup that hides itself takes the window's place.
    bool canAutoHide() override;
    /// The background, the title, then the panel and the close button.
    void paint(CDrawContext* context, int px, int py) override;
    using AWindow::paint;

    /// The close button closes the window.
    void buttonPressed(AButton* button, long buttons) override;
    void buttonReleased(AButton* button) override;

    AMidiLearnPanel* getPanel() const { return panel; }
    AButton* getCloseButton() const { return closeButton; }

private:
    AMidiLearnPanel* panel;
    CBitmap* background;
    AButtonStyle* closeStyle;
    AButton* closeButton;
    bool closed = false;
};
