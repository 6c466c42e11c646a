// InstrumentInterface: the bridge that carries everything from the widgets to the instrument:
// parameter values, notes of the on-screen keyboard, the begin and end of an edit gesture, name
// and value texts, MIDI-learn requests and the window size. The base forwards each call to the
// instrument's VstInstInterface; the editor's bridge derives from it, maps the editor-only ids
// and implements the learn operations.
//
// GUI thread.
#pragma once

#include "midimap/ControlMap.h"
#include "platform/vstgui/KitTypes.h"

class AAssignableComponent;
class APanel;
class CableConnectionManager;
class GuiInterface;
class VstInstInterface;

class InstrumentInterface {
public:
    /// Host codes answered by getHost, from the start of the host's vendor string.
    enum HostCode {
        kHostOther = 0,
        kHostAudioUnitWrapper = 1, // "PelmoraAudioUnit"
        kHostProTools = 2,         // "ProTools"
        kHostImageLine = 3,        // "Image-Line"
        kHostFXpansion = 4,        // "FXpansion Audio"
        kHostDigitalPerformer = 5, // "DigitalPerformer"
        kHostLogic = 6,            // "Logic"
        kHostTonecellar = 7,       // "Pelmora Tonecellar"
    };
    /// Knob modes answered by getKnobMode.
    enum KnobMode { kCircularMode = 0, kLinearMode = 2 };
    /// Size of the buffer getHost lends the instrument for the vendor string.
    static constexpr int kVendorBufferSize = 136;

    /// `instrument` is the plug-in as the editor sees it.
    explicit InstrumentInterface(VstInstInterface* instrument);
    /// Frees nothing.
    virtual ~InstrumentInterface();

    InstrumentInterface(const InstrumentInterface&) = delete;
    InstrumentInterface& operator=(const InstrumentInterface&) = delete;

    virtual void setGuiInterface(GuiInterface* bridge);
    virtual GuiInterface* getGuiInterface();
    virtual void setConnectionManager(CableConnectionManager* manager);
    virtual CableConnectionManager* getConnectionManager();

    /// The instrument's setParameterAutomated: ids 0..343 reach the host as automation.
    virtual void setParameter(int id, float value);
    virtual void setIntParameter(int id, int value);
    virtual float getParameter(int id);
    virtual int getIntParameter(int id);
    /// One value for `id`: multiple is false, value the instrument's value.
    virtual void getMultiParameter(int id, float& value, bool& multiple);
    virtual int getEtatLed(int id);
    /// The instrument's patch load: whether one is in progress, and the number that moves at the
    /// start and at the end of each (values read between two equal numbers belong to one patch).
    virtual bool isLoadingPatch();
    virtual unsigned patchLoadEpoch();
    /// Plays a note of the on-screen keyboard (the instrument's TraitEvenement).
    virtual void sendNoteOn(int note, int velocity, int channel);
    /// Releases it: a note event with velocity 0.
    virtual void sendNoteOff(int note, int channel);
    /// The parameter's long name and its value as text, in a buffer of the instrument that the
    /// next call of either overwrites (copy what must outlive it). May be null.
    virtual const char* ParamName(int id);
    virtual const char* ParamToValue(int id);
    /// Asks the host to resize the editor window; the host's answer.
    virtual bool setFrameSize(int width, int height);
    /// Whether a MIDI control may drive the parameter.
    virtual bool isMidiControlable(int id);
    virtual void startMidiLearn(int id);
    virtual void stopMidiLearn(int id);

    // MIDI learn, on the instance's control map (the editor's bridge implements them).
    virtual void assignControl(Type type, int controlId, int parameterId) = 0;
    virtual void clearControl(int parameterId) = 0;
    virtual Type getControlType(int parameterId) = 0;
    virtual int getControlId(int parameterId) = 0;
    virtual void setControlMin(float value) = 0;
    virtual void setControlMax(float value) = 0;
    virtual float getControlMin(Type type, int controlId, int parameterId) = 0;
    virtual float getControlMax(Type type, int controlId, int parameterId) = 0;
    virtual bool isLearningControl() = 0;
    virtual void startLearningControl(int parameterId) = 0;
    virtual void stopLearningControl(int parameterId) = 0;
    /// Opens the learn window for the component's parameter, beside the component.
    virtual void openLearnWindow(AAssignableComponent* component, int parameterId) = 0;
    /// Opens it at `where` of `panel`.
    virtual void openLearnWindow(APanel* panel, CPoint where, int parameterId) = 0;
    virtual void closeLearnWindow() = 0;

    /// The host, from the start of its vendor string (HostCode).
    virtual int getHost();
    /// kLinearMode in the base.
    virtual int getKnobMode();
    /// False in the base.
    virtual bool isParameterAutomatable(int id);
    /// Begin and end of an edit gesture: the instrument's beginEdit / endEdit.
    virtual void beginParameterAutomated(int id);
    virtual void endParameterAutomated(int id);
    /// Whether knobs, sliders and buttons show their popup after a hover, and knobs and sliders
    /// while pressed; true in the base.
    virtual bool showPopupOnHover();
    virtual bool showPopupOnPress();

    VstInstInterface* getInstrument() const { return instrument; }

    /// The host code of a vendor string (getHost's table); null or empty answers kHostOther.
    static int hostCodeOf(const char* vendor);

protected:
    GuiInterface* gui = nullptr;
    VstInstInterface* instrument;
    CableConnectionManager* connections = nullptr;
};
