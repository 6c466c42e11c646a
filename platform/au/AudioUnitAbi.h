// The Audio Unit interface between a host and a component library, as our Linux layer defines
// it: the records both sides read and write, property ids, scopes, status codes, the component
// entry's selectors and how their arguments travel, and the services a host process offers
// every component it opens (what AudioToolbox, the Objective-C runtime and the main run loop
// give a Mac process). Both sides compile this header.
//
// There is no Component Manager on Linux: the host loads the component library, finds its entry
// and keeps one ComponentInstanceRecord per opened instance. Each call reaches the entry as a
// selector with its arguments in call order, one pointer-sized slot each (floats as their bits).
#pragma once

#include "platform/mac/AppKit.h"
#include "platform/mac/CoreFoundation.h"

#include <bit>
#include <cstdint>
#include <type_traits>

using OSStatus = std::int32_t;
using UInt32 = std::uint32_t;
using SInt16 = std::int16_t;
using Float32 = float;
using Float64 = double;

using AudioUnitPropertyID = UInt32;
using AudioUnitScope = UInt32;
using AudioUnitElement = UInt32;
using AudioUnitParameterID = UInt32;
using AudioUnitParameterValue = Float32;
using OSType = UInt32;

/// Four-character code, first character in the most significant byte.
constexpr OSType fourCharCode(const char (&code)[5]) {
    return (static_cast<OSType>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<OSType>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<OSType>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<OSType>(static_cast<unsigned char>(code[3]));
}

// Status codes.
inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
inline constexpr OSStatus kAudioUnitErr_InvalidPropertyValue = -10878;
inline constexpr OSStatus kAudioUnitErr_InvalidElement = -10877;
inline constexpr OSStatus kAudioUnitErr_FailedInitialization = -10875;
inline constexpr OSStatus kAudioUnitErr_TooManyFramesToProcess = -10874;
inline constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
inline constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
inline constexpr OSStatus kAudioUnitErr_InvalidScope = -10866;
inline constexpr OSStatus kAudioUnitErr_PropertyNotWritable = -10865;
inline constexpr OSStatus kAudioUnitErr_CannotDoInCurrentContext = -10863;
inline constexpr OSStatus kAudioUnitErr_InvalidParameter = -10851;
inline constexpr OSStatus kAudioUnitErr_Initialized = -10849;
/// The entry does not know the selector.
inline constexpr OSStatus badComponentSelector = -2147450879;

// Scopes.
inline constexpr AudioUnitScope kAudioUnitScope_Global = 0;
inline constexpr AudioUnitScope kAudioUnitScope_Input = 1;
inline constexpr AudioUnitScope kAudioUnitScope_Output = 2;

// Properties.
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ClassInfo = 0;     ///< mac::CFDictionary*
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterList = 3; ///< AudioUnitParameterID[]
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterInfo = 4; ///< AudioUnitParameterInfo
inline constexpr AudioUnitPropertyID kAudioUnitProperty_StreamFormat = 8;  ///< AudioStreamBasicDescription
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ElementCount = 11; ///< UInt32
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SupportedNumChannels = 13;  ///< AUChannelInfo[]
inline constexpr AudioUnitPropertyID kAudioUnitProperty_MaximumFramesPerSlice = 14; ///< UInt32
inline constexpr AudioUnitPropertyID kAudioUnitProperty_GetUIComponentList =
    18; ///< AudioComponentDescription[]
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SetRenderCallback = 23; ///< AURenderCallbackStruct
inline constexpr AudioUnitPropertyID kAudioUnitProperty_FactoryPresets = 24;    ///< mac::CFArray*
inline constexpr AudioUnitPropertyID kAudioUnitProperty_HostCallbacks = 27;     ///< HostCallbackInfo
inline constexpr AudioUnitPropertyID kAudioUnitProperty_CocoaUI = 31;           ///< AudioUnitCocoaViewInfo

/// Component types and the view's type.
inline constexpr OSType kAudioUnitType_MusicEffect = fourCharCode("aumf");
inline constexpr OSType kAudioUnitCarbonViewComponentType = fourCharCode("auvw");

/// Linear PCM, the one format of our layer.
inline constexpr UInt32 kAudioFormatLinearPCM = fourCharCode("lpcm");
inline constexpr UInt32 kAudioFormatFlagIsFloat = 1u << 0;
inline constexpr UInt32 kAudioFormatFlagIsPacked = 1u << 3;
inline constexpr UInt32 kAudioFormatFlagIsNonInterleaved = 1u << 5;

struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    UInt32 mFormatID;
    UInt32 mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};

/// The canonical format: 32-bit float, one buffer per channel.
inline AudioStreamBasicDescription canonicalStreamFormat(Float64 sampleRate, UInt32 channels) {
    return AudioStreamBasicDescription{sampleRate,
                                       kAudioFormatLinearPCM,
                                       kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked |
                                           kAudioFormatFlagIsNonInterleaved,
                                       4,
                                       1,
                                       4,
                                       channels,
                                       32,
                                       0};
}

struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

/// A list of buffers; our layer's lists have room for kMaxBuffers.
struct AudioBufferList {
    static constexpr UInt32 kMaxBuffers = 8;
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[kMaxBuffers];
};

struct AudioTimeStamp {
    Float64 mSampleTime;
    std::uint64_t mHostTime;
    Float64 mRateScalar;
    UInt32 mFlags;
    UInt32 mReserved;
};
inline constexpr UInt32 kAudioTimeStampSampleTimeValid = 1u << 0;

using AudioUnitRenderActionFlags = UInt32;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_OutputIsSilence = 1u << 4;

struct ComponentInstanceRecord;
/// An opened Audio Unit, as hosts and the toolbox name it.
using AudioUnit = ComponentInstanceRecord*;

/// Supplies a unit's input: fills ioData's buffers (frames samples each) for the bus.
using AURenderCallback = OSStatus (*)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                      UInt32 inNumberFrames, AudioBufferList* ioData);
struct AURenderCallbackStruct {
    AURenderCallback inputProc; ///< null disconnects the input
    void* inputProcRefCon;
};

struct AUChannelInfo {
    SInt16 inChannels;
    SInt16 outChannels;
};

using AudioUnitParameterUnit = UInt32;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Generic = 0;
inline constexpr UInt32 kAudioUnitParameterFlag_IsReadable = 1u << 30;
inline constexpr UInt32 kAudioUnitParameterFlag_IsWritable = 1u << 31;

struct AudioUnitParameterInfo {
    char name[52]; ///< terminated
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    UInt32 flags;
};

/// The host's musical time: the current beat and tempo (beats per minute).
using HostCallback_GetBeatAndTempo = OSStatus (*)(void* inHostUserData, Float64* outCurrentBeat,
                                                  Float64* outCurrentTempo);
struct HostCallbackInfo {
    void* hostUserData;
    HostCallback_GetBeatAndTempo beatAndTempoProc; ///< null when the host has none
};

struct AudioComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};

/// Where a unit's Cocoa view factory lives. Both references go to the host, which releases them.
struct AudioUnitCocoaViewInfo {
    mac::CFURL* mCocoaAUViewBundleLocation;
    mac::CFString* mCocoaAUViewClass[1];
};

// Parameter events of the toolbox.
struct AudioUnitParameter {
    AudioUnit mAudioUnit;
    AudioUnitParameterID mParameterID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};
using AudioUnitEventType = UInt32;
inline constexpr AudioUnitEventType kAudioUnitEvent_ParameterValueChange = 0;
inline constexpr AudioUnitEventType kAudioUnitEvent_BeginParameterChangeGesture = 1;
inline constexpr AudioUnitEventType kAudioUnitEvent_EndParameterChangeGesture = 2;
struct AudioUnitEvent {
    AudioUnitEventType mEventType;
    AudioUnitParameter mParameter;
};
/// Listener references: null for "no particular listener".
using AUParameterListenerRef = void*;
using AUEventListenerRef = void*;

/// What the host process offers every component it opens. Any function may be null.
struct AudioUnitHostServices {
    void* context; ///< handed back to every function
    /// AudioToolbox: sets the parameter on its unit and tells the parameter listeners.
    OSStatus (*parameterSet)(void* context, AUParameterListenerRef sendingListener, void* sendingObject,
                             const AudioUnitParameter* parameter, AudioUnitParameterValue value,
                             UInt32 bufferOffsetInFrames);
    /// AudioToolbox: tells the event listeners of `event`.
    OSStatus (*eventListenerNotify)(void* context, AUEventListenerRef sendingListener, void* sendingObject,
                                    const AudioUnitEvent* event);
    /// Objective-C runtime: lists a class of the calling library under its name (again: nothing).
    void (*registerClass)(void* context, const mac::ObjcClass* cls);
    /// Main run loop: calls perform(info) on the host's main thread at every turn until removed.
    void (*addRunLoopSource)(void* context, void (*perform)(void* info), void* info);
    void (*removeRunLoopSource)(void* context, void (*perform)(void* info), void* info);
};

// The component entry.
using ComponentResult = std::int32_t;

/// A call of the entry: its selector and its arguments in call order.
struct ComponentParameters {
    static constexpr int kMaxParams = 8;
    std::int16_t what;
    std::int16_t paramCount;
    std::intptr_t params[kMaxParams];
};

/// A component library's entry: (call, storage) -> result; storage is what the open call stored.
using ComponentRoutine = ComponentResult (*)(ComponentParameters* params, void* storage);

/// The host's record of one opened instance.
struct ComponentInstanceRecord {
    ComponentRoutine entry;
    void* storage;                         ///< set by the component's open call
    AudioComponentDescription description; ///< what the host opened
    const AudioUnitHostServices* services; ///< the host process's services, or null
};

inline void SetComponentInstanceStorage(ComponentInstanceRecord* instance, void* storage) {
    instance->storage = storage;
}

// Selectors. Open: (ComponentInstanceRecord*); close, version: (); the rest as named.
inline constexpr std::int16_t kComponentOpenSelect = -1;
inline constexpr std::int16_t kComponentCloseSelect = -2;
inline constexpr std::int16_t kComponentVersionSelect = -4;
inline constexpr std::int16_t kAudioUnitInitializeSelect = 1;
inline constexpr std::int16_t kAudioUnitUninitializeSelect = 2;
/// (id, scope, element, UInt32* outDataSize or null, bool* outWritable or null)
inline constexpr std::int16_t kAudioUnitGetPropertyInfoSelect = 3;
/// (id, scope, element, void* outData, UInt32* ioDataSize)
inline constexpr std::int16_t kAudioUnitGetPropertySelect = 4;
/// (id, scope, element, const void* inData, UInt32 inDataSize)
inline constexpr std::int16_t kAudioUnitSetPropertySelect = 5;
/// (id, scope, element, AudioUnitParameterValue* outValue)
inline constexpr std::int16_t kAudioUnitGetParameterSelect = 6;
/// (id, scope, element, value bits, UInt32 bufferOffsetInFrames)
inline constexpr std::int16_t kAudioUnitSetParameterSelect = 7;
/// (scope, element)
inline constexpr std::int16_t kAudioUnitResetSelect = 9;
/// (AudioUnitRenderActionFlags* ioFlags, const AudioTimeStamp*, UInt32 outputBus, UInt32 frames,
///  AudioBufferList* ioData)
inline constexpr std::int16_t kAudioUnitRenderSelect = 14;
/// (status, data1, data2, offsetSampleFrame)
inline constexpr std::int16_t kMusicDeviceMIDIEventSelect = 0x0101;
/// (instrument, group, note instance id out, offset, note parameters): answered without effect
inline constexpr std::int16_t kMusicDevicePrepareInstrumentSelect = 0x0103;
inline constexpr std::int16_t kMusicDeviceReleaseInstrumentSelect = 0x0104;
inline constexpr std::int16_t kMusicDeviceStartNoteSelect = 0x0105;
inline constexpr std::int16_t kMusicDeviceStopNoteSelect = 0x0106;

namespace au {

inline std::intptr_t slot(float value) {
    return static_cast<std::intptr_t>(std::bit_cast<std::uint32_t>(value));
}
inline std::intptr_t slot(const void* pointer) {
    return reinterpret_cast<std::intptr_t>(pointer);
}
template <typename T>
    requires std::is_integral_v<T>
std::intptr_t slot(T value) {
    return static_cast<std::intptr_t>(value);
}

inline float slotFloat(std::intptr_t s) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(s));
}
template <typename T> T* slotPointer(std::intptr_t s) {
    return reinterpret_cast<T*>(s);
}

/// Calls `instance`'s entry with `selector` and the arguments in order.
template <typename... Args>
ComponentResult callComponent(AudioUnit instance, std::int16_t selector, Args... args) {
    static_assert(sizeof...(Args) <= ComponentParameters::kMaxParams);
    ComponentParameters p{selector, static_cast<std::int16_t>(sizeof...(Args)), {slot(args)...}};
    return instance->entry(&p, instance->storage);
}

} // namespace au
