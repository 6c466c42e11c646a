// Our Audio Unit base classes: ComponentBase (one opened component instance and its entry
// dispatch), the input and output elements with their stream formats and buffers, and AUBase,
// which answers the standard properties and hands the rest to virtual operations a unit
// overrides.
//
// Threads: render (and the input pull) on the host's audio thread; properties, parameters and
// initialisation on the thread the host uses for them. Formats, connections and the slice size
// are set by the host while it does not render, as Audio Unit hosts do.
#pragma once

#include "platform/au/AudioUnitAbi.h"

#include <memory>
#include <vector>

namespace au {

/// One opened component instance. The entry makes the object for the open call (and calls its
/// PostConstructor); close deletes it.
class ComponentBase {
public:
    explicit ComponentBase(AudioUnit instance) : instance(instance) {}
    virtual ~ComponentBase() = default;
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    /// Called once after construction, before any other call.
    virtual void PostConstructor() {}
    /// Called once before destruction.
    virtual void PreDestructor() {}
    /// The component's version.
    virtual OSStatus Version() { return 0; }

    AudioUnit GetComponentInstance() const { return instance; }

    /// Every call of the entry but open: close deletes `object`, version answers Version(), the
    /// rest goes to Dispatch. A null object answers badComponentSelector.
    static ComponentResult ComponentEntryDispatch(ComponentParameters* params, ComponentBase* object);

protected:
    /// The calls of the component's own interface.
    virtual ComponentResult Dispatch(const ComponentParameters& params) = 0;

private:
    AudioUnit instance;
};

/// An input or output bus: its stream format and buffers of its own, one per channel.
class AUIOElement {
public:
    explicit AUIOElement(UInt32 maxFrames);
    virtual ~AUIOElement() = default;

    const AudioStreamBasicDescription& GetStreamFormat() const { return format; }
    void SetStreamFormat(const AudioStreamBasicDescription& newFormat, UInt32 maxFrames);
    /// Buffers for at most `maxFrames` frames (main thread).
    virtual void Allocate(UInt32 maxFrames);
    /// The own buffers, sized for `frames` frames, as a buffer list.
    AudioBufferList& PrepareBuffer(UInt32 frames);
    /// The own buffer of `channel` (room for the slice size), null when there is none.
    float* GetChannelStorage(UInt32 channel) {
        return channel < storage.size() ? storage[channel].data() : nullptr;
    }

protected:
    AudioStreamBasicDescription format;
    std::vector<std::vector<float>> storage;
    AudioBufferList list{};
};

class AUInputElement : public AUIOElement {
public:
    using AUIOElement::AUIOElement;
    void SetInputCallback(const AURenderCallbackStruct& callback) { connection = callback; }
    const AURenderCallbackStruct& GetInputCallback() const { return connection; }
    /// True while a render callback supplies the input.
    bool IsActive() const { return connection.inputProc != nullptr; }
    /// Asks the connection for `frames` frames into the own buffers (or buffers it points them
    /// at). Answers the connection's status; kAudioUnitErr_InvalidElement without one.
    OSStatus PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 bus,
                       UInt32 frames);
    /// What the last pull delivered.
    AudioBufferList& GetBufferList() { return list; }

private:
    AURenderCallbackStruct connection{};
};

class AUOutputElement : public AUIOElement {
public:
    explicit AUOutputElement(UInt32 maxFrames);
    void Allocate(UInt32 maxFrames) override;
    /// The buffers of the current render: the host's or the own ones.
    AudioBufferList& GetBufferList() { return *current; }
    void SetBufferList(AudioBufferList& hostList) { current = &hostList; }
    /// Own buffers for `frames` frames laid out as the host's list asks: as many buffers, each of
    /// the channels the host's buffer of that place has, interleaved within it. They lie apart
    /// from the per-channel buffers, which stay free for the unit's own use. False, the current
    /// list unchanged, when the layout has more channels than the stream format.
    bool UseOwnBuffers(const AudioBufferList& layout, UInt32 frames);

private:
    AudioBufferList* current = &list;
    std::vector<float> layoutStorage; ///< room for the slice size in every channel
    AudioBufferList layoutList{};
};

class AUBase : public ComponentBase {
public:
    /// The default slice size, until the host sets kAudioUnitProperty_MaximumFramesPerSlice.
    static constexpr UInt32 kDefaultMaxFramesPerSlice = 1156;

    AUBase(AudioUnit instance, UInt32 numInputs, UInt32 numOutputs);

    // The unit's own operations. Each answers noErr or a status code.
    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element);
    /// Properties the base does not answer itself.
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, bool& outWritable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);
    /// The parameter ids of a scope; with a null list only their count. The base has none.
    virtual OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outCount);
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                      AudioUnitParameterInfo& outInfo);
    virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue& outValue);
    virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
    /// Renders `frames` frames into output element 0's buffer list.
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioFlags, const AudioTimeStamp& timeStamp,
                            UInt32 frames);
    /// The class-info dictionary: version, type, subtype, manufacturer, name and the base's own
    /// parameter data (empty: the base keeps no parameters). One reference goes to the caller.
    virtual OSStatus SaveState(mac::CFObject** outData);
    /// Takes a class-info dictionary of this component.
    virtual OSStatus RestoreState(mac::CFObject* data);
    /// The factory presets; kAudioUnitErr_InvalidProperty when the unit has none.
    virtual OSStatus GetPresets(mac::CFArray** outData) const;
    virtual int GetNumCustomUIComponents() { return 0; }
    virtual void GetUIComponentDescs(AudioComponentDescription* outDescs) { (void)outDescs; }
    /// Whether the host may set a stream format now: only while not initialised.
    virtual bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element);
    /// The channel configurations the unit supports (in, out); 0 for any.
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);

    bool IsInitialized() const { return initialized; }
    UInt32 GetMaxFramesPerSlice() const { return maxFramesPerSlice; }
    /// Element `i` of a bus scope, null when it does not exist.
    AUInputElement* GetInput(UInt32 i) const { return i < inputs.size() ? inputs[i].get() : nullptr; }
    AUOutputElement* GetOutput(UInt32 i) const { return i < outputs.size() ? outputs[i].get() : nullptr; }
    bool HasInput(UInt32 i) const { return GetInput(i) != nullptr && GetInput(i)->IsActive(); }
    /// The host's current beat and tempo; an error when the host gave no callback.
    OSStatus CallHostBeatAndTempo(Float64* outBeat, Float64* outTempo) const;

protected:
    ComponentResult Dispatch(const ComponentParameters& params) override;

private:
    OSStatus DoInitialize();
    void DoCleanup();
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32* outDataSize, bool* outWritable);
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData, UInt32* ioDataSize);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);
    OSStatus DoRender(AudioUnitRenderActionFlags* ioFlags, const AudioTimeStamp* timeStamp, UInt32 bus,
                      UInt32 frames, AudioBufferList* ioData);
    AUIOElement* GetIOElement(AudioUnitScope scope, AudioUnitElement element) const;

    std::vector<std::unique_ptr<AUInputElement>> inputs;
    std::vector<std::unique_ptr<AUOutputElement>> outputs;
    UInt32 maxFramesPerSlice = kDefaultMaxFramesPerSlice;
    HostCallbackInfo hostCallbacks{};
    bool initialized = false;
};

} // namespace au
