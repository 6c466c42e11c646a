// The unit's editor view: the Cocoa view factory classes the unit names in its Cocoa UI property,
// the view they make, and the JUCE component inside it that holds the VST effect's editor and
// idles it with a timer. Everything here runs on the host's main thread, JUCE's message thread.
//
// On Linux the view is a JUCE window of its own (an X11 window the host puts into its window);
// the holder is a child window of it, and the effect's editor opens inside the holder.
#pragma once

#include "platform/au/AUCocoaUIView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VstAU;
class VstInstrument;
class AudioUnitUIViewClass_1_52_110_zfgfxau;

class EditorCompHolder : public juce::Component {
public:
    virtual void openEditor() = 0;
};

class Vst2AUEditorCompHolder : public EditorCompHolder, private juce::Timer {
public:
    /// Shows `instrument`'s effect (may be null) for `unit`, whose editorHolder it becomes.
    Vst2AUEditorCompHolder(VstInstrument* instrument, VstAU* unit);
    /// letGo.
    ~Vst2AUEditorCompHolder() override;

    /// effEditOpen in the holder's window, the effect's size, then idles every 18 to 22 ms.
    void openEditor() override;
    /// Takes the size the effect's editor answers (effEditGetRect).
    void updateEditorSize();
    /// Takes `width` x `height` (the effect's own size request); nothing without a viewWindow.
    void resizeEditorView(int width, int height);
    void broughtToFront() override;

    /// The unit goes: the view deletes the holder now, while the effect still lives (a holder
    /// in no view lets go).
    void filterBeingDeleted();
    /// Stops idling, closes the effect's editor when this holder shows it (the view opened before
    /// this one of the same unit then shows it again), and forgets unit and effect.
    void letGo();

    void setView(AudioUnitUIViewClass_1_52_110_zfgfxau* v) { view = v; }
    /// Whether the idle timer runs.
    bool isIdling() const { return isTimerRunning(); }

private:
    void timerCallback() override;

    VstInstrument* instrument;
    VstAU* unit;
    AudioUnitUIViewClass_1_52_110_zfgfxau* view = nullptr;
};

/// The factory base: answers no view.
class AudioUnitUICreationClass_1_52_110_zfgfxau : public au::AUCocoaUIBase {
public:
    unsigned interfaceVersion() override { return 0; }
    std::string description() const override { return "invalid description (internal error)"; }
    mac::NSView* uiViewForAudioUnit(AudioUnit, mac::NSSize) override { return nullptr; }
};

class Vst2AUUICreationClass_1_52_110_zfgfxau : public AudioUnitUICreationClass_1_52_110_zfgfxau {
public:
    /// A view of `unit`'s effect editor; null when the unit is none of ours or has no effect
    /// loaded yet, or when no display can show it.
    mac::NSView* uiViewForAudioUnit(AudioUnit unit, mac::NSSize size) override;
};

class ZalkFluxgridEfxUICreationClass : public Vst2AUUICreationClass_1_52_110_zfgfxau {
public:
    /// The product name.
    std::string description() const override;
};

class AudioUnitUIViewClass_1_52_110_zfgfxau : public mac::NSView {
public:
    /// Shows `holder` (owned) in the view and opens the effect's editor there.
    explicit AudioUnitUIViewClass_1_52_110_zfgfxau(std::unique_ptr<Vst2AUEditorCompHolder> holder);
    /// deleteEditor, then the view's window; the last view after the last unit stops JUCE.
    ~AudioUnitUIViewClass_1_52_110_zfgfxau() override;

    unsigned long nativeWindow() const override;
    void viewDidMoveToWindow() override;
    bool mouseDownCanMoveWindow() const override { return false; }
    /// The unit goes away: deleteEditor.
    void filterBeingDeleted() { deleteEditor(); }
    /// Deletes the holder (closing the effect's editor).
    void deleteEditor();
    /// The view takes `width` x `height`, keeping its origin.
    void setFrameSize(int width, int height);
    Vst2AUEditorCompHolder* getEditorComp() const { return mEditorComp.get(); }

private:
    juce::Component viewWindow; // the view's own window
    std::unique_ptr<Vst2AUEditorCompHolder> mEditorComp;
};

namespace standalone {

class ProductDescription {
public:
    virtual ~ProductDescription() = default;
    virtual juce::String getProductName() const = 0;
};

} // namespace standalone

class ZalkFluxgridProductDescription : public standalone::ProductDescription {
public:
    juce::String getProductName() const override { return "Fluxgrid"; }
    /// The process's one description, made on first use.
    static const standalone::ProductDescription& get();
};

/// The factory classes of this library, for the host process's class runtime.
extern const mac::ObjcClass kAudioUnitUICreationClass;
extern const mac::ObjcClass kVst2AUUICreationClass;
extern const mac::ObjcClass kZalkFluxgridEfxUICreationClass;
