#include "editor/ZalkGuiInterface.h"

#include "editor/EditorContent.h"
#include "editor/EditorStyles.h"
#include "editor/OscillatorDrivers.h"
#include "editor/ZalkInterface.h"
#include "widgets/ADisplay.h"
#include "widgets/AFrame.h"
#include "widgets/AKeyboard.h"
#include "widgets/AKnob.h"
#include "widgets/ASwitch.h"
#include "widgets/BitmapManager.h"

#include <mutex>

namespace {

// The tables and the count of living bridges, shared by every editor of the process. Editors
// of two instances may live on different host threads, so they are guarded.
struct SharedStyles {
    std::mutex lock;
    std::array<AKnobStyle*, ZalkGuiInterface::kKnobStyleCount> knobs{};
    std::array<ASwitchStyle*, ZalkGuiInterface::kSwitchStyleCount> switches{};
    int registerCount = 0;
};

SharedStyles& shared() {
    static SharedStyles styles;
    return styles;
}

void makeKnobStyles(SharedStyles& s) {
    if (s.knobs[0])
        return;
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
    if (s.switches[0])
        return;
    for (std::size_t i = 0; i < s.switches.size(); ++i) {
        const EditorStyles::SwitchStyleRow& row = EditorStyles::kSwitchStyles[i];
        auto* style = new ASwitchStyle(BitmapManager::getBitmap(row.bitmap), row.width, row.height,
                                       row.positions, true, nullptr);
        style->reversed = row.reversed;
        s.switches[i] = style;
    }
}

void deleteStylesLocked(SharedStyles& s) {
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
    if (--s.registerCount == 0)
        deleteStylesLocked(s);
}

void ZalkGuiInterface::setParameter(int id, float value) {
    const int driver = OscillatorDrivers::aliasOf(id);
    if (driver >= 0) {
        GuiInterface::setParameter(driver, value);
        return;
    }
    GuiInterface::setParameter(id, value);
    if (const ZalkInterface::EffectPair* pair = ZalkInterface::effectPairWith(id)) {
        InstrumentInterface* instrument = getInstrumentInterface();
        if (!instrument)
            return;
        const bool on =
            instrument->getParameter(pair->first) >= 0.5f && instrument->getParameter(pair->second) >= 0.5f;
        GuiInterface::setParameter(pair->toggle, on ? 1.0f : 0.0f);
    }
}

void ZalkGuiInterface::sendNoteOn(int note) {
    if (keyboard)
        keyboard->setNote(note, true);
}

void ZalkGuiInterface::sendNoteOff(int note) {
    if (keyboard)
        keyboard->setNote(note, false);
}

void ZalkGuiInterface::presetModified() {
    if (toolbar)
        toolbar->presetModified();
}

void ZalkGuiInterface::presetClean() {
    if (toolbar)
        toolbar->presetClean();
}

void ZalkGuiInterface::setToolbar(EditorToolbar* value) {
    toolbar = value;
    if (toolbar)
        toolbar->updateCableTension();
}

void ZalkGuiInterface::setCableFilterAll(bool all) {
    if (cableSettings)
        cableSettings->setCableFilterAll(all);
}

void ZalkGuiInterface::setCableFilterRed(bool show) {
    if (cableSettings)
        cableSettings->setCableFilterRed(show);
}

void ZalkGuiInterface::setCableFilterYellow(bool show) {
    if (cableSettings)
        cableSettings->setCableFilterYellow(show);
}

void ZalkGuiInterface::setCableFilterGreen(bool show) {
    if (cableSettings)
        cableSettings->setCableFilterGreen(show);
}

void ZalkGuiInterface::setCableFilterBlue(bool show) {
    if (cableSettings)
        cableSettings->setCableFilterBlue(show);
}

void ZalkGuiInterface::setCableFilterWhite(bool show) {
    if (cableSettings)
        cableSettings->setCableFilterWhite(show);
}

void ZalkGuiInterface::setFingerActive(bool active) {
    if (cableSettings)
        cableSettings->setFingerActive(active);
}

void ZalkGuiInterface::setCableTension(double) {}

double ZalkGuiInterface::getCableTension() const {
    return 0.0;
}

void ZalkGuiInterface::setPadText(int pad, const char* text) {
    if (pads[static_cast<std::size_t>(pad)])
        pads[static_cast<std::size_t>(pad)]->setText(text);
}

void ZalkGuiInterface::enableScroll(bool value) {
    if (frame)
        frame->enableScroll(value);
}

void ZalkGuiInterface::setScrollOffset(int offset) {
    if (frame)
        frame->setScrollOffset(offset);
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
    return s.knobs[0] || s.switches[0];
}
