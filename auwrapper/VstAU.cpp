/*
 * Implements the Audio Unit side of the wrapper. The VST instrument is loaded once, under
 * loadLock, from Initialize or from the first Render, and is published through an atomic pointer
 * that every other call reads without locking. Saved states restored before the effect exists wait
 * in pendingChunk, and publish hands them to the effect before the pointer becomes visible.
 * Parameters map one to one onto the effect's indices, and the effect's own automation comes back
 * through handleHostCallback. Render adapts the host's buffer layouts to the two separate input
 * and output channels that the effect processes.
 */
#include "auwrapper/VstAU.h"

#include "auwrapper/EditorView.h"
#include "auwrapper/LiveObjects.h"
#include "platform/au/AudioToolbox.h"
#include "platform/mac/Bundle.h"
#include "platform/vst2/VstText.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr const char* kDataKey = "data";
constexpr OSStatus kWrongDataType = -1;
constexpr VstInt32 kVersion = 0x00020603;

// Room for a parameter name however long the effect writes it.
constexpr std::size_t kNameScratchBytes = 256;

// The parameter the effect is reporting as automation on this thread, while the report sets the
// unit's parameter: that value is the effect's already and does not go back into it.
thread_local const VstAU* reportingUnit = nullptr;
thread_local AudioUnitParameterID reportedParameter = 0;

} // namespace

VstAU::VstAU(AudioUnit instance) : au::MusicDeviceBase(instance, 1, 1, 0, 0) {
    // The host services are passed only when there is an instance, and a null instance joins with
    // none.
    liveobjects::joinAudioUnit(this, instance != nullptr ? instance->services : nullptr);
}

VstAU::~VstAU() {
    // Every open view stops idling and lets go of the effect while the effect still lives. The
    // oldest go first: only the newest shows the editor, and it closes it last.
    while (!editorHolders.empty()) {
        // The loop ends only when the vector is empty, so each call must erase the front holder.
        editorHolders.front()->filterBeingDeleted(); // leaves editorHolders
    }
    liveobjects::leaveAudioUnit(this);
    // After this swap getInstrument answers null, and the old instrument is deleted.
    delete instrument.exchange(nullptr);
}

void VstAU::addEditorHolder(Vst2AUEditorCompHolder* holder) {
    editorHolders.push_back(holder);
}

void VstAU::removeEditorHolder(Vst2AUEditorCompHolder* holder) {
    // Erase-remove drops every copy of the holder, and removing one that is not there does
    // nothing.
    editorHolders.erase(std::remove(editorHolders.begin(), editorHolders.end(), holder), editorHolders.end());
}

OSStatus VstAU::Initialize() {
    // Render takes the same lock with try_to_lock, so it skips loading while this runs.
    const std::lock_guard lock(loadLock);
    return initializeLocked();
}

OSStatus VstAU::initializeLocked() {
    // Only the stereo-in, stereo-out format is accepted, and it is checked before any load.
    if (!isStereoInOut()) {
        return kAudioUnitErr_FormatNotSupported;
    }
    const float sampleRate = static_cast<float>(GetOutput(0)->GetStreamFormat().mSampleRate);
    // A second Initialize reuses the loaded instrument and only passes it the current sample rate.
    // An instrument kept without an effect fails every later Initialize.
    if (VstInstrument* current = instrument.load(std::memory_order_acquire)) {
        if (current->getEffect() == nullptr) {
            return kAudioUnitErr_FailedInitialization;
        }
        current->dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
        return noErr;
    }
    // Set before loading so that a render never retries a load that has already run, whether or
    // not it succeeded. Initialize itself ignores the flag and tries again for as long as no
    // instrument is stored.
    loadTried = true;
    int error = 0;
    VstInstrument* loaded =
        vsthost::loadVstInstrument(getVstBundleName(), vsthost::audioMasterCallback, this, error);
    if (loaded == nullptr) {
        return kAudioUnitErr_FailedInitialization;
    }
    // The module opened but no effect was made. Keeping the instrument lets later calls see it and
    // fail without loading again.
    if (error != 0) {
        instrument.store(loaded, std::memory_order_release); // without effect, for good
        return kAudioUnitErr_FailedInitialization;
    }
    // The sample rate goes in before publish, so the effect has it before any restored state or
    // render reaches it.
    loaded->dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    publish(loaded);
    return noErr;
}

void VstAU::publish(VstInstrument* loaded) {
    // The song's states the host restored before the effect was there go to it first, oldest
    // first, and only then does the unit show it: a restore on another thread meanwhile waits as
    // the newest state, and one that finds the effect shown comes after every waiting state.
    std::unique_lock lock(pendingLock);
    while (pendingChunk) {
        std::vector<std::uint8_t> chunk = std::move(*pendingChunk);
        pendingChunk.reset();
        // A RestoreState that stores a chunk while the effect is still reading the previous one is
        // picked up by the next pass of the loop.
        lock.unlock();
        loaded->dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data(), 0.0f);
        lock.lock();
    }
    // The store is made with pendingLock held. RestoreState checks the pointer under the same
    // lock, so it either queues its chunk before this store or sees the effect and sends the chunk
    // directly.
    instrument.store(loaded, std::memory_order_release);
}

OSStatus VstAU::Reset(AudioUnitScope, AudioUnitElement) {
    return noErr;
}

OSStatus VstAU::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                UInt32& outDataSize, bool& outWritable) {
    // Three global properties are answered here. All other properties, and these three in other
    // scopes, go to the base class.
    if (scope == kAudioUnitScope_Global) {
        switch (id) {
        case kAudioUnitProperty_CocoaUI:
            outDataSize = sizeof(AudioUnitCocoaViewInfo);
            outWritable = true;
            return noErr;
        case kVst2AUPropertyInstance:
            outDataSize = sizeof(VstAU*);
            outWritable = false;
            return noErr;
        case kAudioUnitProperty_GetUIComponentList:
            outDataSize = sizeof(AudioComponentDescription);
            outWritable = false;
            return noErr;
        default:
            break;
        }
    }
    return au::MusicDeviceBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus VstAU::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                            void* outData) {
    if (scope == kAudioUnitScope_Global) {
        switch (id) {
        case kAudioUnitProperty_CocoaUI: {
            // The view factory lives in this unit's own bundle: the folder of this library.
            const juce::File self = juce::File::getSpecialLocation(juce::File::currentApplicationFile);
            AudioUnitCocoaViewInfo info{};
            info.mCocoaAUViewBundleLocation =
                new mac::CFURL(self.getParentDirectory().getFullPathName().toStdString());
            info.mCocoaAUViewClass[0] = getViewFactoryClassName();
            std::memcpy(outData, &info, sizeof(info));
            return noErr;
        }
        case kVst2AUPropertyInstance: {
            // The pointer itself is copied into outData, which must hold sizeof(VstAU*) bytes, as
            // GetPropertyInfo reports.
            VstAU* self = this;
            std::memcpy(outData, &self, sizeof(self));
            return noErr;
        }
        case kAudioUnitProperty_GetUIComponentList:
            GetUIComponentDescs(static_cast<AudioComponentDescription*>(outData));
            return noErr;
        default:
            break;
        }
    }
    return au::MusicDeviceBase::GetProperty(id, scope, element, outData);
}

OSStatus VstAU::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                             AudioUnitParameterValue& outValue) {
    VstInstrument* current = getInstrument();
    // Only global scope, element 0, with a loaded instrument is handled here; before loading, the
    // base class answers.
    if (scope == kAudioUnitScope_Global && element == 0 && current != nullptr) {
        // A negative parameter count from the effect counts as zero, which makes every id invalid.
        if (id >= static_cast<UInt32>(std::max(current->getNumParameters(), 0))) {
            return kAudioUnitErr_InvalidParameter;
        }
        outValue = current->getParameter(static_cast<VstInt32>(id));
        return noErr;
    }
    return au::MusicDeviceBase::GetParameter(id, scope, element, outValue);
}

OSStatus VstAU::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                             AudioUnitParameterValue value, UInt32 bufferOffsetInFrames) {
    VstInstrument* current = getInstrument();
    if (scope == kAudioUnitScope_Global && element == 0 && current != nullptr) {
        if (id >= static_cast<UInt32>(std::max(current->getNumParameters(), 0))) {
            return kAudioUnitErr_InvalidParameter;
        }
        // The value is skipped only when this thread is inside this unit's report of this same
        // parameter, as handleHostCallback marks it. Any other set, from the host or from a
        // different unit, reaches the effect.
        if (reportingUnit != this || reportedParameter != id) {
            current->setParameter(static_cast<VstInt32>(id), value);
        }
        return noErr;
    }
    return au::MusicDeviceBase::SetParameter(id, scope, element, value, bufferOffsetInFrames);
}

OSStatus VstAU::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outCount) {
    VstInstrument* current = getInstrument();
    if (scope == kAudioUnitScope_Global && current != nullptr) {
        // When outList is null, only the count is written. Otherwise at most outCount ids (0, 1, 2
        // and so on) are filled in, and outCount becomes the full count even when that is larger.
        const UInt32 count = static_cast<UInt32>(std::max(current->getNumParameters(), 0));
        if (outList != nullptr) {
            for (UInt32 i = 0; i < std::min(count, outCount); ++i) {
                outList[i] = i;
            }
        }
        outCount = count;
        return noErr;
    }
    return au::MusicDeviceBase::GetParameterList(scope, outList, outCount);
}

OSStatus VstAU::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                 AudioUnitParameterInfo& outInfo) {
    VstInstrument* current = getInstrument();
    if (scope == kAudioUnitScope_Global && current != nullptr) {
        if (id >= static_cast<UInt32>(std::max(current->getNumParameters(), 0))) {
            return kAudioUnitErr_InvalidParameter;
        }
        // The buffer is cleared first and its last byte is forced to zero, so the name is
        // terminated even when the effect writes nothing or fills the whole buffer.
        char name[kNameScratchBytes] = {};
        current->dispatch(effGetParamName, static_cast<VstInt32>(id), 0, name, 0.0f);
        name[kNameScratchBytes - 1] = '\0';
        outInfo = AudioUnitParameterInfo{};
        vst2::copyText(outInfo.name, name, sizeof(outInfo.name));
        outInfo.unit = kAudioUnitParameterUnit_Generic;
        outInfo.minValue = 0.0f;
        outInfo.maxValue = 1.0f;
        outInfo.defaultValue = 0.0f;
        outInfo.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
        return noErr;
    }
    return au::MusicDeviceBase::GetParameterInfo(scope, id, outInfo);
}

OSStatus VstAU::Render(AudioUnitRenderActionFlags& ioFlags, const AudioTimeStamp& timeStamp, UInt32 frames) {
    if (getInstrument() == nullptr) {
        // The first render loads the effect unless an initialisation does it now or tried it.
        const std::unique_lock lock(loadLock, std::try_to_lock);
        // try_to_lock keeps the audio thread from waiting on an Initialize in progress; that block
        // renders without the effect.
        if (lock.owns_lock() && !loadTried) {
            initializeLocked();
        }
    }
    // The flag ends as the host passed it in: it is set at the end only if it came in set. An
    // early error return leaves it set.
    const bool wasSilent = (ioFlags & kAudioUnitRenderAction_OutputIsSilence) != 0;
    ioFlags |= kAudioUnitRenderAction_OutputIsSilence;

    UInt32 inputCount = 0;
    AudioBufferList* input = nullptr;
    if (HasInput(0)) {
        AudioUnitRenderActionFlags pullFlags = 0;
        if (const OSStatus pulled = GetInput(0)->PullInput(pullFlags, timeStamp, 0, frames);
            pulled != noErr) {
            return pulled;
        }
        input = &GetInput(0)->GetBufferList();
        inputCount = input->mNumberBuffers;
    }
    AudioBufferList& output = GetOutput(0)->GetBufferList();
    // Up to two output buffers and two input buffers are accepted, and zero output buffers is
    // refused.
    if (output.mNumberBuffers == 0 || output.mNumberBuffers > 2 || inputCount > 2) {
        return kAudioUnitErr_FormatNotSupported;
    }
    // One channel per buffer, or a single buffer of both channels interleaved. A lone mono
    // buffer takes both channels.
    const bool interleaved = output.mNumberBuffers == 1 && output.mBuffers[0].mNumberChannels == 2;
    const UInt32 bytes = frames * static_cast<UInt32>(sizeof(float));
    for (UInt32 c = 0; c < output.mNumberBuffers; ++c) {
        const AudioBuffer& b = output.mBuffers[c];
        if (!interleaved && b.mNumberChannels > 1) {
            return kAudioUnitErr_FormatNotSupported;
        }
        // Each buffer must hold the whole slice: frames floats, or twice that when both channels
        // share one buffer. With 512 frames that is 2048 or 4096 bytes.
        if (b.mData == nullptr || b.mDataByteSize < (interleaved ? 2 * bytes : bytes)) {
            return kAudioUnitErr_InvalidPropertyValue;
        }
    }
    float* out0 = static_cast<float*>(output.mBuffers[0].mData);
    float* out1 = output.mNumberBuffers > 1 ? static_cast<float*>(output.mBuffers[1].mData) : out0;
    if (interleaved) {
        // The effect writes the two channels apart, into the output's own buffers.
        out0 = GetOutput(0)->GetChannelStorage(0);
        out1 = GetOutput(0)->GetChannelStorage(1);
        if (out0 == nullptr || out1 == nullptr) {
            return kAudioUnitErr_FormatNotSupported;
        }
    }
    // A channel without a buffer of its own reads silence: the input element's own buffer of
    // that channel (room for the slice size), cleared.
    float* in[2] = {nullptr, nullptr};
    for (UInt32 c = 0; c < 2; ++c) {
        // With no input element buffers (inputCount 0), both channels take the element-storage
        // branch.
        if (c < inputCount && input->mBuffers[c].mData != nullptr &&
            input->mBuffers[c].mDataByteSize >= bytes) {
            in[c] = static_cast<float*>(input->mBuffers[c].mData);
        } else if (au::AUInputElement* element = GetInput(0);
                   element != nullptr && element->GetChannelStorage(c)) {
            in[c] = element->GetChannelStorage(c);
            std::fill(in[c], in[c] + frames, 0.0f);
        } else {
            return kAudioUnitErr_FormatNotSupported;
        }
    }
    std::fill(out0, out0 + frames, 0.0f);
    std::fill(out1, out1 + frames, 0.0f);

    bool outputIsSilence = true;
    processAudio(in[0], in[1], out0, out1, timeStamp, frames, outputIsSilence);
    if (interleaved) {
        auto* both = static_cast<float*>(output.mBuffers[0].mData);
        // The two channels are woven back into the host's single buffer, left at even positions
        // and right at odd ones.
        for (UInt32 i = 0; i < frames; ++i) {
            both[2 * i] = out0[i];
            both[2 * i + 1] = out1[i];
        }
    }

    if (!wasSilent) {
        ioFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
    }
    return noErr;
}

void VstAU::processAudio(float* input0, float* input1, float* output0, float* output1, const AudioTimeStamp&,
                         UInt32 frames, bool&) {
    if (VstInstrument* current = getInstrument()) {
        current->process(input0, input1, output0, output1, static_cast<int>(frames));
    }
}

bool VstAU::isStereoInOut() {
    return GetInput(0) != nullptr && GetOutput(0) != nullptr &&
           GetInput(0)->GetStreamFormat().mChannelsPerFrame == 2 &&
           GetOutput(0)->GetStreamFormat().mChannelsPerFrame == 2;
}

OSStatus VstAU::SaveState(mac::CFObject** outData) {
    // The base class writes its part of the state first, and the chunk is added under the data key
    // of the same dictionary.
    if (const OSStatus base = au::MusicDeviceBase::SaveState(outData); base != noErr) {
        return base;
    }
    auto* dictionary = static_cast<mac::CFDictionary*>(*outData);
    VstInstrument* current = getInstrument();
    if (current == nullptr || current->getEffect() == nullptr) {
        // A state restored before the effect was there is still the song's: it is saved as it came.
        const std::lock_guard lock(pendingLock);
        if (pendingChunk) {
            dictionary->setOwned(kDataKey, new mac::CFData(*pendingChunk));
            return noErr;
        }
    }
    if (current == nullptr) {
        // The class info made above would be lost with the error: it goes again.
        mac::CFRelease(*outData);
        *outData = nullptr;
        return kAudioUnitErr_Uninitialized;
    }
    void* chunk = nullptr;
    // effGetChunk answers the length and points chunk at the effect's bytes, which are copied into
    // the CFData at once. A zero or negative length, or no pointer, saves the state without a data
    // entry.
    const std::int64_t length = current->dispatch(effGetChunk, 0, 0, &chunk, 0.0f);
    if (length > 0 && chunk != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(chunk);
        dictionary->setOwned(kDataKey, new mac::CFData(std::vector<std::uint8_t>(bytes, bytes + length)));
    }
    return noErr;
}

OSStatus VstAU::RestoreState(mac::CFObject* state) {
    // The state must be a dictionary. One without the data key, or with empty data, restores
    // nothing and succeeds, while a data entry of another type answers kWrongDataType.
    const auto* dictionary = mac::cfCast<mac::CFDictionary>(state, mac::CFKind::dictionary);
    if (dictionary == nullptr) {
        return kAudioUnitErr_InvalidPropertyValue;
    }
    mac::CFObject* value = dictionary->get(kDataKey);
    if (value == nullptr) {
        return noErr;
    }
    const auto* data = mac::cfCast<mac::CFData>(value, mac::CFKind::data);
    if (data == nullptr) {
        return kWrongDataType;
    }
    if (data->bytes.empty()) {
        return noErr;
    }
    VstInstrument* current = nullptr;
    {
        // Hosts restore a song's state before or after initialising the unit: before, the state
        // waits for the effect, which takes it before the unit shows it.
        const std::lock_guard lock(pendingLock);
        current = getInstrument();
        // A newer restore before the effect exists replaces any chunk still waiting, so only the
        // last of them reaches the effect.
        if (current == nullptr || current->getEffect() == nullptr) {
            pendingChunk = data->bytes;
            return noErr;
        }
    }
    std::vector<std::uint8_t> chunk = data->bytes; // the effect may write into what it is given
    current->dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data(), 0.0f);
    return noErr;
}

OSStatus VstAU::GetPresets(mac::CFArray** outData) const {
    // Presets are offered to only one host, recognised by its main bundle identifier; every other
    // host gets kAudioUnitErr_InvalidProperty.
    if (mac::mainBundleIdentifier() != "com.motu.DigitalPerformer") {
        return kAudioUnitErr_InvalidProperty;
    }
    if (getInstrument() == nullptr) {
        return kAudioUnitErr_Uninitialized;
    }
    if (outData != nullptr) {
        *outData = new mac::CFArray;
    }
    return noErr;
}

void VstAU::GetUIComponentDescs(AudioComponentDescription* outDescs) {
    // The single view description uses the unit's own subtype and manufacturer codes, matching the
    // one component that GetNumCustomUIComponents counts.
    outDescs[0] = AudioComponentDescription{kAudioUnitCarbonViewComponentType, getComponentSubType(),
                                            getComponentManufacturer(), 0, 0};
}

bool VstAU::StreamFormatWritable(AudioUnitScope, AudioUnitElement) {
    // Stream formats change only while the unit is uninitialised, so the stereo check in
    // Initialize sees the final format.
    return !IsInitialized();
}

UInt32 VstAU::SupportedNumChannels(const AUChannelInfo** outInfo) {
    // One channel configuration, two in and two out, which matches isStereoInOut.
    static constexpr AUChannelInfo kStereo[] = {{2, 2}};
    if (outInfo != nullptr) {
        *outInfo = kStereo;
    }
    return 1;
}

OSStatus VstAU::HandleMidiEvent(std::uint8_t status, std::uint8_t channel, std::uint8_t data1,
                                std::uint8_t data2, UInt32 startFrame) {
    if (VstInstrument* current = getInstrument()) {
        // Events that arrive before the instrument loads are dropped. startFrame becomes the
        // event's offset into the render block that sends it.
        current->queueMidiEvent(status, channel, data1, data2, static_cast<int>(startFrame));
    }
    return noErr;
}

VstIntPtr VstAU::handleHostCallback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void*, float opt) {
    // index serves as the parameter id for automation and edit gestures; for window size it is the
    // width.
    AudioUnitParameter parameter{GetComponentInstance(), static_cast<AudioUnitParameterID>(index),
                                 kAudioUnitScope_Global, 0};
    switch (opcode) {
    case audioMasterAutomate: {
        // The outer markers are saved and put back, so nested reports on the same thread, from
        // this unit or another, each restore the markers they found.
        const VstAU* outerUnit = std::exchange(reportingUnit, this);
        const AudioUnitParameterID outerParameter = std::exchange(reportedParameter, parameter.mParameterID);
        // AUParameterSet reaches this unit's SetParameter, which sees the markers and does not
        // send the value back; listeners are told of the change right after.
        AUParameterSet(nullptr, this, &parameter, opt, 0);
        reportingUnit = outerUnit;
        reportedParameter = outerParameter;
        const AudioUnitEvent event{kAudioUnitEvent_ParameterValueChange, parameter};
        AUEventListenerNotify(nullptr, this, &event);
        return 0;
    }
    case audioMasterGetTime: {
        Float64 beat = 0.0;
        Float64 tempo = 0.0;
        // A host without beat and tempo, or with a tempo of zero, gets 0, so the effect receives
        // no time record. On success the unit's own record gets the tempo and its validity flag,
        // and its address is returned.
        if (CallHostBeatAndTempo(&beat, &tempo) == noErr && tempo > 0.0) {
            timeInfo.tempo = tempo;
            timeInfo.flags |= kVstTempoValid;
            return reinterpret_cast<VstIntPtr>(&timeInfo);
        }
        return 0;
    }
    case audioMasterSizeWindow:
        if (Vst2AUEditorCompHolder* editorHolder = getEditorHolder()) {
            // index and value carry the width and height, and 1 is answered even with no view
            // open.
            editorHolder->resizeEditorView(static_cast<int>(index), static_cast<int>(value));
        }
        return 1;
    case audioMasterBeginEdit:
    case audioMasterEndEdit: {
        const AudioUnitEvent event{opcode == audioMasterBeginEdit
                                       ? kAudioUnitEvent_BeginParameterChangeGesture
                                       : kAudioUnitEvent_EndParameterChangeGesture,
                                   parameter};
        AUEventListenerNotify(nullptr, this, &event);
        return 0;
    }
    default:
        return 0;
    }
}
