// The VST 2.x plug-in base: events, pins, identity texts, canDo, vendor requests, MIDI program
// names and the 2.x host services (time, edit gestures, window size, display update, host
// identity). Plug-ins derive from it.
#pragma once

#include "platform/vst2/AudioEffect.h"

#include <cstddef>

class AudioEffectX : public AudioEffect {
public:
    /// Asks the host's vendor string once (when there is a host) and keeps whether the host is
    /// this system's Audio Unit wrapper ("PelmoraAudioUnit"), see isHostAudioUnit.
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    ~AudioEffectX() override = default;

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // --- requests from the host ---
    /// The events of the coming block (MIDI and sysex). Answers 1 when they were taken.
    virtual VstInt32 processEvents(VstEvents* events);
    virtual bool canParameterBeAutomated(VstInt32 index);
    /// Sets a parameter from a text; `text` null asks whether the parameter can do it.
    virtual bool string2parameter(VstInt32 index, char* text);
    /// Writes the name of program `index` into `text` (vst2::kTextScratchBytes bytes); false
    /// when there is no such program.
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text);
    /// Copies the current program over program `destination` (obsolete request effCopyProgram).
    virtual bool copyProgram(VstInt32 destination);
    /// Fills an input pin's label, short label, flags and arrangement; false for no such pin.
    virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties);
    /// Fills an output pin's label, short label, flags and arrangement; false for no such pin.
    virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties);
    /// kPlugCategSynth for a synth, else kPlugCategUnknown.
    virtual VstPlugCategory getPlugCategory();
    virtual bool setBypass(bool onOff);
    /// Identity texts, each written into a buffer of vst2::kTextScratchBytes bytes.
    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual VstInt32 getVendorVersion();
    /// The vendor's own requests (effVendorSpecific): arguments as the host gave them.
    virtual VstIntPtr vendorSpecific(VstInt32 lArg, VstIntPtr lArg2, void* ptrArg, float floatArg);
    /// 1 the plug-in can do `text`, -1 it cannot, 0 it does not know.
    virtual VstInt32 canDo(char* text);
    /// Samples of sound after the input stopped; 0 default, 1 no tail.
    virtual VstInt32 getTailSize();
    virtual VstInt32 getVstVersion();
    /// MIDI program names of a channel (the record is the host's).
    virtual VstInt32 getMidiProgramName(VstInt32 channel, MidiProgramName* midiProgramName);
    virtual VstInt32 getCurrentMidiProgram(VstInt32 channel, MidiProgramName* currentProgram);
    virtual VstInt32 getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* category);
    virtual bool hasMidiProgramsChanged(VstInt32 channel);
    virtual bool getMidiKeyName(VstInt32 channel, MidiKeyName* keyName);
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual bool setProcessPrecision(VstInt32 precision);
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }
    virtual VstInt32 setTotalSampleToProcess(VstInt32 value) { return value; }

    // --- what the record declares ---
    /// Declares an instrument (effFlagsIsSynth).
    virtual void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    /// Declares that silence in gives silence out (effFlagsNoSoundInStop).
    virtual void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }

    // --- host services ---
    /// The host's time record with at least the fields `filter` (VstTimeInfoFlags) asks for,
    /// or null. The record is the host's and valid until the next call.
    virtual VstTimeInfo* getTimeInfo(VstInt32 filter);
    /// Brackets a user gesture on parameter `index`; the host's answer.
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);
    /// Asks the host to resize the editor window to width x height pixels; the host's answer.
    virtual bool sizeWindow(VstInt32 width, VstInt32 height);
    /// Asks the host to read programs and parameters again; the host's answer.
    virtual bool updateDisplay();
    /// Tells the host that inputs, outputs or the initial delay changed; the host's answer.
    virtual bool ioChanged();
    /// Asks the host to send MIDI events (obsolete request, still expected by older hosts).
    virtual void wantEvents(VstInt32 filter = 1);
    /// Copies the host's vendor string into `text` (at least vst2::kHostVendorBytes bytes);
    /// empty when the host gives none. Answers whether the host answered non-zero.
    virtual bool getHostVendorString(char* text);
    /// Copies the host's product string into `text` (at least vst2::kHostProductBytes bytes);
    /// empty when the host gives none. Answers whether the host answered non-zero.
    virtual bool getHostProductString(char* text);

    /// True when the host's vendor string at construction was "PelmoraAudioUnit", the vendor
    /// string of this system's Audio Unit wrapper.
    bool isHostAudioUnit() const { return hostIsAudioUnit; }

private:
    VstIntPtr answerPin(bool output, VstInt32 index, void* ptr);
    bool askHostString(VstInt32 opcode, char* text, std::size_t textBytes);

    bool hostIsAudioUnit = false;
};
