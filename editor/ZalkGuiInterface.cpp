/*
 * Forwards what the instrument reports to the widgets: parameter values, with oscillator-driver
 * aliases and effect-pair toggles resolved; notes to the keyboard; preset state to the toolbar;
 * cable filters and tension to the cabled panel. It also hands out the knob, switch and connector
 * styles, which every bridge in the process shares. A style table is built on its first request
 * under one mutex. Each bridge's constructor raises a living-bridge count, and the destructor of
 * the last bridge deletes every table, so the next bridge rebuilds them.
 */
#include "editor/ZalkGuiInterface.h"

#include "cables/ACableConnectorStyle.h"
#include "cables/ACablePanel.h"
#include "editor/EditorContent.h"
#include "editor/EditorParams.h"
#include "editor/EditorStyles.h"
#include "editor/OscillatorDrivers.h"
#include "editor/WidgetFactory.h"
#include "widgets/ADisplay.h"
#include "widgets/AFrame.h"
#include "widgets/AKeyboard.h"
#include "widgets/AKnob.h"
#include "widgets/ASwitch.h"
#include "widgets/BitmapManager.h"
#include "widgets/InstrumentInterface.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <span>

namespace {

// These checks keep each shared table the same size as EditorStyles' count, so `make` reads one
// row per slot.
static_assert(ZalkGuiInterface::kKnobStyleCount == EditorStyles::kKnobStyleCount);
static_assert(ZalkGuiInterface::kSwitchStyleCount == EditorStyles::kSwitchStyleCount);
static_assert(ZalkGuiInterface::kConnectorStyleCount == EditorStyles::kConnectorStyleCount);

// The tables and the count of living bridges, shared by every editor of the process. Editors
// of two instances may live on different host threads, so they are guarded. The tables hold
// plain pointers: a process that exits with an editor open leaves them (and the bitmaps they
// draw) as they are rather than deleting them from a static destructor.
struct SharedStyles {
    std::mutex lock;
    std::array<AKnobStyle*, ZalkGuiInterface::kKnobStyleCount> knobs{};
    std::array<ASwitchStyle*, ZalkGuiInterface::kSwitchStyleCount> switches{};
    std::array<ACableConnectorStyle*, ZalkGuiInterface::kConnectorStyleCount> connectors{};
    int registerCount = 0;
};

// A function-local static is initialised once, thread-safely, on first use.
SharedStyles& shared() {
    static SharedStyles styles;
    return styles;
}

/// Makes every style of `table` from its rows, unless made already.
template <typename Style, std::size_t N>
void make(std::array<Style*, N>& table, std::span<const WidgetTable::StyleRow> rows) {
    // A table is always filled or released as a whole, so its first slot tells whether it is made.
    if (table[0]) {
        return;
    }
    for (std::size_t i = 0; i < N; ++i) {
        // From here the table owns the style, until `release` deletes it.
        table[i] = WidgetTable::makeStyle<Style>(rows[i]).release();
    }
}

// Nulling each slot lets a later `make` rebuild the table.
template <typename Style, std::size_t N> void release(std::array<Style*, N>& table) {
    for (Style*& style : table) {
        delete style;
        style = nullptr;
    }
}

// The caller must already hold the shared lock.
void deleteStylesLocked(SharedStyles& s) {
    release(s.connectors);
    release(s.knobs);
    release(s.switches);
}

} // namespace

ZalkGuiInterface::ZalkGuiInterface() {
    SharedStyles& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.registerCount;
}

ZalkGuiInterface::~ZalkGuiInterface() {
    SharedStyles& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    // When the last living bridge goes, the styles go too. With one editor, each close deletes
    // them and the next open makes them again.
    if (--s.registerCount == 0) {
        deleteStylesLocked(s);
    }
}

void ZalkGuiInterface::setParameter(int id, float value) {
    // An aliased id sets the driver's parameter in its place and skips the effect-pair check.
    const int driver = OscillatorDrivers::aliasOf(id);
    if (driver >= 0) {
        GuiInterface::setParameter(driver, value);
        return;
    }
    GuiInterface::setParameter(id, value);
    if (const EditorParams::EffectPair* pair = EditorParams::effectPairWith(id)) {
        InstrumentInterface* instrument = getInstrumentInterface();
        if (!instrument) {
            return;
        }
        // The toggle reads from the instrument's values. For example, 0.7 and 0.3 give off, and
        // 0.5 and 0.5 give on. Without an instrument the toggle is left as it was.
        const bool on =
            instrument->getParameter(pair->first) >= 0.5f && instrument->getParameter(pair->second) >= 0.5f;
        GuiInterface::setParameter(pair->toggle, on ? 1.0f : 0.0f);
    }
}

void ZalkGuiInterface::sendNoteOn(int note) {
    if (keyboard) {
        keyboard->setNote(note, true);
    }
}

void ZalkGuiInterface::sendNoteOff(int note) {
    if (keyboard) {
        keyboard->setNote(note, false);
    }
}

void ZalkGuiInterface::presetModified() {
    if (toolbar) {
        toolbar->presetModified();
    }
}

void ZalkGuiInterface::presetClean() {
    if (toolbar) {
        toolbar->presetClean();
    }
}

void ZalkGuiInterface::setToolbar(EditorToolbar* value) {
    toolbar = value;
    if (toolbar) {
        // The panel may already be set, so the new toolbar updates its tension display at once.
        toolbar->updateCableTension();
    }
}

void ZalkGuiInterface::setCabledPanel(ACablePanel* panel) {
    cabledPanel = panel;
    if (toolbar) {
        toolbar->updateCableTension();
    }
}

// Each filter setter goes through this member pointer. Without a cabled panel the setting is
// dropped.
void ZalkGuiInterface::toCablePanel(void (CableDisplayInterface::*setting)(bool), bool value) {
    if (cabledPanel) {
        (cabledPanel->*setting)(value);
    }
}

void ZalkGuiInterface::setCableFilterAll(bool all) {
    toCablePanel(&CableDisplayInterface::setCableFilterAll, all);
}

void ZalkGuiInterface::setCableFilterRed(bool show) {
    toCablePanel(&CableDisplayInterface::setCableFilterRed, show);
}

void ZalkGuiInterface::setCableFilterYellow(bool show) {
    toCablePanel(&CableDisplayInterface::setCableFilterYellow, show);
}

void ZalkGuiInterface::setCableFilterGreen(bool show) {
    toCablePanel(&CableDisplayInterface::setCableFilterGreen, show);
}

void ZalkGuiInterface::setCableFilterBlue(bool show) {
    toCablePanel(&CableDisplayInterface::setCableFilterBlue, show);
}

void ZalkGuiInterface::setCableFilterWhite(bool show) {
    toCablePanel(&CableDisplayInterface::setCableFilterWhite, show);
}

void ZalkGuiInterface::setCableFilterSolo(bool solo) {
    toCablePanel(&CableDisplayInterface::setCableFilterSolo, solo);
}

void ZalkGuiInterface::setFingerActive(bool active) {
    toCablePanel(&CableDisplayInterface::setFingerActive, active);
}

namespace {

// The slider's 0..1 against the spring strength of the cables.
constexpr double kTensionFloor = 2.5;
constexpr double kTensionSpan = 17.5;

} // namespace

void ZalkGuiInterface::setCableTension(double tension) {
    if (cabledPanel) {
        // The slider value t becomes 17.5·t⁴ + 2.5. For example, t = 0 gives 2.5, t = 0.5 gives
        // about 3.59, and t = 1 gives 20.
        cabledPanel->setCableTension(kTensionSpan * tension * tension * tension * tension + kTensionFloor);
    }
}

double ZalkGuiInterface::getCableTension() const {
    if (!cabledPanel) {
        return 0.0;
    }
    const double t = (cabledPanel->getCableTension() - kTensionFloor) / kTensionSpan;
    // The inverse takes the fourth root of (x − 2.5) / 17.5. A stored 20 gives 1, and anything at
    // or below 2.5 gives 0. Without a panel the result is also 0.
    return t > 0.0 ? std::sqrt(std::sqrt(t)) : 0.0;
}

void ZalkGuiInterface::setPadText(int pad, const char* text) {
    // An empty pad slot ignores the text.
    if (pads[static_cast<std::size_t>(pad)]) {
        pads[static_cast<std::size_t>(pad)]->setText(text);
    }
}

void ZalkGuiInterface::enableScroll(bool value) {
    if (frame) {
        frame->enableScroll(value);
    }
}

void ZalkGuiInterface::setScrollOffset(int offset) {
    if (frame) {
        frame->setScrollOffset(offset);
    }
}

// Bitmaps come from the process-wide BitmapManager, not from this bridge.
CBitmap* ZalkGuiInterface::getBitmap(int id) {
    return BitmapManager::getBitmap(id);
}

AKnobStyle* ZalkGuiInterface::getKnobStyle(int i) {
    SharedStyles& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    // The whole table is made on the first request. The pointer returned is valid only until the
    // styles are next deleted.
    make(s.knobs, EditorStyles::kKnobStyles);
    return s.knobs[static_cast<std::size_t>(i)];
}

ASwitchStyle* ZalkGuiInterface::getSwitchStyle(int i) {
    SharedStyles& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    make(s.switches, EditorStyles::kSwitchStyles);
    return s.switches[static_cast<std::size_t>(i)];
}

ACableConnectorStyle* ZalkGuiInterface::getConnectorStyle(int i) {
    SharedStyles& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    make(s.connectors, EditorStyles::kConnectorStyles);
    return s.connectors[static_cast<std::size_t>(i)];
}

// This deletes the styles whatever the bridge count. The next request makes them again.
void ZalkGuiInterface::deleteStyles() {
    SharedStyles& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    deleteStylesLocked(s);
}

int ZalkGuiInterface::getRegisterCount() {
    SharedStyles& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.registerCount;
}

bool ZalkGuiInterface::hasStyles() {
    SharedStyles& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    // True if any of the three tables is made.
    return s.knobs[0] || s.switches[0] || s.connectors[0];
}
