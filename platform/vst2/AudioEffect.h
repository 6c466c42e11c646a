// The base of a VST 2.4 plug-in: it owns the effect record (AEffect) that the host sees, routes
// the host's dispatcher requests and audio calls to virtual operations, and wraps the host
// callback's services. AudioEffectX adds the VST 2.x requests and services; a plug-in derives
// from AudioEffectX and overrides what it supports.
//
// Threads: the host calls the dispatcher from its main thread (and some hosts from others), the
// processing and parameter functions from its audio thread. The base keeps no lock; it only
// forwards.
#pragma once

#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/VstAbi.h"

class AudioEffect {
public:
    /// `audioMaster` may be null (then no host service is asked). The record declares
    /// numPrograms programs and numParams parameters, 1 input and 2 outputs until the setters
    /// change them.
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    /// Deletes the editor.
    virtual ~AudioEffect();

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    /// The record to hand to the host. Its `object` field points back to this instance.
    AEffect* getAeffect() { return &cEffect; }

    /// Makes `editor` the plug-in's editor (owned: deleted with the effect, or when replaced)
    /// and sets or clears effFlagsHasEditor.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() { return editor; }

    /// Answers a host request; plug-ins that override it call the base for what they do not
    /// handle. effClose is handled by the record's dispatcher function, which calls close()
    /// and then deletes the effect.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    // --- parameters (normalised 0..1) ---
    /// Stores a parameter value (host automation, or the plug-in's own changes).
    virtual void setParameter(VstInt32 index, float value);
    /// Answers a parameter value.
    virtual float getParameter(VstInt32 index);
    /// setParameter, then reports the change to the host as automation (audioMasterAutomate).
    virtual void setParameterAutomated(VstInt32 index, float value);

    // --- programs ---
    /// Makes a program current (the dispatcher passes only 0..numPrograms-1).
    virtual void setProgram(VstInt32 program);
    virtual VstInt32 getProgram();
    /// `name`: a terminated text of at most vst2::kTextScratchBytes - 1 characters.
    virtual void setProgramName(char* name);
    /// Writes the current program's name into `name` (vst2::kTextScratchBytes bytes).
    virtual void getProgramName(char* name);

    // --- parameter texts; `text` holds vst2::kTextScratchBytes bytes ---
    /// Unit of the parameter's display ("dB", "%").
    virtual void getParameterLabel(VstInt32 index, char* label);
    /// The parameter's value as text.
    virtual void getParameterDisplay(VstInt32 index, char* text);
    /// The parameter's name.
    virtual void getParameterName(VstInt32 index, char* text);

    // --- state ---
    /// Sets *data to the plug-in's state (bank when isPreset is false, current program when true)
    /// and answers its size in bytes; the data stays owned by the plug-in until the next call.
    virtual VstInt32 getChunk(void** data, bool isPreset = false);
    /// Loads a state that getChunk produced; answers 0 (the host does not look at it).
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false);

    // --- processing ---
    /// After the host created the effect.
    virtual void open() {}
    /// Before the host deletes the effect.
    virtual void close() {}
    /// Processing stops (effMainsChanged 0).
    virtual void suspend() {}
    /// Processing (re)starts (effMainsChanged 1).
    virtual void resume() {}
    /// Sample rate in Hz; the base stores it.
    virtual void setSampleRate(float newSampleRate);
    /// Largest number of frames per processing call; the base stores it.
    virtual void setBlockSize(VstInt32 newBlockSize);
    /// Accumulating processing: adds sampleFrames frames of output into `outputs`.
    virtual void process(float** inputs, float** outputs, VstInt32 sampleFrames);
    /// Replacing processing: writes sampleFrames frames into `outputs`.
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    /// Replacing processing in double precision.
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames);
    /// Output level for a host VU meter, 0..1 (obsolete request effGetVu).
    virtual float getVu() { return 0.0f; }

    // --- what the record declares ---
    virtual void setUniqueID(VstInt32 iD) { cEffect.uniqueID = iD; }
    virtual void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    virtual void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    virtual void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    virtual void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    virtual void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    virtual void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    /// Obsolete declarations that older hosts still read.
    virtual void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
    virtual void hasClip(bool state = true) { setFlag(effFlagsHasClip, state); }
    virtual void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }

    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }

    // --- host services ---
    /// The host's VST version; 1 when there is no host or it answers 0.
    virtual VstInt32 getMasterVersion();
    /// The unique id of the plug-in a shell host is creating.
    virtual VstInt32 getCurrentUniqueId();
    /// Gives the host a chance to run its idle work.
    virtual void masterIdle();

protected:
    void setFlag(VstInt32 flag, bool state);
    /// Calls the host callback; 0 without one.
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);

    audioMasterCallback audioMaster = nullptr; ///< the host's callback, may be null
    AEffEditor* editor = nullptr;              ///< owned
    float sampleRate = 44100.0f;               ///< Hz
    VstInt32 blockSize = 1024;                 ///< frames
    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    VstInt32 curProgram = 0;
    AEffect cEffect;

private:
    static VstIntPtr dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                         void* ptr, float opt);
    static float getParameterClass(AEffect* e, VstInt32 index);
    static void setParameterClass(AEffect* e, VstInt32 index, float value);
    static void processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    static void processClassReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    static void processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs,
                                            VstInt32 sampleFrames);
};

/// Made by each plug-in: creates its effect for the host's callback, or answers null. The
/// exported entry VSTPluginMain (platform/vst2/VstPluginMain.cpp) calls it after it checked that
/// the host answers audioMasterVersion.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);

/// Process-wide out-of-memory flag: a plug-in sets it when an instance could not make what it
/// needs; it is never cleared.
extern bool oome;
