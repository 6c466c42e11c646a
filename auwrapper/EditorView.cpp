/*
 * Builds the unit's editor view. The host asks a factory class for a view; it looks up the VstAU
 * behind the AudioUnit, makes a holder component for its VstInstrument, and hands the holder to a
 * new view. The view makes its own window, puts the holder into it and opens the effect's editor
 * there. Each holder registers with its unit when it is made; the unit's current holder shows the
 * editor, and a holder that lets go passes the editor back to the previous one. Each holder idles
 * the effect from a timer, and a flag shared by the whole process keeps those idles from
 * overlapping.
 */
#include "auwrapper/EditorView.h"

#include "auwrapper/LiveObjects.h"
#include "auwrapper/VstAU.h"
#include "platform/au/AudioToolbox.h"
#include "platform/vstgui/GuiRuntime.h"

#include <utility>

namespace {

// openEditor starts the idle timer at 18 ms plus 0 to 4 ms, so it fires every 18 to 22 ms.
constexpr int kIdleIntervalMs = 18;
constexpr int kIdleSpreadMs = 5; // 0..4 ms more, so that several editors do not idle in step

// An idle never starts while another runs (one flag for every holder of the process).
bool idling = false;

// The factory function stored in each ObjcClass record below; each call returns a new heap object
// of T.
template <typename T> mac::NSObject* makeInstance() {
    return new T;
}

} // namespace

// A holder is registered only when it has a unit; the unit then names this holder from
// getEditorHolder.
Vst2AUEditorCompHolder::Vst2AUEditorCompHolder(VstInstrument* i, VstAU* u) : instrument(i), unit(u) {
    if (unit != nullptr) {
        unit->addEditorHolder(this);
    }
}

Vst2AUEditorCompHolder::~Vst2AUEditorCompHolder() {
    letGo();
}

void Vst2AUEditorCompHolder::letGo() {
    stopTimer();
    // Swapping both pointers out makes a second letGo do nothing, for example the destructor's
    // call after filterBeingDeleted already let go.
    VstInstrument* const effectOwner = std::exchange(instrument, nullptr);
    VstAU* const owner = std::exchange(unit, nullptr);
    // The effect has one editor, open in the newest view of its unit: an older view that closes
    // leaves it where it is.
    const bool showsEditor = effectOwner != nullptr && (owner == nullptr || owner->getEditorHolder() == this);
    if (showsEditor) {
        effectOwner->dispatch(effEditClose, 0, 0, nullptr, 0.0f);
    }
    if (owner != nullptr) {
        owner->removeEditorHolder(this);
        // The editor goes back to the view that showed it before this one.
        if (Vst2AUEditorCompHolder* previous = owner->getEditorHolder(); showsEditor && previous != nullptr) {
            previous->openEditor();
        }
    }
}

void Vst2AUEditorCompHolder::openEditor() {
    if (instrument != nullptr) {
        // The holder's own native window is passed as the parent for the effect's editor.
        instrument->dispatch(effEditOpen, 0, 0, getWindowHandle(), 0.0f);
    }
    updateEditorSize();
    // The timer starts even without an effect; timerCallback then returns at once.
    startTimer(kIdleIntervalMs + juce::Random::getSystemRandom().nextInt(kIdleSpreadMs));
}

void Vst2AUEditorCompHolder::updateEditorSize() {
    if (instrument == nullptr) {
        return;
    }
    ERect* rect = nullptr;
    // effEditGetRect writes a pointer to the effect's rectangle into rect. If no rectangle is
    // written, rect stays null and the size is left as it is.
    instrument->dispatch(effEditGetRect, 0, 0, &rect, 0.0f);
    if (rect != nullptr) {
        resizeEditorView(rect->right - rect->left, rect->bottom - rect->top);
    }
}

void Vst2AUEditorCompHolder::resizeEditorView(int width, int height) {
    // Resizing needs the holder on the desktop and a positive size; otherwise the call is ignored.
    if (getPeer() == nullptr || width <= 0 || height <= 0) {
        return;
    }
    setSize(width, height);
    if (view != nullptr) {
        // The view's window is resized along with the holder, so the holder fills the view.
        view->setFrameSize(width, height);
    }
    setBounds(0, 0, width, height);
    repaint();
}

void Vst2AUEditorCompHolder::broughtToFront() {
    if (instrument != nullptr) {
        instrument->dispatch(effEditTop, 0, 0, nullptr, 0.0f);
    }
}

void Vst2AUEditorCompHolder::filterBeingDeleted() {
    if (view != nullptr) {
        view->filterBeingDeleted(); // deletes this holder
    } else {
        letGo();
    }
}

void Vst2AUEditorCompHolder::timerCallback() {
    // The shared flag makes an idle that arrives while another holder's idle is still running
    // return at once.
    if (instrument == nullptr || idling) {
        return;
    }
    idling = true;
    try {
        instrument->dispatch(effEditIdle, 0, 0, nullptr, 0.0f);
    } catch (...) {
    }
    idling = false;
}

mac::NSView* Vst2AUUICreationClass_1_52_110_zfgfxau::uiViewForAudioUnit(AudioUnit unit, mac::NSSize) {
    VstAU* vstUnit = nullptr;
    UInt32 size = sizeof(vstUnit);
    // The property query writes the VstAU pointer into vstUnit. Failure, a null unit or an
    // unloaded effect all give no view.
    if (unit == nullptr ||
        AudioUnitGetProperty(unit, kVst2AUPropertyInstance, kAudioUnitScope_Global, 0, &vstUnit, &size) !=
            noErr ||
        vstUnit == nullptr || vstUnit->getInstrument() == nullptr) {
        return nullptr;
    }
    // JUCE's windows need a display (they end the process without one).
    if (!kit::GuiRuntime::isDisplayAvailable()) {
        return nullptr;
    }
    kit::GuiRuntime::prepareDisplay();
    auto holder = std::make_unique<Vst2AUEditorCompHolder>(vstUnit->getInstrument(), vstUnit);
    // The view takes ownership of the holder.
    return new AudioUnitUIViewClass_1_52_110_zfgfxau(std::move(holder));
}

std::string ZalkFluxgridEfxUICreationClass::description() const {
    return ZalkFluxgridProductDescription::get().getProductName().toStdString();
}

AudioUnitUIViewClass_1_52_110_zfgfxau::AudioUnitUIViewClass_1_52_110_zfgfxau(
    std::unique_ptr<Vst2AUEditorCompHolder> holder)
    : mEditorComp(std::move(holder)) {
    frameRect = mac::NSRect{0.0, 0.0, static_cast<double>(mEditorComp->getWidth()),
                            static_cast<double>(mEditorComp->getHeight())};
    // An X11 window has at least one pixel; the editor's size comes with openEditor.
    viewWindow.setSize(std::max(1, mEditorComp->getWidth()), std::max(1, mEditorComp->getHeight()));
    viewWindow.addToDesktop(0);
    viewWindow.setVisible(true);
    // The view joins the live objects before the holder goes on the desktop, so the GUI runtime is
    // started by then.
    liveobjects::joinEditorView(this);
    mEditorComp->setView(this);
    mEditorComp->addToDesktop(0, viewWindow.getWindowHandle());
    mEditorComp->setVisible(true);
    // openEditor comes last because resizeEditorView ignores every size until the holder has a
    // peer.
    mEditorComp->openEditor();
}

AudioUnitUIViewClass_1_52_110_zfgfxau::~AudioUnitUIViewClass_1_52_110_zfgfxau() {
    // The editor is closed first, then the window is removed, and only then may leaveEditorView
    // stop the GUI runtime.
    deleteEditor();
    viewWindow.removeFromDesktop();
    liveobjects::leaveEditorView(this);
}

unsigned long AudioUnitUIViewClass_1_52_110_zfgfxau::nativeWindow() const {
    return reinterpret_cast<unsigned long>(viewWindow.getWindowHandle());
}

void AudioUnitUIViewClass_1_52_110_zfgfxau::viewDidMoveToWindow() {
    // Focus is taken only when the view has a window and the holder is showing.
    if (window() != 0 && mEditorComp != nullptr && mEditorComp->isShowing()) {
        mEditorComp->setWantsKeyboardFocus(true);
        mEditorComp->grabKeyboardFocus();
    }
}

void AudioUnitUIViewClass_1_52_110_zfgfxau::deleteEditor() {
    mEditorComp.reset(); // the holder's destructor makes the unit forget it
}

void AudioUnitUIViewClass_1_52_110_zfgfxau::setFrameSize(int width, int height) {
    frameRect.width = width;
    frameRect.height = height;
    viewWindow.setSize(width, height);
}

const standalone::ProductDescription& ZalkFluxgridProductDescription::get() {
    static const ZalkFluxgridProductDescription description;
    return description;
}

// Each record holds a class name, its parent record, a protocol and a constructor. Only the base
// record declares the Cocoa UI protocol; the other two inherit through the chain.
const mac::ObjcClass kAudioUnitUICreationClass{"AudioUnitUICreationClass_1_52_110_zfgfxau", nullptr,
                                               mac::kProtocolAUCocoaUIBase,
                                               makeInstance<AudioUnitUICreationClass_1_52_110_zfgfxau>};
const mac::ObjcClass kVst2AUUICreationClass{"Vst2AUUICreationClass_1_52_110_zfgfxau",
                                            &kAudioUnitUICreationClass, 0,
                                            makeInstance<Vst2AUUICreationClass_1_52_110_zfgfxau>};
const mac::ObjcClass kZalkFluxgridEfxUICreationClass{"ZalkFluxgridEfxUICreationClass",
                                                     &kVst2AUUICreationClass, 0,
                                                     makeInstance<ZalkFluxgridEfxUICreationClass>};
