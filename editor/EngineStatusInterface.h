// EngineStatusInterface: what the lamps and the toolbar read of the running instrument, asked at
// every idle: the MIDI activity, the sequencer's clock and step, the pulses of the LFOs and the
// envelope followers, the host's audio inputs, and the MIDI channel the instrument listens on.
// Non-zero means active. The editor's instrument bridge implements it while it has an instance.
//
// GUI thread.
#pragma once

class EngineStatusInterface {
public:
    /// True when MIDI arrived since the previous call.
    virtual bool getMidiActive() = 0;
    virtual int getSequencerStatus() = 0;
    /// The engine's current step; the lamps show only 0..7.
    virtual int getCurrentSequencerStep() = 0;
    virtual int getLfoStatus(int which) = 0;
    virtual int getPulseSuiveur(int which) = 0;
    /// Channel 0 the left host input, any other the right one.
    virtual int getAudioInStatus(int channel) = 0;
    /// 0 all channels, 1..16.
    virtual long getMidiChannel() = 0;
    virtual void setMidiChannel(long channel) = 0;

protected:
    ~EngineStatusInterface() = default;
};
