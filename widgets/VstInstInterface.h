#pragma once

// VstInstInterface: the instrument as the widgets and the editor see it. The kit's
// InstrumentInterface forwards to it, and the plug-in class CDuziraz implements it, so that the
// kit needs nothing of the plug-in. Operations in slot order.

class PluginSpecific;

class VstInstInterface {
public:
    virtual ~VstInstInterface() = default;

    /// Stores and applies a value (no automation report); the editor is told at the end.
    virtual void setParameter(int index, float value) = 0;
    /// 0..343 reported to the host as automation, then set; others set only.
    virtual void setParameterAutomated(int index, float value) = 0;
    /// The stored value of 0..798, 0.0 for every other index.
    virtual float getParameter(int index) = 0;
    virtual void setIntParameter(int index, int value) = 0;
    virtual int getIntParameter(int index) = 0;
    /// Plays (velocity not 0) or releases one note at once; the channel is not used.
    virtual void TraitEvenement(long note, long velocite, long canal) = 0;
    /// The stored value as display text, in a buffer of the instance that the next call reuses.
    virtual const char* ParamToValue(int index) = 0;
    /// The long display name, in the same buffer.
    virtual const char* ParamName(int index) = 0;
    virtual int WaitControlMidi(int index) = 0;
    virtual int StopWaitControlMidi() = 0;
    virtual int TestParametreMidi(int index) = 0;
    virtual int getEtatLed(int) { return 0; }
    /// Whether a patch is being loaded (state chunk or preset): its values arrive one by one, the
    /// init patch's first, so what the editor reads meanwhile is no patch of the user's.
    virtual bool PatchLoading() const { return false; }
    /// Moves at the start and at the end of every patch load: a reader that sees the same number
    /// before and after reading saw no load begin or end in between.
    virtual unsigned PatchLoadEpoch() const { return 0; }
    virtual bool beginEdit(int index) = 0;
    virtual bool endEdit(int index) = 0;
    virtual bool sizeWindow(int width, int height) = 0;
    virtual bool getVendorString(char* text) = 0;
    virtual bool getHostVendorString(char* text) = 0;
    virtual PluginSpecific* getPluginSpecific() = 0;
    /// No caller.
    virtual void autoPatchModWheel() {}
};
