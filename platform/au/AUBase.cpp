/*
 * Provides the base of an Audio Unit component. The component entry point forwards each selector
 * to Dispatch, which unpacks the integer parameter slots into the property, parameter, render,
 * initialize and reset handlers. Every property get or set first goes through
 * DispatchGetPropertyInfo, which settles validity, size and writability, so later steps can rely
 * on the scope and element already being checked. Input and output elements own per-channel float
 * buffers sized to maxFramesPerSlice, and these are reallocated whenever the format or that size
 * changes. DoRender points the output element either at the host's buffers or at the unit's own
 * buffers. The virtual hooks here either do nothing or refuse.
 */
#include "platform/au/AUBase.h"

#include <cstdint>
#include <cstring>

namespace au {

namespace {

// Each channel of a stream format gets its own buffer in an AudioBufferList, so a format cannot
// have more channels than such a list has slots.
constexpr UInt32 kMaxChannels = AudioBufferList::kMaxBuffers;
// Upper bound for MaximumFramesPerSlice: 65536 frames, which is 256 KiB of floats per channel.
constexpr UInt32 kMaxSliceFrames = 1u << 16;

// Keys of the class-info dictionary.
constexpr const char* kVersionKey = "version";
constexpr const char* kTypeKey = "type";
constexpr const char* kSubtypeKey = "subtype";
constexpr const char* kManufacturerKey = "manufacturer";
constexpr const char* kDataKey = "data";
constexpr const char* kNameKey = "name";

// Accepts only non-interleaved 32-bit float linear PCM with 1..kMaxChannels channels and a rate
// above 0 and below 1e7; for example, stereo float at 48000 Hz passes, while interleaved or
// integer formats are refused.
bool isCanonical(const AudioStreamBasicDescription& f) {
    return f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & kAudioFormatFlagIsFloat) != 0 &&
           (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0 && f.mBitsPerChannel == 32 &&
           f.mChannelsPerFrame >= 1 && f.mChannelsPerFrame <= kMaxChannels && f.mSampleRate > 0.0 &&
           f.mSampleRate < 1.0e7;
}

// memcpy makes no assumption about the alignment of the host's buffer; callers have already
// checked that it holds the property's size.
template <typename T> OSStatus writeValue(void* out, const T& value) {
    std::memcpy(out, &value, sizeof(T));
    return noErr;
}

// A missing key, or a value that is not a number, compares as false.
bool numberIs(const mac::CFDictionary& d, const char* key, std::int64_t expected) {
    const auto* n = mac::cfCast<mac::CFNumber>(d.get(key), mac::CFKind::number);
    return n != nullptr && n->value == expected;
}

} // namespace

// Close runs PreDestructor and then deletes the object, so nothing may touch it afterwards; every
// other selector except Version goes to the virtual Dispatch.
ComponentResult ComponentBase::ComponentEntryDispatch(ComponentParameters* params, ComponentBase* object) {
    if (params == nullptr || object == nullptr) {
        return badComponentSelector;
    }
    switch (params->what) {
    case kComponentCloseSelect:
        object->PreDestructor();
        delete object;
        return noErr;
    case kComponentVersionSelect:
        return object->Version();
    default:
        return object->Dispatch(*params);
    }
}

// An element starts as stereo at 44100 Hz until a format is set.
AUIOElement::AUIOElement(UInt32 maxFrames) : format(canonicalStreamFormat(44100.0, 2)) {
    Allocate(maxFrames);
}

void AUIOElement::SetStreamFormat(const AudioStreamBasicDescription& newFormat, UInt32 maxFrames) {
    format = newFormat;
    Allocate(maxFrames);
}

// Each channel gets maxFrames zeroed floats, and the earlier vectors are freed; PrepareBuffer(0)
// then rebuilds the list so it points at the new storage.
void AUIOElement::Allocate(UInt32 maxFrames) {
    storage.assign(format.mChannelsPerFrame, std::vector<float>(maxFrames, 0.0f));
    PrepareBuffer(0);
}

// Each buffer is one channel of frames floats, so 512 frames give 2048 bytes; frames must not
// exceed the size passed to Allocate.
AudioBufferList& AUIOElement::PrepareBuffer(UInt32 frames) {
    list.mNumberBuffers = static_cast<UInt32>(storage.size());
    for (UInt32 c = 0; c < list.mNumberBuffers; ++c) {
        list.mBuffers[c] = AudioBuffer{1, static_cast<UInt32>(frames * sizeof(float)), storage[c].data()};
    }
    return list;
}

// The base constructor's Allocate call fills only the per-channel storage, so layoutStorage is
// sized here as well.
AUOutputElement::AUOutputElement(UInt32 maxFrames) : AUIOElement(maxFrames) {
    layoutStorage.assign(static_cast<std::size_t>(format.mChannelsPerFrame) * maxFrames, 0.0f);
}

void AUOutputElement::Allocate(UInt32 maxFrames) {
    AUIOElement::Allocate(maxFrames);
    layoutStorage.assign(static_cast<std::size_t>(format.mChannelsPerFrame) * maxFrames, 0.0f);
}

// The host's layout may group channels into fewer buffers, but its total channel count must fit
// the format, because layoutStorage holds channels times maxFrames floats. Buffers are laid out
// back to back; with two one-channel buffers and 256 frames, the second starts 256 floats in. The
// sum is 64-bit, so many buffers cannot overflow it.
bool AUOutputElement::UseOwnBuffers(const AudioBufferList& layout, UInt32 frames) {
    std::uint64_t channels = 0;
    for (UInt32 b = 0; b < layout.mNumberBuffers; ++b) {
        channels += layout.mBuffers[b].mNumberChannels;
    }
    if (channels > format.mChannelsPerFrame) {
        return false;
    }
    layoutList.mNumberBuffers = layout.mNumberBuffers;
    float* next = layoutStorage.data();
    for (UInt32 b = 0; b < layout.mNumberBuffers; ++b) {
        const UInt32 n = layout.mBuffers[b].mNumberChannels;
        layoutList.mBuffers[b] = AudioBuffer{n, static_cast<UInt32>(n * frames * sizeof(float)), next};
        next += static_cast<std::size_t>(n) * frames;
    }
    current = &layoutList;
    return true;
}

OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                                   UInt32 bus, UInt32 frames) {
    // An inactive input has no callback to pull from.
    if (!IsActive()) {
        return kAudioUnitErr_InvalidElement;
    }
    // The element's own buffers are offered to the callback for frames frames; the callback writes
    // into them or replaces their pointers.
    PrepareBuffer(frames);
    return connection.inputProc(connection.inputProcRefCon, &flags, &timeStamp, bus, frames, &list);
}

// Elements are sized with the value maxFramesPerSlice holds at construction.
AUBase::AUBase(AudioUnit instance, UInt32 numInputs, UInt32 numOutputs) : ComponentBase(instance) {
    for (UInt32 i = 0; i < numInputs; ++i) {
        inputs.push_back(std::make_unique<AUInputElement>(maxFramesPerSlice));
    }
    for (UInt32 i = 0; i < numOutputs; ++i) {
        outputs.push_back(std::make_unique<AUOutputElement>(maxFramesPerSlice));
    }
}

OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement) {
    return noErr;
}

OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement,
                                 UInt32& outDataSize, bool& outWritable) {
    // The UI component list is the only property the base answers, and only when a custom view is
    // declared.
    if (id == kAudioUnitProperty_GetUIComponentList && scope == kAudioUnitScope_Global &&
        GetNumCustomUIComponents() > 0) {
        outDataSize = static_cast<UInt32>(GetNumCustomUIComponents() * sizeof(AudioComponentDescription));
        outWritable = false;
        return noErr;
    }
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement, void* outData) {
    if (id == kAudioUnitProperty_GetUIComponentList && scope == kAudioUnitScope_Global &&
        GetNumCustomUIComponents() > 0) {
        GetUIComponentDescs(static_cast<AudioComponentDescription*>(outData));
        return noErr;
    }
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetParameterList(AudioUnitScope scope, AudioUnitParameterID*, UInt32& outCount) {
    outCount = 0;
    // Global, input and output scopes report no parameters; any other scope is refused.
    return scope <= kAudioUnitScope_Output ? noErr : kAudioUnitErr_InvalidScope;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
    return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::GetParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                              AudioUnitParameterValue&) {
    return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::SetParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement, AudioUnitParameterValue,
                              UInt32) {
    return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32) {
    return noErr;
}

// Builds a class-info dictionary with version 0, the component's type, subtype and manufacturer,
// empty data and a fixed name; the unit keeps no reference to it.
OSStatus AUBase::SaveState(mac::CFObject** outData) {
    if (outData == nullptr) {
        return kAudioUnitErr_InvalidPropertyValue;
    }
    const AudioComponentDescription& d = GetComponentInstance()->description;
    auto* dict = new mac::CFDictionary;
    dict->setOwned(kVersionKey, new mac::CFNumber(0));
    dict->setOwned(kTypeKey, new mac::CFNumber(d.componentType));
    dict->setOwned(kSubtypeKey, new mac::CFNumber(d.componentSubType));
    dict->setOwned(kManufacturerKey, new mac::CFNumber(d.componentManufacturer));
    dict->setOwned(kDataKey, new mac::CFData({}));
    dict->setOwned(kNameKey, new mac::CFString("Untitled"));
    *outData = dict;
    return noErr;
}

OSStatus AUBase::RestoreState(mac::CFObject* data) {
    const auto* dict = mac::cfCast<mac::CFDictionary>(data, mac::CFKind::dictionary);
    const AudioComponentDescription& d = GetComponentInstance()->description;
    // Accepts only a dictionary of version 0 whose type, subtype and manufacturer match this
    // component; beyond that check, nothing is restored.
    if (dict == nullptr || !numberIs(*dict, kVersionKey, 0) || !numberIs(*dict, kTypeKey, d.componentType) ||
        !numberIs(*dict, kSubtypeKey, d.componentSubType) ||
        !numberIs(*dict, kManufacturerKey, d.componentManufacturer)) {
        return kAudioUnitErr_InvalidPropertyValue;
    }
    return noErr;
}

OSStatus AUBase::GetPresets(mac::CFArray**) const {
    return kAudioUnitErr_InvalidProperty;
}

bool AUBase::StreamFormatWritable(AudioUnitScope, AudioUnitElement) {
    // The stream format can be changed only while the unit is uninitialized.
    return !IsInitialized();
}

UInt32 AUBase::SupportedNumChannels(const AUChannelInfo** outInfo) {
    if (outInfo != nullptr) {
        *outInfo = nullptr;
    }
    // An answer of 0 makes SupportedNumChannels an unsupported property in
    // DispatchGetPropertyInfo.
    return 0;
}

OSStatus AUBase::CallHostBeatAndTempo(Float64* outBeat, Float64* outTempo) const {
    // Fails until the host has set HostCallbacks with a beat-and-tempo function.
    if (hostCallbacks.beatAndTempoProc == nullptr) {
        return kAudioUnitErr_CannotDoInCurrentContext;
    }
    return hostCallbacks.beatAndTempoProc(hostCallbacks.hostUserData, outBeat, outTempo);
}

OSStatus AUBase::DoInitialize() {
    // Calling this again after a success does nothing; the flag is set only on success, so a
    // failed Initialize can be retried and DoCleanup will not call Cleanup for it.
    if (initialized) {
        return noErr;
    }
    const OSStatus result = Initialize();
    initialized = result == noErr;
    return result;
}

void AUBase::DoCleanup() {
    if (initialized) {
        Cleanup();
        initialized = false;
    }
}

AUIOElement* AUBase::GetIOElement(AudioUnitScope scope, AudioUnitElement element) const {
    if (scope == kAudioUnitScope_Input) {
        return GetInput(element);
    }
    if (scope == kAudioUnitScope_Output) {
        return GetOutput(element);
    }
    // Global and any other scope have no I/O element, which makes StreamFormat answer
    // InvalidElement there.
    return nullptr;
}

// Both the get and set paths call this first, so its result decides whether the property exists
// for this scope and element; the outputs are written only on noErr.
OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                         AudioUnitElement element, UInt32* outDataSize, bool* outWritable) {
    UInt32 size = 0;
    bool writable = false;
    OSStatus result = noErr;
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        result = scope == kAudioUnitScope_Global ? noErr : kAudioUnitErr_InvalidScope;
        // Class info travels as a pointer to a CFObject, not as the object itself.
        size = sizeof(mac::CFObject*);
        writable = true;
        break;
    case kAudioUnitProperty_StreamFormat:
        result = GetIOElement(scope, element) != nullptr ? noErr : kAudioUnitErr_InvalidElement;
        size = sizeof(AudioStreamBasicDescription);
        writable = result == noErr && StreamFormatWritable(scope, element);
        break;
    case kAudioUnitProperty_ElementCount:
        size = sizeof(UInt32);
        break;
    case kAudioUnitProperty_SupportedNumChannels: {
        const UInt32 n = SupportedNumChannels(nullptr);
        result = n > 0 ? noErr : kAudioUnitErr_InvalidProperty;
        size = static_cast<UInt32>(n * sizeof(AUChannelInfo));
        break;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        size = sizeof(UInt32);
        writable = true;
        break;
    case kAudioUnitProperty_ParameterList: {
        UInt32 n = 0;
        // With a null list, GetParameterList only reports the count.
        result = GetParameterList(scope, nullptr, n);
        size = static_cast<UInt32>(n * sizeof(AudioUnitParameterID));
        break;
    }
    case kAudioUnitProperty_ParameterInfo:
        size = sizeof(AudioUnitParameterInfo);
        break;
    case kAudioUnitProperty_SetRenderCallback:
        result = scope == kAudioUnitScope_Input && GetInput(element) != nullptr
                     ? noErr
                     : kAudioUnitErr_InvalidElement;
        size = sizeof(AURenderCallbackStruct);
        writable = true;
        break;
    case kAudioUnitProperty_HostCallbacks:
        result = scope == kAudioUnitScope_Global ? noErr : kAudioUnitErr_InvalidScope;
        size = sizeof(HostCallbackInfo);
        writable = true;
        break;
    case kAudioUnitProperty_FactoryPresets:
        // GetPresets(nullptr) acts as a probe: the base answers InvalidProperty, so the property
        // is absent unless a subclass provides presets.
        result = scope != kAudioUnitScope_Global ? kAudioUnitErr_InvalidScope : GetPresets(nullptr);
        size = sizeof(mac::CFArray*);
        break;
    default:
        result = GetPropertyInfo(id, scope, element, size, writable);
        break;
    }
    if (result == noErr) {
        if (outDataSize != nullptr) {
            *outDataSize = size;
        }
        if (outWritable != nullptr) {
            *outWritable = writable;
        }
    }
    return result;
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* outData, UInt32* ioDataSize) {
    UInt32 size = 0;
    bool writable = false;
    // Reusing the info step means the scope and element are valid from here on, so the element
    // lookups below cannot be null.
    if (const OSStatus info = DispatchGetPropertyInfo(id, scope, element, &size, &writable); info != noErr) {
        return info;
    }
    // A buffer smaller than the property is refused; on success, ioDataSize is set to the exact
    // size.
    if (outData == nullptr || ioDataSize == nullptr || *ioDataSize < size) {
        return kAudioUnitErr_InvalidPropertyValue;
    }
    *ioDataSize = size;
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        return SaveState(static_cast<mac::CFObject**>(outData));
    case kAudioUnitProperty_StreamFormat:
        return writeValue(outData, GetIOElement(scope, element)->GetStreamFormat());
    case kAudioUnitProperty_ElementCount:
        // Global scope, and any scope other than input or output, reports a single element.
        return writeValue(outData, scope == kAudioUnitScope_Input    ? static_cast<UInt32>(inputs.size())
                                   : scope == kAudioUnitScope_Output ? static_cast<UInt32>(outputs.size())
                                                                     : UInt32{1});
    case kAudioUnitProperty_SupportedNumChannels: {
        const AUChannelInfo* info = nullptr;
        const UInt32 n = SupportedNumChannels(&info);
        // n matches the count the info step used, so exactly the checked size is copied.
        std::memcpy(outData, info, n * sizeof(AUChannelInfo));
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        return writeValue(outData, maxFramesPerSlice);
    case kAudioUnitProperty_ParameterList: {
        UInt32 n = size / sizeof(AudioUnitParameterID);
        return GetParameterList(scope, static_cast<AudioUnitParameterID*>(outData), n);
    }
    case kAudioUnitProperty_ParameterInfo: {
        AudioUnitParameterInfo info{};
        // The element field carries the parameter ID for this property.
        const OSStatus result = GetParameterInfo(scope, element, info);
        if (result == noErr) {
            writeValue(outData, info);
        }
        return result;
    }
    case kAudioUnitProperty_SetRenderCallback:
        return writeValue(outData, GetInput(element)->GetInputCallback());
    case kAudioUnitProperty_HostCallbacks:
        return writeValue(outData, hostCallbacks);
    case kAudioUnitProperty_FactoryPresets:
        return GetPresets(static_cast<mac::CFArray**>(outData));
    default:
        return GetProperty(id, scope, element, outData);
    }
}

OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* inData, UInt32 inDataSize) {
    UInt32 size = 0;
    bool writable = false;
    if (const OSStatus info = DispatchGetPropertyInfo(id, scope, element, &size, &writable); info != noErr) {
        return info;
    }
    // Read-only properties, such as ElementCount, stop here.
    if (!writable) {
        return kAudioUnitErr_PropertyNotWritable;
    }
    if (inData == nullptr || inDataSize < size) {
        return kAudioUnitErr_InvalidPropertyValue;
    }
    switch (id) {
    case kAudioUnitProperty_ClassInfo: {
        mac::CFObject* state = nullptr;
        // The payload is the pointer itself; it is copied out without being dereferenced.
        std::memcpy(&state, inData, sizeof(state));
        return RestoreState(state);
    }
    case kAudioUnitProperty_StreamFormat: {
        AudioStreamBasicDescription format{};
        std::memcpy(&format, inData, sizeof(format));
        if (!isCanonical(format)) {
            return kAudioUnitErr_FormatNotSupported;
        }
        // The element's buffers are reallocated for the new channel count at the current maximum
        // slice size.
        GetIOElement(scope, element)->SetStreamFormat(format, maxFramesPerSlice);
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: {
        UInt32 frames = 0;
        std::memcpy(&frames, inData, sizeof(frames));
        // Zero or more than 65536 frames is refused; while initialized, only the current value is
        // accepted.
        if (frames == 0 || frames > kMaxSliceFrames) {
            return kAudioUnitErr_InvalidPropertyValue;
        }
        if (initialized && frames != maxFramesPerSlice) {
            return kAudioUnitErr_Initialized;
        }
        // Every element is reallocated so that no buffer is smaller than a slice DoRender may now
        // accept.
        maxFramesPerSlice = frames;
        for (auto& input : inputs) {
            input->Allocate(frames);
        }
        for (auto& output : outputs) {
            output->Allocate(frames);
        }
        return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback: {
        AURenderCallbackStruct callback{};
        std::memcpy(&callback, inData, sizeof(callback));
        // The info step already required input scope and an existing input, so GetInput is not
        // null here.
        GetInput(element)->SetInputCallback(callback);
        return noErr;
    }
    case kAudioUnitProperty_HostCallbacks:
        // The whole structure is replaced; CallHostBeatAndTempo reads from this copy.
        std::memcpy(&hostCallbacks, inData, sizeof(hostCallbacks));
        return noErr;
    default:
        return SetProperty(id, scope, element, inData, inDataSize);
    }
}

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags* ioFlags, const AudioTimeStamp* timeStamp, UInt32 bus,
                          UInt32 frames, AudioBufferList* ioData) {
    AUOutputElement* output = GetOutput(bus);
    if (output == nullptr) {
        return kAudioUnitErr_InvalidElement;
    }
    // The buffer count is bounded because buffer lists are copied into fixed-size arrays.
    if (ioFlags == nullptr || timeStamp == nullptr || ioData == nullptr ||
        ioData->mNumberBuffers > AudioBufferList::kMaxBuffers) {
        return kAudioUnitErr_InvalidPropertyValue;
    }
    // Own buffers hold only maxFramesPerSlice frames, so a larger slice is refused before anything
    // is rendered.
    if (frames > maxFramesPerSlice) {
        return kAudioUnitErr_TooManyFramesToProcess;
    }
    // A list without data pointers asks for the unit's own buffers, in the list's layout: the
    // unit renders into them as into the host's and the list then points at them.
    const bool ownBuffers = ioData->mNumberBuffers > 0 && ioData->mBuffers[0].mData == nullptr;
    if (!ownBuffers) {
        output->SetBufferList(*ioData);
    } else if (!output->UseOwnBuffers(*ioData, frames)) {
        return kAudioUnitErr_FormatNotSupported;
    }
    const OSStatus result = Render(*ioFlags, *timeStamp, frames);
    // The buffer descriptors are copied back even when Render fails, so the host's list always
    // points at the unit's storage.
    if (ownBuffers) {
        const AudioBufferList& own = output->GetBufferList();
        for (UInt32 b = 0; b < own.mNumberBuffers; ++b) {
            ioData->mBuffers[b] = own.mBuffers[b];
        }
    }
    return result;
}

ComponentResult AUBase::Dispatch(const ComponentParameters& p) {
    // Too few slots for a selector ends at badComponentSelector; the property slots are, in order,
    // the ID, scope, element, data and size.
    const auto need = [&p](int n) { return p.paramCount >= n; };
    const std::intptr_t* a = p.params;
    switch (p.what) {
    case kAudioUnitInitializeSelect:
        return DoInitialize();
    case kAudioUnitUninitializeSelect:
        DoCleanup();
        return noErr;
    case kAudioUnitGetPropertyInfoSelect:
        if (!need(5)) {
            break;
        }
        return DispatchGetPropertyInfo(static_cast<UInt32>(a[0]), static_cast<UInt32>(a[1]),
                                       static_cast<UInt32>(a[2]), slotPointer<UInt32>(a[3]),
                                       slotPointer<bool>(a[4]));
    case kAudioUnitGetPropertySelect:
        if (!need(5)) {
            break;
        }
        return DispatchGetProperty(static_cast<UInt32>(a[0]), static_cast<UInt32>(a[1]),
                                   static_cast<UInt32>(a[2]), slotPointer<void>(a[3]),
                                   slotPointer<UInt32>(a[4]));
    case kAudioUnitSetPropertySelect:
        if (!need(5)) {
            break;
        }
        return DispatchSetProperty(static_cast<UInt32>(a[0]), static_cast<UInt32>(a[1]),
                                   static_cast<UInt32>(a[2]), slotPointer<const void>(a[3]),
                                   static_cast<UInt32>(a[4]));
    case kAudioUnitGetParameterSelect: {
        // Slot 3 is the output value, which is dereferenced, so a null pointer is refused.
        if (!need(4) || a[3] == 0) {
            break;
        }
        return GetParameter(static_cast<UInt32>(a[0]), static_cast<UInt32>(a[1]), static_cast<UInt32>(a[2]),
                            *slotPointer<AudioUnitParameterValue>(a[3]));
    }
    case kAudioUnitSetParameterSelect:
        if (!need(5)) {
            break;
        }
        return SetParameter(static_cast<UInt32>(a[0]), static_cast<UInt32>(a[1]), static_cast<UInt32>(a[2]),
                            slotFloat(a[3]), static_cast<UInt32>(a[4]));
    case kAudioUnitResetSelect:
        if (!need(2)) {
            break;
        }
        return Reset(static_cast<UInt32>(a[0]), static_cast<UInt32>(a[1]));
    case kAudioUnitRenderSelect:
        if (!need(5)) {
            break;
        }
        return DoRender(slotPointer<AudioUnitRenderActionFlags>(a[0]),
                        slotPointer<const AudioTimeStamp>(a[1]), static_cast<UInt32>(a[2]),
                        static_cast<UInt32>(a[3]), slotPointer<AudioBufferList>(a[4]));
    default:
        break;
    }
    return badComponentSelector;
}

} // namespace au
