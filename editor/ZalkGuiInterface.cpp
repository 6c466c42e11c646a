#include "editor/ZalkGuiInterface.h"

#include "cables/ACableConnectorStyle.h"
#include "cables/ACablePanel.h"
#include "editor/EditorContent.h"
#include "editor/EditorParams.h"
#include "editor/EditorStyles.h"
#include "editor/OscillatorDrivers.h"
#include "widgets/ADisplay.h"
#include "widgets/AFrame.h"
#include "widgets/AKeyboard.h"
#include "widgets/AKnob.h"
#include "widgets/ASwitch.h"
#include "widgets/BitmapManager.h"
#include "widgets/InstrumentInterface.h"

#include <cmath>
#include <mutex>

namespace {

// The tables and the count of living bridges, shared by every editor of the process. Editors
// of two instances may live on different host threads, so they are guarded.
struct SharedStyles {
    std::mutex lock;
    std::array<AKnobStyle*, ZalkGuiInterface::kKnobStyleCount> knobs{};
    std::array<ASwitchStyle*, ZalkGuiInterface::kSwitchStyleCount> switches{};
    std::array<ACableConnectorStyle*, ZalkGuiInterface::kConnectorStyleCount> connectors{};
    int registerCount = 0;
};

SharedStyles& shared() {
    static SharedStyles styles;
    return styles;
}

void makeKnobStyles(SharedStyles& s) {
    if (s.knobs[0]) {
        return;
    }
    for (std::size_t i = 0; i < s.knobs.size(); ++i) {
        const EditorStyles::KnobStyleRow& row = EditorStyles::kKnobStyles[i];
        auto* style = new AKnobStyle(BitmapManager::getBitmap(row.bitmap), row.width, row.height, row.frames,
                                     true, nullptr);
        style->allowJump = row.allowJump;
        if (row.startAngle != 0.0f || row.endAngle != 0.0f) {
            style->startAngle = row.startAngle;
            style->endAngle = row.endAngle;
        }
        style->circularAllowed = row.circularAllowed;
        style->steppedClick = row.steppedClick;
        s.knobs[i] = style;
    }
}

void makeSwitchStyles(SharedStyles& s) {
    if (s.switches[0]) {
        return;
    }
    for (std::size_t i = 0; i < s.switches.size(); ++i) {
        const EditorStyles::SwitchStyleRow& row = EditorStyles::kSwitchStyles[i];
        auto* style = new ASwitchStyle(BitmapManager::getBitmap(row.bitmap), row.width, row.height,
                                       row.positions, true, nullptr);
        style->reversed = row.reversed;
        s.switches[i] = style;
    }
}

void makeConnectorStyles(SharedStyles& s) {
    if (s.connectors[0]) {
        return;
    }
    for (std::size_t i = 0; i < s.connectors.size(); ++i) {
        const EditorStyles::ConnectorStyleRow& row = EditorStyles::kConnectorStyles[i];
        auto* style = new ACableConnectorStyle(BitmapManager::getBitmap(row.bitmap), row.width, row.height,
                                               true, row.frames);
        style->showConnectedFrame = row.showConnectedFrame;
        s.connectors[i] = style;
    }
}

void deleteStylesLocked(SharedStyles& s) {
    for (ACableConnectorStyle*& style : s.connectors) {
        delete style;
        style = nullptr;
    }
    for (AKnobStyle*& style : s.knobs) {
        delete style;
        style = nullptr;
    }
    for (ASwitchStyle*& style : s.switches) {
        delete style;
        style = nullptr;
    }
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
    if (--s.registerCount == 0) {
        deleteStylesLocked(s);
    }
}

void ZalkGuiInterface::setParameter(int id, float value) {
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
        toolbar->updateCableTension();
    }
}

void ZalkGuiInterface::setCabledPanel(ACablePanel* panel) {
    cabledPanel = panel;
    if (toolbar) {
        toolbar->updateCableTension();
    }
}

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
        cabledPanel->setCableTension(kTensionSpan * tension * tension * tension * tension + kTensionFloor);
    }
}

double ZalkGuiInterface::getCableTension() const {
    if (!cabledPanel) {
        return 0.0;
    }
    const double t = (cabledPanel->getCableTension() - kTensionFloor) / kTensionSpan;
    return t > 0.0 ? std::sqrt(std::sqrt(t)) : 0.0;
}

void ZalkGuiInterface::setPadText(int pad, const char* text) {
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

CBitmap* ZalkGuiInterface::getBitmap(int id) {
    return BitmapManager::getBitmap(id);
}

AKnobStyle* ZalkGuiInterface::getKnobStyle(int i) {
    SharedStyles& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    makeKnobStyles(s);
    return s.knobs[static_cast<std::size_t>(i)];
}

ASwitchStyle* ZalkGuiInterface::getSwitchStyle(int i) {
    SharedStyles& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    makeSwitchStyles(s);
    return s.switches[static_cast<std::size_t>(i)];
}

ACableConnectorStyle* ZalkGuiInterface::getConnectorStyle(int i) {
    SharedStyles& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    makeConnectorStyles(s);
    return s.connectors[static_cast<std::size_t>(i)];
}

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
    return s.knobs[0] || s.switches[0] || s.connectors[0];
}
