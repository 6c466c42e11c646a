// The toolbar's construction, its idle, the dispatch of its controls and the receptor. The preset
// section (menus, names, renaming, picks) is in ZalkBarPresets.cpp.
#include "editor/ZalkBar.h"

#include "cables/CableDisplayInterface.h"
#include "editor/EditorParams.h"
#include "editor/EngineStatusInterface.h"
#include "editor/PresetLibraryInterface.h"
#include "editor/SeamPresetDialogs.h"
#include "editor/ToolbarKit.h"
#include "editor/ZalkBarLayout.h"
#include "editor/ZalkBarMenus.h"
#include "midimap/ControlMapClient.h"
#include "platform/vstgui/CControls.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/CTooltipSupport.h"
#include "widgets/AFrame.h"
#include "widgets/BitmapManager.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/TimeMillis.h"

#include <algorithm>
#include <cmath>

namespace L = ZalkBarLayout;

namespace {

// Builds a kick button from a layout entry, taking its rect, tag, image height and bitmap from the
// layout. The caller adds it to the container.
CKickButton* makeKick(const L::Control& c, CControlListener* listener) {
    auto* button =
        new CKickButton(c.rect, listener, c.tag, c.imageHeight, BitmapManager::getBitmap(c.bitmap));
    setTooltip(button, c.tooltip);
    return button;
}

// The two-state counterpart of makeKick, used for the finger switch and the three effect switches.
// No image height is passed.
COnOffButton* makeSwitch(const L::Control& c, CControlListener* listener) {
    auto* button = new COnOffButton(c.rect, listener, c.tag, BitmapManager::getBitmap(c.bitmap));
    setTooltip(button, c.tooltip);
    return button;
}

// Runs a handler with the toolbar's handler count raised, lowered again however it ends.
class HandlerScope {
public:
    explicit HandlerScope(int& depth) : depth(depth) { ++depth; }
    ~HandlerScope() { --depth; }
    // Copying is deleted so that each raise of the depth is matched by exactly one lowering in the
    // destructor.
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    int& depth;
};

// An entry's index equals the channel number: index 0 is "All" and index 5 is channel 5. For this
// reason setMidiChannel and the channel case of dispatch both accept exactly 0..16.
constexpr long kMidiChannelCount = 17;
const char* const kMidiChannelTexts[kMidiChannelCount] = {
    "All", " 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10", "11", "12", "13", "14", "15", "16"};

} // namespace

ZalkBar::ZalkBar(const CRect& size, CFrame* frame, CBitmap* background, const ToolbarBridges& bridges,
                 EditorContentPanel* content)
    : EditorToolbar(size, frame, background), instrument(bridges.instrument), library(bridges.library),
      status(bridges.status), learnClient(bridges.learnClient), cables(bridges.cables),
      widgetHost(bridges.widgetHost), learnSupport(this), panel(content) {
    // The flags start from the layout's defaults and are toggled by handleCableMenu. They pick
    // each entry's icon through cableIcon.
    for (int i = 0; i < 6; ++i) {
        cableFlags[i] = L::kCableEntries[i].shownAtStart;
    }
    tooltips = new CTooltipSupport(frame, kTooltipDelay);

    saveAsBitmap = BitmapManager::getBitmap(L::kSaveAsMenu.bitmap);
    arrowBitmap = BitmapManager::getBitmap(L::kArrowBitmap);

    for (const L::Control* c : {&L::kPage1, &L::kPage2, &L::kPage3, &L::kPage4, &L::kSizeDown, &L::kSizeUp,
                                &L::kPreviousPreset, &L::kNextPreset}) {
        addView(makeKick(*c, this));
    }
    // The lamp has two frames: value 0 shows it dark and 1 shows it lit. Only idle switches
    // between them after this.
    midiLamp = new CMovieBitmap(L::kMidiLamp.rect, this, L::kMidiLamp.tag, 2, L::kMidiLamp.imageHeight,
                                BitmapManager::getBitmap(L::kMidiLamp.bitmap));
    setTooltip(midiLamp, L::kMidiLamp.tooltip);
    midiLamp->setValue(0.0f);
    addView(midiLamp);
    addView(makeKick(L::kSave, this));
    addView(makeKick(L::kImport, this));
    CBitmap* exportBitmap = BitmapManager::getBitmap(L::kExportMenu.bitmap);
    exportMenu = new COptionMenu(L::kExportMenu.rect, this, L::kExportMenu.tag, exportBitmap, exportBitmap,
                                 kNoTextStyle);
    setTooltip(exportMenu, L::kExportMenu.tooltip);
    // The order of these entries fixes the values handleExport decodes: 0 Bank, 1 Subbank, 2
    // Preset.
    for (const char* entry : {"Bank", "Subbank", "Preset"}) {
        exportMenu->addEntry(entry);
    }
    addView(exportMenu);

    buildMenuBanks();

    // The two arrays line up by level (0 bank, 1 sub-bank, 2 preset), the same order nameField
    // uses.
    const L::Control* fields[3] = {&L::kBankName, &L::kSubBankName, &L::kPresetName};
    ToolbarTextEdit** targets[3] = {&bankName, &subBankName, &presetName};
    for (int i = 0; i < 3; ++i) {
        auto* field = new ToolbarTextEdit(fields[i]->rect, this, fields[i]->tag, nullptr,
                                          BitmapManager::getBitmap(fields[i]->bitmap), 0);
        field->setFont(kNormalFontSmall);
        field->setFontColor(L::kTextColor);
        setTooltip(field, fields[i]->tooltip);
        *targets[i] = field;
        addView(field);
    }
    // The mark an edit left stays with the instance: a window opened again shows it.
    presetModifiedFlag = library && library->isPresetModified();
    // Taking the current load count here means that a load finished before the window opened is
    // not counted again by followInstrument. The full refresh requested below still rewrites the
    // names at the first idle.
    shownLoadEpoch = instrument ? instrument->patchLoadEpoch() : 0;
    updateNamesDisplay();

    CBitmap* channelBitmap = BitmapManager::getBitmap(L::kMidiChannel.bitmap);
    midiChannelMenu =
        new COptionMenu(L::kMidiChannel.rect, this, L::kMidiChannel.tag, channelBitmap, channelBitmap, 0);
    midiChannelMenu->setFont(kNormalFontSmall);
    midiChannelMenu->setFontColor(L::kTextColor);
    setTooltip(midiChannelMenu, L::kMidiChannel.tooltip);
    for (const char* text : kMidiChannelTexts) {
        midiChannelMenu->addEntry(text);
    }
    const long channel = status ? status->getMidiChannel() : 0;
    // A channel outside 0..16 is clamped for display only. For example, 20 shows as " 16" and -3
    // shows as "All".
    midiChannelMenu->setValue(static_cast<float>(std::clamp(channel, 0L, kMidiChannelCount - 1)));
    addView(midiChannelMenu);

    tensionSlider = new CHorizontalSlider(
        L::kCableTension.rect, this, L::kCableTension.tag, L::kCableTensionMinPos, L::kCableTensionMaxPos,
        BitmapManager::getBitmap(L::kCableTensionHandleBitmap),
        BitmapManager::getBitmap(L::kCableTension.bitmap), CPoint(0, 0), CHorizontalSlider::kLeft);
    tensionSlider->setDrawTransparentHandle(false);
    setTooltip(tensionSlider, L::kCableTension.tooltip);
    addView(tensionSlider);

    cableMenu = new COptionMenu(
        L::kCableMenu.rect, this, L::kCableMenu.tag, BitmapManager::getBitmap(L::kCableMenu.bitmap),
        BitmapManager::getBitmap(L::kCableMenuClickedBitmap), kNoTextStyle | kMultipleCheckStyle);
    setTooltip(cableMenu, L::kCableMenu.tooltip);
    for (int i = 0; i < 6; ++i) {
        // The icon follows the flag through cableIcon. The check mark comes from the layout
        // default, which equals the flag at this point.
        auto* item =
            new CMenuItem(L::kCableEntries[i].text,
                          L::kCableEntries[i].shownAtStart ? CMenuItem::kChecked : CMenuItem::kNoFlags,
                          nullptr, BitmapManager::getBitmap(L::cableIcon(i, cableFlags[i])));
        cableMenu->addEntry(item);
    }
    addView(cableMenu);

    fingerSwitch = makeSwitch(L::kCableFinger, this);
    // The finger switch starts in its on state.
    fingerSwitch->setValue(1.0f);
    addView(fingerSwitch);
    const L::Control* effects[3] = {&L::kFxFilter, &L::kFxDelay, &L::kFxChorus};
    GuiInterface* bridge = instrument ? instrument->getGuiInterface() : nullptr;
    for (int i = 0; i < 3; ++i) {
        fxSwitches[i] = makeSwitch(*effects[i], this);
        addView(fxSwitches[i]);
        if (bridge) {
            // The effect tags are the effect parameter ids, since dispatch passes the tag straight
            // to setParameter. The toolbar therefore listens for the same ids its switches send.
            bridge->addParameterListener(static_cast<int>(effects[i]->tag), this);
        }
    }

    if (learnClient) {
        // The learn button and configuration menu exist only with a control-map client. Idle and
        // dispatch also skip learnSupport without one.
        learnSupport.create(L::kLearnMenuRect, L::kLearnButtonRect, this, this, *learnClient);
    }

    // Both flags make the first idle rebuild the preset menus and rewrite the names.
    fullRefresh = true;
    menuRebuild = true;
    if (bridge) {
        bridge->addParameterListener(kChorusPhaserParam, this);
    }

    // Reading the four values through setParameter records them as pending bits. The applyReports
    // call below then shows them at once instead of at the first idle. For example, a filter value
    // of 0.2 raises kFxFilterBit and shows the Filter switch on.
    if (instrument) {
        for (int id : {kChorusPhaserParam, EditorParams::kFxFilterParam, EditorParams::kFxDelayParam,
                       EditorParams::kFxChorusParam}) {
            setParameter(id, instrument->getParameter(id));
        }
    }
    applyReports();
}

ZalkBar::~ZalkBar() {
    // The controls go with the container; the menus that are not attached with the set.
    menus.reset();
    if (tooltips) {
        tooltips->forget();
    }
}

ToolbarTextEdit* ZalkBar::nameField(int level) const {
    // Any level other than 0, 1 or 2 gives null.
    return level == 0 ? bankName : level == 1 ? subBankName : level == 2 ? presetName : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Requests and recorded reports

void ZalkBar::programChanged() {
    // This only sets a flag, so it may be called from any thread; the rebuild and name update
    // happen in idle.
    fullRefresh = true;
}

void ZalkBar::bankListChanged() {
    menuRebuild = true;
}

void ZalkBar::setMidiChannel(long channel) {
    if (channel < 0 || channel > 16) {
        return;
    }
    // The channel is stored before the bit is raised with release order. applyReports takes the
    // bits with acquire order, so a raised bit guarantees the stored channel is visible. If two
    // channels arrive before an idle, the one stored last is shown.
    pendingChannel.store(channel, std::memory_order_relaxed);
    pending.fetch_or(kChannelBit, std::memory_order_release);
}

void ZalkBar::setParameter(int id, float value) {
    // Maps the three effect ids from kFxFilterParam upward onto indexes 0..2 and bits 1, 2 and 4.
    // For example, kFxFilterParam + 1 gives effect 1 and bit kFxFilterBit << 1 = 2, which is
    // kFxDelayBit. Any other id gives a negative or too-large index and falls through to the next
    // test.
    const int effect = id - EditorParams::kFxFilterParam;
    if (effect >= 0 && effect < 3) {
        pendingFx[effect].store(value, std::memory_order_relaxed);
        pending.fetch_or(kFxFilterBit << effect, std::memory_order_release);
    } else if (id == kChorusPhaserParam) {
        // For the chorus-or-phaser choice only a redraw is recorded; the value itself is not kept.
        pending.fetch_or(kChorusRedrawBit, std::memory_order_release);
    }
}

void ZalkBar::setHighlight(float) {}

void ZalkBar::applyEffectValue(int index, float value) {
    // The value carries the engine's sense of the effect pair: below 0.5 the effect is on.
    fxSwitches[index]->setValue(value < 0.5f ? 1.0f : 0.0f);
    fxSwitches[index]->setDirty();
}

void ZalkBar::applyReports() {
    // The exchange takes and clears all bits in one step. A report arriving during this pass
    // raises its bit again and is applied at the next call, so it is not lost.
    const uint32_t bits = pending.exchange(0, std::memory_order_acquire);
    for (int i = 0; i < 3; ++i) {
        if (bits & (kFxFilterBit << i)) {
            applyEffectValue(i, pendingFx[i].load(std::memory_order_relaxed));
        }
    }
    if (bits & kChorusRedrawBit) {
        // The Chorus switch's bitmap is fetched again through BitmapManager and the switch is
        // marked for redraw. The phaser value itself is not read here.
        fxSwitches[2]->setBackground(BitmapManager::getBitmap(L::kFxChorus.bitmap));
        fxSwitches[2]->setDirty();
    }
    if (bits & kChannelBit) {
        midiChannelMenu->setValue(static_cast<float>(pendingChannel.load(std::memory_order_relaxed)));
    }
}

void ZalkBar::updateCableTension() {
    if (instrument && tensionSlider) {
        // The slider is set from the instrument's current tension value and redrawn.
        tensionSlider->setValue(instrument->getParameter(EditorParams::kCableTensionParam));
        tensionSlider->setDirty();
    }
}

void ZalkBar::closeLearnWindow() {
    if (instrument) {
        // Without an instrument there is no learn window to close, and nothing happens.
        instrument->closeLearnWindow();
    }
}

// ---------------------------------------------------------------------------------------------
// Idle

void ZalkBar::idle() {
    // Idle does nothing while a handler runs, so menus, names and controls stay as the running
    // handler found them.
    if (isHandling()) {
        return;
    }
    const int64_t now = getTimeMillis();
    const bool active = status && status->getMidiActive();
    // The lamp lights on the first idle that sees activity, and its off time is set at that
    // moment. It goes dark only at an idle that sees no activity after that time. For example,
    // activity seen at 1000 ms sets the off time to 1500 ms. If activity stops at 1100 ms, the
    // lamp stays lit until the first idle after 1500 ms. Continued activity does not move the off
    // time.
    if (active && !lampOn) {
        lampOn = true;
        lampOffTime = now + kLampHoldMillis;
        midiLamp->setValue(1.0f);
        midiLamp->setDirty();
    } else if (!active && lampOn && now > lampOffTime) {
        lampOn = false;
        midiLamp->setValue(0.0f);
        midiLamp->setDirty();
    }

    applyReports();
    // The learn window switches learning on and off as well: the button follows.
    if (learnClient) {
        // The button is synced again only when its shown state (a value of at least 0.5 means on)
        // differs from the client's learn mode. An unchanged mode costs nothing.
        if (learnSupport.getLearnButton() &&
            (learnSupport.getLearnButton()->getValue() >= 0.5f) != learnClient->mLearnMode.load()) {
            learnSupport.updateLearnMode(*learnClient);
        }
    }

    // A preset menu popped up answers later (a host's pop-ups do not wait): its pick is decoded
    // against the build it shows, so that build stays until the answer.
    for (COptionMenu* shown : {shownSaveAs, shownBank, shownSubBank, shownPreset}) {
        // This return skips followInstrument and the rebuilds, but the lamp and applyReports above
        // have already run.
        if (shown && shown->isPopped()) {
            return;
        }
    }
    followInstrument();
    // A full refresh also clears a pending menu rebuild, since it rebuilds the menus itself. The
    // exchange takes each request exactly once, even if another thread sets it again meanwhile.
    if (fullRefresh.exchange(false)) {
        menuRebuild = false;
        buildMenuBanks();
        updateNamesDisplay();
        setDirty();
    } else if (menuRebuild.exchange(false)) {
        buildMenuBanks();
    }
}

void ZalkBar::followInstrument() {
    if (!library) {
        return;
    }
    // Loads and saves that did not pass through the toolbar (a program change, a state chunk, a
    // keypad step) show at once. The flag and the load count are read without a lock.
    if (library->isPresetModified() != presetModifiedFlag) {
        // Flipping the shown mark makes it equal to the library's flag, because the two differed.
        presetModifiedFlag = !presetModifiedFlag;
        updateNamesDisplay();
    }
    // A load moves the position (a state chunk restores one of its own): the names and the menus
    // follow once it is over, when they can be read without waiting for it.
    if (instrument && !instrument->isLoadingPatch()) {
        // The count is read only while no load runs, so a count that moves during a load is taken
        // once the load ends. The refresh is only requested here and is carried out later in this
        // same idle.
        const unsigned epoch = instrument->patchLoadEpoch();
        if (epoch != shownLoadEpoch) {
            shownLoadEpoch = epoch;
            requestFullRefresh();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reports of the controls

void ZalkBar::valueChanged(CControl* control) {
    // A box of the running handler is up: this report would interleave with it.
    if (isHandling()) {
        return;
    }
    {
        // The scope keeps isHandling() true for the whole dispatch, including any boxes it opens.
        // It lowers the depth again even if dispatch throws.
        const HandlerScope scope(handlerDepth);
        // The library's file choosers and notices go through the GUI seam while the handler runs.
        const ScopedSeamPresetDialogs dialogs(getFrame());
        if (widgetHost) {
            widgetHost->hideMenu(false);
        }
        if (control) {
            dispatch(control);
        }
    }
    // handlerFinished runs after the scope has closed, so isHandling() is already false when it is
    // called.
    if (handlerFinished) {
        handlerFinished();
    }
}

void ZalkBar::dispatch(CControl* control) {
    const float value = control->getValue();
    // Save, import and export act on the press; the preset steps, pages and window sizes act on
    // the release. A value of 1.0 passes only `pressed` and 0.0 passes only `released`, so each
    // click acts once.
    const bool pressed = value > 0.0f;  // the first report of a kick button's click
    const bool released = value < 0.5f; // the second
    switch (control->getTag()) {
    case kSaveTag:
        if (pressed) {
            handleSave();
        }
        return;
    case kImportTag:
        if (pressed && library) {
            library->importBank();
        }
        return;
    case kExportTag:
        handleExport(value);
        return;
    case kNextPresetTag:
    case kPreviousPresetTag:
        if (released && library) {
            if (control->getTag() == kNextPresetTag) {
                library->incrementPreset();
            } else {
                library->decrementPreset();
            }
            // The delete entries name the current preset: they follow it.
            requestFullRefresh();
        }
        return;
    case kBankNameTag:
    case kSubBankNameTag:
    case kPresetNameTag:
        handleRename(control->getTag());
        return;
    case kMidiChannelTag:
        // For example, a value of 3.0 selects channel 3 and 0.0 selects "All". A NaN, a negative
        // value or 17.0 is dropped.
        if (status && std::isfinite(value) && value >= 0.0f && value < kMidiChannelCount) {
            status->setMidiChannel(static_cast<long>(value));
        }
        return;
    case kCableMenuTag:
        handleCableMenu(value);
        return;
    case kCableTensionTag:
        if (instrument) {
            instrument->setParameter(EditorParams::kCableTensionParam, value);
        }
        return;
    case kCableFingerTag:
        if (cables) {
            cables->setFingerActive(value > 0.0f);
        }
        return;
    case EditorParams::kFxFilterParam:
    case EditorParams::kFxDelayParam:
    case EditorParams::kFxChorusParam:
        if (instrument) {
            // The switch's value is passed to the instrument unchanged, under the tag that serves
            // as its parameter id.
            instrument->setParameter(static_cast<int>(control->getTag()), value);
        }
        return;
    case kPage1Tag:
    case kPage2Tag:
    case kPage3Tag:
    case kPage4Tag:
        if (released && panel) {
            // The index is the tag minus kPage1Tag. For example, kPage3Tag (9122) gives index 2,
            // the keyboard page.
            static constexpr int kPages[4] = {
                EditorContentPanel::SEQUENCER_PAGE, EditorContentPanel::DESIGN_PAGE,
                EditorContentPanel::KEYBOARD_PAGE, EditorContentPanel::REDUCED_PAGE};
            panel->setPage(kPages[control->getTag() - kPage1Tag], true);
        }
        return;
    case kSizeUpTag:
        if (released && panel) {
            panel->sizeUp();
        }
        return;
    case kSizeDownTag:
        if (released && panel) {
            panel->sizeDown();
        }
        return;
    default:
        // Every tag not listed above reaches both the learn support and the preset menu decoding,
        // in that order.
        if (learnClient) {
            learnSupport.process(control, *learnClient);
        }
        handleMenuPick(control);
        return;
    }
}

void ZalkBar::handleCableMenu(float value) {
    // The range is checked before the cast: an index of 6 or more would run past cableFlags and
    // kSettings. For example, 2.0 gives i = 2, the yellow entry.
    if (!std::isfinite(value) || value < 0.0f || value >= 6.0f) {
        return;
    }
    const int i = static_cast<int>(value);
    // Each pick toggles the entry, and its icon is redrawn to match the new flag.
    cableFlags[i] = !cableFlags[i];
    if (CMenuItem* item = cableMenu->getEntry(i)) {
        item->setIcon(BitmapManager::getBitmap(L::cableIcon(i, cableFlags[i])));
    }
    // Entry i's setting, in the menu's order.
    static constexpr void (CableDisplayInterface::*kSettings[6])(bool) = {
        &CableDisplayInterface::setCableFilterAll,    &CableDisplayInterface::setCableFilterRed,
        &CableDisplayInterface::setCableFilterYellow, &CableDisplayInterface::setCableFilterGreen,
        &CableDisplayInterface::setCableFilterBlue,   &CableDisplayInterface::setCableFilterWhite};
    // Calls entry i's setter through the table of member pointers with the new flag. Without a
    // cable display, only the menu's own state changes.
    if (cables) {
        (cables->*kSettings[i])(cableFlags[i]);
    }
}

void ZalkBar::handleExport(float value) {
    if (!library || !std::isfinite(value)) {
        return;
    }
    // The cast truncates, so 1.0 exports the sub-bank and 2.0 the preset. Values that give
    // anything outside 0..2 do nothing.
    switch (static_cast<int>(value)) {
    case 0:
        library->exportBank();
        break;
    case 1:
        library->exportSubbank();
        break;
    case 2:
        library->exportPreset();
        break;
    default:
        break;
    }
}
