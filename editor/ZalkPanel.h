// ZalkPanel: the content panel of the editor, the root of the widget tree that the widget host
// scrolls through below the toolbar. It is 1016 x 1360 pixels, a cable panel (the patch cables
// hang over all it holds), and holds the instrument's three pages one above the other: the
// sequencer page at the top, the modules page with the two racks in the middle, the keyboard
// page at the bottom.
//
// It decides what the window shows: which page is scrolled into view, whether the user may
// scroll, and how high the window is (toolbar included). Heights move in steps of 40 pixels
// between 400 and 1360; the reduced page shows the keyboard page alone in a window 348 pixels
// high and gives the remembered height back when another page is chosen. Keypad 1, 2, 3 choose
// a page at once, keypad plus and minus step through the presets.
//
// The pages are ZalkSequencerPanel, ZalkDesignPanel (which carries the two racks at the top) and
// ZalkKeyboardPanel. A note held with the mouse on the on-screen keyboard ends when the view
// switches to another page and when the panel goes.
//
// GUI thread only.
#pragma once

#include "cables/ACablePanel.h"
#include "editor/EditorContent.h"
#include "editor/EditorGeometry.h"
#include "editor/ZalkDesignPanel.h"
#include "editor/ZalkKeyboardPanel.h"
#include "editor/ZalkSequencerPanel.h"

#include <memory>

class AFrame;
class CBitmap;
class EngineStatusInterface;
class PatchConnectionsInterface;
class PresetLibraryInterface;
class Rack1U;
class Rack2U;
class ZalkGuiInterface;

/// The parts of the instrument bridge the content panel and its pages work through. Those that
/// need the plug-in instance are null while the editor has none: the lamps then stay dark.
struct ContentBridges {
    /// Values, gestures and learn of every widget; the connection model.
    InstrumentInterface* instrument = nullptr;
    /// The keypad's preset steps.
    PresetLibraryInterface* library = nullptr;
    /// The lamps of the pages and module panels.
    EngineStatusInterface* status = nullptr;
    /// The keyboard page's filter lamps and the filter panels' type strips.
    PatchConnectionsInterface* patch = nullptr;
};

class ZalkPanel : public ACablePanel, public EditorContentPanel {
public:
    /// Scroll offsets of the pages.
    static constexpr int kDesignOffset = EditorGeometry::kDesignOffset;
    static constexpr int kSequencerOffset = EditorGeometry::kSequencerOffset;
    static constexpr int kKeyboardOffset = EditorGeometry::kKeyboardOffset;
    /// The window height of the reduced page, the step of sizeUp and sizeDown, the least height
    /// they give, and the toolbar above the content.
    static constexpr int kReducedHeight = EditorGeometry::kReducedHeight;
    static constexpr int kSizeStep = EditorGeometry::kSizeStep;
    static constexpr int kMinSizedHeight = EditorGeometry::kMinSizedHeight;
    static constexpr int kToolbarHeight = EditorGeometry::kToolbarHeight;
    static constexpr int kBackgroundBitmap = 2003;

    /// Bounds (x, y, width, height) of the pages.
    using PageBox = EditorGeometry::PageBox;
    static constexpr PageBox kSequencerBox = EditorGeometry::kSequencerBox;
    static constexpr PageBox kDesignBox = EditorGeometry::kDesignBox;
    static constexpr PageBox kKeyboardBox = EditorGeometry::kKeyboardBox;

    /// Builds the pages and becomes `frame`'s content panel and `gui`'s root and cable panel.
    ZalkPanel(AFrame* frame, const ContentBridges& bridges, ZalkGuiInterface* gui,
              CableConnectionManager* connections, int windowHeight);
    /// Deletes the pages (and with them every widget) before the cable panel's own clean-up.
    ~ZalkPanel() override;

    /// Switches the view: at the next idle when `deferred`, else at once. A switch ends a note
    /// held with the mouse on the keyboard page.
    void setPage(int page, bool deferred) override;
    /// Window height 40 pixels higher (at most 1360) or lower (at least 400); nothing on the
    /// reduced page.
    void sizeUp() override;
    void sizeDown() override;

    // EditorContentPanel
    APanel* panel() override { return this; }
    /// Resizes the widget host and the host's window to `h` (toolbar included) and stores the
    /// "windowheight" preference; the remembered height stays.
    void setSizeHeight(int h) override;
    int getWindowHeight() const override { return windowHeight; }

    /// A pending page switch, then the cable panel's idle (which idles the pages).
    void idle() override;
    /// Keypad 1..3 choose a page, keypad plus and minus step the preset; other keys go to the
    /// cable panel.
    bool onKeyDown(VstKeyCode& key) override;
    /// Draws the background bitmap.
    void paintBack(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha) override;

    int getCurrentPage() const { return currentPage; }
    bool isPagePending() const { return pagePending; }
    int getPendingPage() const { return pendingPage; }
    ZalkDesignPanel* getDesignPage() const { return designPage.get(); }
    ZalkSequencerPanel* getSequencerPage() const { return sequencerPage.get(); }
    ZalkKeyboardPanel* getKeyboardPage() const { return keyboardPage.get(); }
    Rack2U* getRack2U() const;
    Rack1U* getRack1U() const;

private:
    CBitmap* background;
    int currentPage = DESIGN_PAGE;
    AFrame* host;
    PresetLibraryInterface* library;
    ZalkGuiInterface* zalkGui;
    std::unique_ptr<ZalkDesignPanel> designPage;
    std::unique_ptr<ZalkSequencerPanel> sequencerPage;
    std::unique_ptr<ZalkKeyboardPanel> keyboardPage;
    int windowHeight;
    bool pagePending = false;
    int pendingPage = DESIGN_PAGE;
};
