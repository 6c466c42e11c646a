/*
 * Keeps the last RPN and NRPN number bytes that Control Changes selected. On a data entry it
 * reports either the NRPN number and value or the clamped pitch-bend range to the listener.
 */
#include "midimap/MidiNRPNHandler.h"

#include "midimap/MidiNRPNListener.h"

#include <algorithm>

MidiNRPNHandler::MidiNRPNHandler(MidiNRPNListener* listener) : mListener(listener) {}

bool MidiNRPNHandler::handleNRPNCtrlMessage(int controller, int value) {
    const auto byte = static_cast<std::uint8_t>(value);
    switch (controller) {
    case kControllerRPNMsb:
        mRPNMsb = byte;
        // Setting either RPN byte cancels both NRPN bytes, so a later data entry cannot reach an
        // earlier NRPN.
        mNRPNMsb = mNRPNLsb = kNullSelection;
        return true;
    case kControllerRPNLsb:
        mRPNLsb = byte;
        mNRPNMsb = mNRPNLsb = kNullSelection;
        return true;
    case kControllerNRPNMsb:
        mNRPNMsb = byte;
        mRPNMsb = mRPNLsb = kNullSelection;
        return true;
    case kControllerNRPNLsb:
        mNRPNLsb = byte;
        mRPNMsb = mRPNLsb = kNullSelection;
        return true;
    case kControllerDataEntry:
        dataEntry(value);
        return true;
    default:
        return false;
    }
}

void MidiNRPNHandler::dataEntry(int value) {
    // With no RPN selected, the NRPN pair decides. For example, MSB 2, LSB 5 and data 64 report
    // number 261 with value 64. An RPN with only one byte set, or any RPN other than 0/0, reaches
    // neither branch.
    if (mRPNMsb == kNullSelection && mRPNLsb == kNullSelection) {
        const bool nrpnSelected = !(mNRPNMsb == kNullSelection && mNRPNLsb == kNullSelection);
        if (nrpnSelected && mListener != nullptr) {
            mListener->receivedNRPN(128 * mNRPNMsb + mNRPNLsb, value);
        }
    } else if (mRPNMsb == 0 && mRPNLsb == 0) {
        // RPN 0: pitch-bend sensitivity, the data entry being the range in semitones.
        if (mListener != nullptr) {
            // For example, a data value of 100 reports 96.
            mListener->receivedPitchBendRange(std::clamp(value, 0, kMaxPitchBendRange));
        }
    }
    // Any other RPN is consumed without effect.
}
