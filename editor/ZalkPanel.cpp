/*
 * Builds the three pages into the cable panel, registers the panel with the widget host and the
 * GUI interface, and switches pages by scroll offset and window height. setPage either acts at
 * once or, when deferred, stores the page for idle to apply; any immediate switch first ends a
 * note held with the mouse on the keyboard page. windowHeight is the remembered height: sizeUp and
 * sizeDown change and clamp it, and setSizeHeight applies a height to the host and window and
 * stores it in the preferences. The reduced page applies its own height without touching
 * windowHeight, so leaving it restores the remembered one.
 */
#include "editor/ZalkPanel.h"

#include "editor/PresetLibraryInterface.h"
#include "editor/ZalkDesignPanel.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/ZalkKeyboardPanel.h"
#include "editor/ZalkSequencerPanel.h"
#include "platform/vst2/VstAbi.h"
#include "platform/vstgui/CBitmap.h"
#include "presets/Singleton.h"
#include "presets/juce_zfgPreferencesManagerImplementation.h"
#include "widgets/AFrame.h"
#include "widgets/BitmapManager.h"
#include "widgets/InstrumentInterface.h"

#include <algorithm>

namespace {
// Copies a page box into the component's bounds.
void place(AComponent& component, const ZalkPanel::PageBox& box) {
    component.setBounds(box.x, box.y, box.width, box.height);
}
} // namespace

ZalkPanel::ZalkPanel(AFrame* frame, const ContentBridges& bridges, ZalkGuiInterface* gui,
                     CableConnectionManager* connections, int windowHeight)
    : ACablePanel(bridges.instrument, gui, connections),
      background(BitmapManager::getBitmap(kBackgroundBitmap)), host(frame), library(bridges.library),
      zalkGui(gui), windowHeight(windowHeight) {
    if (host) {
        host->setContentPanel(this);
    }
    if (gui) {
        gui->setRootPanel(this);
    }

    // The pages, in the order the modules page, the sequencer page, the keyboard page.
    designPage = std::make_unique<ZalkDesignPanel>(bridges.instrument, bridges.status, bridges.patch);
    sequencerPage = std::make_unique<ZalkSequencerPanel>(bridges.instrument, bridges.status);
    keyboardPage = std::make_unique<ZalkKeyboardPanel>(bridges.instrument, bridges.patch, gui);
    place(*sequencerPage, kSequencerBox);
    place(*designPage, kDesignBox);
    place(*keyboardPage, kKeyboardBox);
    // The pages are added in this order, which is their order in the panel's child list.
    addComponent(designPage.get());
    addComponent(sequencerPage.get());
    addComponent(keyboardPage.get());

    if (host) {
        host->enableScroll(true);
    }
    currentPage = DESIGN_PAGE;
    if (gui) {
        gui->setCabledPanel(this);
    }
    // A press where no page lies clears the cable selection.
    ACablePanel::mousePressed(5, 5, 0);
}

ZalkPanel::~ZalkPanel() {
    // A note held on the keyboard ends before the page leaves the panel (which would forget the
    // press without telling it). The pages, with the racks, go before the cable panel: their
    // jacks leave the connection model.
    keyboardPage->releaseKeyboard();
    // containsComponent keeps a page that is already out of the panel from being removed again.
    for (APanel* page : {static_cast<APanel*>(designPage.get()), static_cast<APanel*>(sequencerPage.get()),
                         static_cast<APanel*>(keyboardPage.get())}) {
        if (page && containsComponent(page)) {
            removeComponent(page);
        }
    }
    keyboardPage.reset();
    sequencerPage.reset();
    designPage.reset();
    // The root panel is cleared only if it still points at this panel.
    if (zalkGui && zalkGui->getRootPanel() == this) {
        zalkGui->setRootPanel(nullptr);
    }
}

void ZalkPanel::setSizeHeight(int h) {
    if (host) {
        // The host's frame takes the full height, and its content takes that height less the
        // toolbar.
        host->setSize(kWidth, h);
        host->setHeight(h - kToolbarHeight);
    }
    if (instrument && instrument->getInstrument()) {
        instrument->setFrameSize(kWidth, h);
    }
    // Every call stores h, including the reduced page's height.
    Singleton<juce_zfgPreferencesManagerImplementation>::getInstance()->setValue(
        DuzirazZalkPrefs::kZFGPrefWindowHeight, h);
}

void ZalkPanel::sizeDown() {
    if (currentPage == REDUCED_PAGE) {
        return;
    }
    // With a step of 40 and a floor of 400, a height of 420 becomes max(380, 400) = 400.
    windowHeight = std::max(windowHeight - kSizeStep, kMinSizedHeight);
    setSizeHeight(windowHeight);
}

void ZalkPanel::sizeUp() {
    if (currentPage == REDUCED_PAGE) {
        return;
    }
    windowHeight = std::min(windowHeight + kSizeStep, kHeight);
    setSizeHeight(windowHeight);
}

void ZalkPanel::setPage(int page, bool deferred) {
    // Only the latest deferred page is kept; an earlier one that was not yet applied is dropped.
    if (deferred) {
        pendingPage = page;
        pagePending = true;
        return;
    }
    keyboardPage->releaseKeyboard();
    if (page == REDUCED_PAGE) {
        // The window shrinks only on entering the reduced page; choosing it again while shown does
        // not resize.
        if (currentPage != REDUCED_PAGE) {
            setSizeHeight(kReducedHeight);
        }
        if (zalkGui) {
            zalkGui->enableScroll(false);
            zalkGui->setScrollOffset(kKeyboardOffset);
        }
    } else {
        if (currentPage == REDUCED_PAGE) {
            setSizeHeight(windowHeight);
        }
        // An unknown page leaves the scroll and offset as they are, but still becomes currentPage.
        int offset = -1;
        if (page == SEQUENCER_PAGE) {
            offset = kSequencerOffset;
        } else if (page == DESIGN_PAGE) {
            offset = kDesignOffset;
        } else if (page == KEYBOARD_PAGE) {
            offset = kKeyboardOffset;
        }
        if (offset >= 0 && zalkGui) {
            zalkGui->enableScroll(true);
            zalkGui->setScrollOffset(offset);
        }
    }
    currentPage = page;
}

Rack2U* ZalkPanel::getRack2U() const {
    return designPage->getRack2U();
}

Rack1U* ZalkPanel::getRack1U() const {
    return designPage->getRack1U();
}

void ZalkPanel::idle() {
    if (pagePending) {
        // The flag is cleared before the switch, and the immediate form is used so the switch does
        // not defer again.
        pagePending = false;
        setPage(pendingPage, false);
    }
    ACablePanel::idle();
}

bool ZalkPanel::onKeyDown(VstKeyCode& key) {
    switch (key.virt) {
    case VKEY_NUMPAD1:
        setPage(DESIGN_PAGE, false);
        return true;
    case VKEY_NUMPAD2:
        setPage(SEQUENCER_PAGE, false);
        return true;
    case VKEY_NUMPAD3:
        setPage(KEYBOARD_PAGE, false);
        return true;
    case VKEY_ADD:
        // The key counts as handled even when there is no preset library.
        if (library) {
            library->incrementPreset();
        }
        return true;
    case VKEY_SUBTRACT:
        if (library) {
            library->decrementPreset();
        }
        return true;
    default:
        return ACablePanel::onKeyDown(key);
    }
}

void ZalkPanel::paintBack(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha) {
    if (background) {
        // alpha is narrowed to unsigned char.
        background->drawAlphaBlend(context, rect, offset, static_cast<unsigned char>(alpha));
    }
}
