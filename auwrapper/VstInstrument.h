// VstInstrument: the effect made by a loaded VST bundle, driven as a VST 2.4 host drives it:
// calls, audio (the accumulating process) and MIDI queued by the host's MIDI thread and sent
// before each block. Every call is skipped (or answers its empty value) when there is no effect.
//
// The MIDI ring has one producer (queueMidiEvent) and one consumer (sendQueuedMidiEvents, from
// process) and no lock: an entry is filled before the write index announces it, and the consumer
// alone moves the read index. It holds up to 255 pending events; one more is dropped (the newest).
#pragma once

#include "auwrapper/ModuleHandle.h"
#include "platform/vst2/VstAbi.h"

#include <array>
#include <atomic>
#include <cstdint>

class VstAU;

class VstInstrument {
public:
    static constexpr std::int32_t kRingCapacity = 256;

    explicit VstInstrument(ModuleHandle::Ptr module);
    /// closeEffect.
    ~VstInstrument();
    VstInstrument(const VstInstrument&) = delete;
    VstInstrument& operator=(const VstInstrument&) = delete;

    /// Makes the effect with the module's entry and points its user field at `unit`; whether an
    /// effect exists.
    bool createEffect(audioMasterCallback hostCallback, VstAU* unit);
    /// The effect's dispatcher; -1 without an effect.
    std::int64_t dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    VstInt32 getNumParameters() const;
    float getParameter(VstInt32 index) const;
    void setParameter(VstInt32 index, float value);

    /// Queues a MIDI message (status without channel, channel 0..15) for the frame `frameOffset`
    /// counted from the next block's start.
    void queueMidiEvent(int status, int channel, int data1, int data2, int frameOffset);
    /// Sends the queued events due in a block of `frames` frames (oldest first, one list each) and
    /// moves the others `frames` frames closer.
    void sendQueuedMidiEvents(int frames);
    /// The due events, then the effect's accumulating process. Without an effect the queued
    /// events are dropped.
    void process(float* input0, float* input1, float* output0, float* output1, int frames);

    /// Closes the effect's editor and the effect (effEditClose, effClose) and drops the module.
    void closeEffect();

    AEffect* getEffect() const { return effect; }

private:
    float* outputs[2] = {nullptr, nullptr};
    float* inputs[2] = {nullptr, nullptr};
    std::array<VstMidiEvent, kRingCapacity> ring{};
    const std::int32_t capacity = kRingCapacity;
    std::atomic<std::int32_t> readIndex{0};
    std::atomic<std::int32_t> writeIndex{0};
    AEffect* effect = nullptr;
    ModuleHandle::Ptr module;
    juce::CriticalSection lock;
};

namespace vsthost {

/// Answers the effect's requests: version 7, id 'PFSH', vendor "PelmoraAudioUnit", can-do
/// "sizeWindow"; automation, time, window size and edit gestures go to the unit in the
/// effect's user field (0 while it is not set).
VstIntPtr audioMasterCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt);

/// Finds `bundleName` in the VST folders (VstFolders.h), opens it (or shares the open handle)
/// and makes its effect for `unit`. Null with error 1 when the bundle is missing or does not
/// open; an instrument with error 2 when the entry made no effect; error 0 otherwise.
VstInstrument* loadVstInstrument(const char* bundleName, ::audioMasterCallback hostCallback, VstAU* unit,
                                 int& error);

} // namespace vsthost
