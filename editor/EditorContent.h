// What the editor builds inside its window, behind one seam: the content panel the widget host
// scrolls through, the toolbar strip above it, the connection model of the patch cables and the
// MIDI learn window. ZalkEditor only makes, drives and deletes these through the operations
// below, so each piece can be exchanged here without touching the editor.
//
// What stands here now: the content panel ZalkPanel with the connection model ZalkConnectionManager,
// the toolbar ZalkBar, and the MIDI control setup window (AMidiLearnWindow).
//
// GUI thread only.
#pragma once

#include "editor/EditorGeometry.h"
#include "platform/vstgui/CView.h"
#include "widgets/APanel.h"

#include <functional>
#include <utility>

class AAssignableComponent;
class AFrame;
class AMidiLearnWindow;
class CableConnectionManager;
class ZalkGuiInterface;
class ZalkInterface;

/// The toolbar as the editor and the bridges drive it: a kit container of the window's width and
/// 24 pixels high at the top of the window. Every notification asks for work at its next idle.
class EditorToolbar : public CViewContainer {
public:
    static constexpr int kHeight = EditorGeometry::kToolbarHeight;
    static constexpr int kBackgroundBitmap = 9100;

    EditorToolbar(const CRect& size, CFrame* frame, CBitmap* background);
    ~EditorToolbar() override;

    /// The editor's idle (deferred menu and name rebuilds, the MIDI lamp).
    virtual void idle();
    /// A MIDI program change selected another preset.
    virtual void programChanged();
    /// A chunk restored the MIDI channel (0 all, 1..16; anything else changes nothing).
    virtual void setMidiChannel(long channel);
    /// The preset library's lists changed.
    virtual void bankListChanged();
    /// Shows the cable view's tension.
    virtual void updateCableTension();
    /// The preset was edited, or saved or selected.
    virtual void presetModified();
    virtual void presetClean();
    /// True while one of the toolbar's handlers runs (a modal box of it may be up): the editor
    /// then puts off a close until the handler has returned.
    virtual bool isHandling() const { return false; }
    /// Called each time the outermost handler has returned (the editor carries out a close it put
    /// off).
    void setHandlerFinished(std::function<void()> callback) { handlerFinished = std::move(callback); }

protected:
    std::function<void()> handlerFinished;
};

/// The content panel as the editor drives it: the root of the widget tree, owned by the widget
/// host once made.
class EditorContentPanel {
public:
    static constexpr int kWidth = EditorGeometry::kWidth;
    static constexpr int kHeight = EditorGeometry::kContentHeight;
    /// The scroll offset that shows the modules page.
    static constexpr int kDesignPageOffset = EditorGeometry::kDesignOffset;
    /// The window heights the content panel gives the window: the keyboard page alone, and the
    /// whole panel.
    static constexpr int kMinWindowHeight = EditorGeometry::kReducedHeight;
    static constexpr int kMaxWindowHeight = EditorGeometry::kMaxWindowHeight;

    /// The pages setPage shows.
    enum Page { DESIGN_PAGE = 1, SEQUENCER_PAGE = 2, KEYBOARD_PAGE = 3, REDUCED_PAGE = 4 };

    virtual ~EditorContentPanel() = default;
    /// The panel as a widget.
    virtual APanel* panel() = 0;
    /// Resizes the window to `h` pixels (toolbar included): the widget host, the host's window,
    /// and the "windowheight" preference.
    virtual void setSizeHeight(int h) = 0;
    /// The window height the panel remembers (stored as preference when the editor closes).
    virtual int getWindowHeight() const = 0;
    /// Shows `page` (Page); with deferred the switch waits for the panel's next idle.
    virtual void setPage(int page, bool deferred) = 0;
    /// The window 40 pixels higher or lower (the toolbar's size buttons).
    virtual void sizeUp() = 0;
    virtual void sizeDown() = 0;
};

namespace EditorContent {

/// The connection model of the cables, or null while there is none.
CableConnectionManager* makeConnectionManager(ZalkInterface* instrument, ZalkGuiInterface* gui);
void deleteConnectionManager(CableConnectionManager* manager);
/// The content panel, made the content panel of `host`, with its bounds (0, 0, 1016, 1360).
EditorContentPanel* makeContentPanel(AFrame* host, ZalkInterface* instrument, ZalkGuiInterface* gui,
                                     CableConnectionManager* connections, int windowHeight);
/// The toolbar over `size` of the kit frame.
EditorToolbar* makeToolbar(const CRect& size, CFrame* frame, CBitmap* background, ZalkInterface* instrument,
                           EditorContentPanel* content);
/// Opens the learn window for a parameter, beside `component` or at `where` of `panel` (its range
/// sliders on kLearnMinParam and kLearnMaxParam); null when none opened.
AMidiLearnWindow* openLearnWindow(ZalkInterface& instrument, AAssignableComponent* component, APanel* panel,
                                  CPoint where, int parameterId);
/// Hides the window and ends the learning of its parameter; the window stays allocated (it may
/// be closing from inside one of its own handlers).
void closeLearnWindow(AMidiLearnWindow* window);
/// Frees a learn window (null: nothing); called away from its handlers.
void deleteLearnWindow(AMidiLearnWindow* window);

} // namespace EditorContent
