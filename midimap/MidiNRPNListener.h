#pragma once

// Receiver of the values that MidiNRPNHandler decodes out of a Control Change stream. The plug-in
// instance implements it; both operations are called on the host audio thread.
class MidiNRPNListener {
public:
    // A data entry for the selected NRPN. number = 128 x NRPN MSB + NRPN LSB (0..16383); value is
    // the data entry value 0..127.
    virtual void receivedNRPN(int number, int value) = 0;

    // A data entry for RPN 0 (pitch-bend sensitivity): the range in semitones, 0..96.
    virtual void receivedPitchBendRange(int semitones) = 0;

protected:
    ~MidiNRPNListener() = default;
};
