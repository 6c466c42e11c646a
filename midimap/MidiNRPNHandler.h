#pragma once

#include <cstdint>

class MidiNRPNListener;

// Decodes NRPN and RPN runs out of one instance's Control Change stream. Controllers 101/100 select
// an RPN number (MSB/LSB), 99/98 an NRPN number, and 6 (data entry MSB) sends a value for the
// selected number. Selecting an RPN cancels the NRPN selection and vice versa; a selection stays in
// force for any number of data entries. Only NRPNs and RPN 0 (pitch-bend range) are reported.
//
// Called on the host audio thread only: no lock, no allocation.
class MidiNRPNHandler {
public:
    static constexpr int kControllerDataEntry = 6;
    static constexpr int kControllerNRPNLsb = 98;
    static constexpr int kControllerNRPNMsb = 99;
    static constexpr int kControllerRPNLsb = 100;
    static constexpr int kControllerRPNMsb = 101;

    // The MIDI null number: a pair holding this in both bytes selects nothing.
    static constexpr std::uint8_t kNullSelection = 0x7F;
    // Largest pitch-bend range reported, in semitones.
    static constexpr int kMaxPitchBendRange = 96;

    // The listener is not owned and may be null (values are then consumed silently).
    explicit MidiNRPNHandler(MidiNRPNListener* listener);

    // Feeds one Control Change (controller 0..127, value 0..127). Answers true when the message
    // belonged to the parser (controllers 6, 98, 99, 100, 101) and must not be treated as an
    // ordinary controller; false for every other controller, which leaves the state unchanged.
    bool handleNRPNCtrlMessage(int controller, int value);

private:
    void dataEntry(int value);

    MidiNRPNListener* mListener;
    std::uint8_t mRPNMsb = kNullSelection;
    std::uint8_t mRPNLsb = kNullSelection;
    std::uint8_t mNRPNMsb = kNullSelection;
    std::uint8_t mNRPNLsb = kNullSelection;
};
