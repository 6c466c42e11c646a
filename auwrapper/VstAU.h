// VstAU: the Audio Unit hosts see, an effect with one stereo input and one stereo output that
// loads a VST effect (VstInstrument) on its first initialisation and hands it the host's audio,
// MIDI, parameters and saved state. The product class supplies its names and codes through
// Vst2AUInterface.
//
// Threads: render on the host's audio thread, MIDI on the host's MIDI thread, everything else on
// the host's main thread. The effect is loaded once, by Initialize or by a render that comes
// first, never by both at the same time.
#pragma once

#include "auwrapper/VstInstrument.h"
#include "platform/au/MusicDeviceBase.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

class Vst2AUEditorCompHolder;

/// The unit object, for its own view factory (global scope, element 0; 8 bytes, read only).
inline constexpr AudioUnitPropertyID kVst2AUPropertyInstance = 64000;

class Vst2AUInterface {
public:
    virtual ~Vst2AUInterface() = default;
    /// The Cocoa view factory's class name; one reference goes to the caller.
    virtual mac::CFString* getViewFactoryClassName() = 0;
    virtual const char* getVstBundleName() = 0;
    virtual OSType getComponentSubType() = 0;
    virtual OSType getComponentManufacturer() = 0;
};

class VstAU : public au::MusicDeviceBase, public Vst2AUInterface {
public:
    explicit VstAU(AudioUnit instance);
    /// Closes the editor of every open view first (they stop idling and forget the unit), then
    /// the effect.
    ~VstAU() override;

    OSStatus Initialize() override;
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, bool& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue& outValue) override;
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 bufferOffsetInFrames) override;
    OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outCount) override;
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                              AudioUnitParameterInfo& outInfo) override;
    OSStatus Render(AudioUnitRenderActionFlags& ioFlags, const AudioTimeStamp& timeStamp,
                    UInt32 frames) override;
    OSStatus SaveState(mac::CFObject** outData) override;
    OSStatus RestoreState(mac::CFObject* data) override;
    OSStatus GetPresets(mac::CFArray** outData) const override;
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(AudioComponentDescription* outDescs) override;
    bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) override;
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    OSStatus PrepareInstrument(au::MusicDeviceInstrumentID) override { return noErr; }
    OSStatus ReleaseInstrument(au::MusicDeviceInstrumentID) override { return noErr; }
    OSStatus StartNote(au::MusicDeviceInstrumentID, au::MusicDeviceGroupID, au::NoteInstanceID*, UInt32,
                       const au::MusicDeviceNoteParams&) override {
        return noErr;
    }
    OSStatus StopNote(au::MusicDeviceGroupID, au::NoteInstanceID, UInt32) override { return noErr; }
    OSStatus HandleMidiEvent(std::uint8_t status, std::uint8_t channel, std::uint8_t data1,
                             std::uint8_t data2, UInt32 startFrame) override;

    /// Input element 0 and output element 0 both carry 2 channels.
    virtual bool isStereoInOut();
    /// The effect adds its output for `frames` frames to the (cleared) outputs.
    virtual void processAudio(float* input0, float* input1, float* output0, float* output1,
                              const AudioTimeStamp& timeStamp, UInt32 frames, bool& outputIsSilence);

    /// The effect's requests the host callback passes on: automation, time, window size, edit
    /// gestures.
    VstIntPtr handleHostCallback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    /// The instrument, null until loaded.
    VstInstrument* getInstrument() const { return instrument.load(std::memory_order_acquire); }
    /// The holder of the newest open view, which shows the effect's editor (main thread); null
    /// when none is open.
    Vst2AUEditorCompHolder* getEditorHolder() const {
        return editorHolders.empty() ? nullptr : editorHolders.back();
    }
    /// A view of this unit opens (its holder becomes the editor's) or closes (main thread).
    void addEditorHolder(Vst2AUEditorCompHolder* holder);
    void removeEditorHolder(Vst2AUEditorCompHolder* holder);

private:
    OSStatus initializeLocked();
    /// Gives the loaded effect every waiting state, then makes it the unit's (under loadLock).
    void publish(VstInstrument* loaded);

    VstTimeInfo timeInfo{};
    std::atomic<VstInstrument*> instrument{nullptr};
    /// The holders of the open views, oldest first; the last one shows the effect's editor.
    std::vector<Vst2AUEditorCompHolder*> editorHolders;
    std::mutex loadLock;    ///< held while the effect loads
    bool loadTried = false; ///< under loadLock
    std::mutex pendingLock; ///< held for moments, never while the effect is called
    /// A saved state the host restored before the effect was there, for the effect once it is
    /// made (under pendingLock).
    std::optional<std::vector<std::uint8_t>> pendingChunk;
};
