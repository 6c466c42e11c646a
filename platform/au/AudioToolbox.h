// AudioToolbox's calls as units and hosts make them: the Audio Unit calls (each goes through the
// unit's component entry) and the parameter and event notifications, which the host process's
// services carry out (AudioUnitHostServices). Without those services a parameter is still set on
// its unit and nobody is told.
#pragma once

#include "platform/au/AudioUnitAbi.h"

// Each wrapper hands its arguments to callComponent, which puts them in call order into one
// pointer-sized slot each and calls the unit's entry with the storage its open call stored. The
// wrapper answers whatever status the entry gives.
inline OSStatus AudioUnitInitialize(AudioUnit unit) {
    return au::callComponent(unit, kAudioUnitInitializeSelect);
}
inline OSStatus AudioUnitUninitialize(AudioUnit unit) {
    return au::callComponent(unit, kAudioUnitUninitializeSelect);
}
inline OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                         AudioUnitElement element, UInt32* outDataSize, bool* outWritable) {
    // Either out pointer may be null, as the selector allows, for a caller that wants only the
    // size or only the writability.
    return au::callComponent(unit, kAudioUnitGetPropertyInfoSelect, id, scope, element, outDataSize,
                             outWritable);
}
inline OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                     AudioUnitElement element, void* outData, UInt32* ioDataSize) {
    // On entry ioDataSize holds the room at outData.
    return au::callComponent(unit, kAudioUnitGetPropertySelect, id, scope, element, outData, ioDataSize);
}
inline OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                     AudioUnitElement element, const void* inData, UInt32 inDataSize) {
    return au::callComponent(unit, kAudioUnitSetPropertySelect, id, scope, element, inData, inDataSize);
}
inline OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                                      AudioUnitElement element, AudioUnitParameterValue* outValue) {
    return au::callComponent(unit, kAudioUnitGetParameterSelect, id, scope, element, outValue);
}
inline OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                                      AudioUnitElement element, AudioUnitParameterValue value,
                                      UInt32 bufferOffsetInFrames) {
    // The float value travels as its 32-bit pattern in a slot, so the entry must read it back with
    // slotFloat and not as an integer.
    return au::callComponent(unit, kAudioUnitSetParameterSelect, id, scope, element, value,
                             bufferOffsetInFrames);
}
inline OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element) {
    return au::callComponent(unit, kAudioUnitResetSelect, scope, element);
}
inline OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags,
                                const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                                UInt32 inNumberFrames, AudioBufferList* ioData) {
    // Five slots: the flags pointer, the time stamp, the output bus, the frame count and the
    // host's buffer list.
    return au::callComponent(unit, kAudioUnitRenderSelect, ioActionFlags, inTimeStamp, inOutputBusNumber,
                             inNumberFrames, ioData);
}
inline OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2,
                                     UInt32 offsetSampleFrame) {
    // Each MIDI byte and the offset travel as integers, one slot each.
    return au::callComponent(unit, kMusicDeviceMIDIEventSelect, status, data1, data2, offsetSampleFrame);
}

/// Sets the parameter on its unit and tells the parameter listeners (all but `sendingListener`).
inline OSStatus AUParameterSet(AUParameterListenerRef sendingListener, void* sendingObject,
                               const AudioUnitParameter* parameter, AudioUnitParameterValue value,
                               UInt32 bufferOffsetInFrames) {
    // A missing parameter or unit is turned away before the record's services are read.
    if (parameter == nullptr || parameter->mAudioUnit == nullptr) {
        return kAudioUnitErr_InvalidParameter;
    }
    // The services come from the host's record of this instance and may be null.
    const AudioUnitHostServices* services = parameter->mAudioUnit->services;
    // The host's parameterSet both sets the value and tells the listeners, so its status is the
    // answer and the direct call below is skipped.
    if (services != nullptr && services->parameterSet != nullptr) {
        return services->parameterSet(services->context, sendingListener, sendingObject, parameter, value,
                                      bufferOffsetInFrames);
    }
    // Without that service the value goes straight to the unit's entry; sendingListener and
    // sendingObject go unused and no listener hears of the change.
    return AudioUnitSetParameter(parameter->mAudioUnit, parameter->mParameterID, parameter->mScope,
                                 parameter->mElement, value, bufferOffsetInFrames);
}

/// Tells the event listeners of a parameter change or gesture (all but `sendingListener`).
inline OSStatus AUEventListenerNotify(AUEventListenerRef sendingListener, void* sendingObject,
                                      const AudioUnitEvent* event) {
    // A missing event or unit answers kAudioUnitErr_InvalidPropertyValue here, not the
    // invalid-parameter code that AUParameterSet uses.
    if (event == nullptr || event->mParameter.mAudioUnit == nullptr) {
        return kAudioUnitErr_InvalidPropertyValue;
    }
    const AudioUnitHostServices* services = event->mParameter.mAudioUnit->services;
    if (services != nullptr && services->eventListenerNotify != nullptr) {
        return services->eventListenerNotify(services->context, sendingListener, sendingObject, event);
    }
    // Without the notify service the call still answers noErr, though no listener was told.
    return noErr;
}
