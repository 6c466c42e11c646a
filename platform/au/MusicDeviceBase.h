// The base of Audio Units that take MIDI: AUMIDIBase splits a MIDI message into status, channel
// and data bytes for HandleMidiEvent, and MusicDeviceBase adds the music device's note calls.
#pragma once

#include "platform/au/AUBase.h"

namespace au {

using MusicDeviceInstrumentID = UInt32;
using MusicDeviceGroupID = UInt32;
using NoteInstanceID = UInt32;
struct MusicDeviceNoteParams {
    UInt32 argCount;
    Float32 mPitch;
    Float32 mVelocity;
};

class AUMIDIBase {
public:
    virtual ~AUMIDIBase() = default;
    /// A MIDI message from the host: status byte (with its channel), two data bytes, and the
    /// frame of the coming render where it takes effect.
    OSStatus MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame) {
        return HandleMidiEvent(static_cast<std::uint8_t>(status & 0xF0),
                               static_cast<std::uint8_t>(status & 0x0F),
                               static_cast<std::uint8_t>(data1 & 0x7F),
                               static_cast<std::uint8_t>(data2 & 0x7F), offsetSampleFrame);
    }
    /// Status without channel (0x80..0xF0), channel 0..15.
    virtual OSStatus HandleMidiEvent(std::uint8_t status, std::uint8_t channel, std::uint8_t data1,
                                     std::uint8_t data2, UInt32 startFrame) {
        (void)status, (void)channel, (void)data1, (void)data2, (void)startFrame;
        return noErr;
    }
};

class MusicDeviceBase : public AUBase, public AUMIDIBase {
public:
    /// A unit with the given buses; groups and parts are not modelled.
    MusicDeviceBase(AudioUnit instance, UInt32 numInputs, UInt32 numOutputs, UInt32 numGroups = 0,
                    UInt32 numParts = 0)
        : AUBase(instance, numInputs, numOutputs) {
        (void)numGroups, (void)numParts;
    }

    virtual OSStatus PrepareInstrument(MusicDeviceInstrumentID) { return noErr; }
    virtual OSStatus ReleaseInstrument(MusicDeviceInstrumentID) { return noErr; }
    virtual OSStatus StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID, NoteInstanceID* outNoteInstanceID,
                               UInt32 offsetSampleFrame, const MusicDeviceNoteParams& params) {
        (void)outNoteInstanceID, (void)offsetSampleFrame, (void)params;
        return noErr;
    }
    virtual OSStatus StopNote(MusicDeviceGroupID, NoteInstanceID, UInt32 offsetSampleFrame) {
        (void)offsetSampleFrame;
        return noErr;
    }

protected:
    ComponentResult Dispatch(const ComponentParameters& p) override;
};

} // namespace au
