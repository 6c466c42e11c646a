/*
 * Feeds sequences of controller messages to MidiNRPNHandler and compares what it reports, recorded
 * as text by RecordingListener, against expected lists. The parameterised cases cover NRPN
 * selection on controllers 99 and 98, RPN selection on 101 and 100, and data entry on controller
 * 6. They also check how one selection replaces the other and when data entry reports nothing. Two
 * plain tests check two more things: other controllers are handed back to the caller without
 * disturbing the selection, and with a null listener every selection and data message is still
 * consumed.
 */
#include "midimap/MidiNRPNHandler.h"
#include "midimap/MidiNRPNListener.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records what the parser reports, as text: "nrpn number value" or "range semitones".
class RecordingListener : public MidiNRPNListener {
public:
    void receivedNRPN(int number, int value) override {
        calls.push_back("nrpn " + std::to_string(number) + " " + std::to_string(value));
    }
    void receivedPitchBendRange(int semitones) override {
        calls.push_back("range " + std::to_string(semitones));
    }
    std::vector<std::string> calls;
};

struct Sequence {
    const char* name;
    std::vector<std::pair<int, int>> messages; // (controller, value)
    std::vector<std::string> expected;
};

// gtest finds this overload and uses it to name a parameter in failure output instead of dumping
// its bytes.
void PrintTo(const Sequence& sequence, std::ostream* out) {
    *out << sequence.name;
}

class NRPNSequence : public testing::TestWithParam<Sequence> {};

TEST_P(NRPNSequence, ReportsWhatTheSelectionAndDataEntryMean) {
    RecordingListener listener;
    MidiNRPNHandler parser(&listener);
    for (const auto& [controller, value] : GetParam().messages) {
        // Every message in these sequences is expected to be consumed, even data entry with
        // nothing selected or with an RPN that is not reported.
        EXPECT_TRUE(parser.handleNRPNCtrlMessage(controller, value)) << "controller " << controller;
    }
    EXPECT_EQ(listener.calls, GetParam().expected);
}

// Expected numbers follow MSB × 128 + LSB: 1 and 2 give 130, and 127 and 126 give 16382. With only
// MSB 3 sent, the expected 511 is 3 × 128 + 127. Pitch-bend ranges are expected held to 0..96, so
// 120 reports 96 and −5 reports 0. A null RPN (127, 127) or an unreported RPN swallows the data
// without a report.
INSTANTIATE_TEST_SUITE_P(
    Parser, NRPNSequence,
    testing::Values(Sequence{"NRPN", {{99, 1}, {98, 2}, {6, 100}, {6, 0}}, {"nrpn 130 100", "nrpn 130 0"}},
                    Sequence{"NRPNHighestNumber", {{99, 127}, {98, 126}, {6, 127}}, {"nrpn 16382 127"}},
                    Sequence{"NRPNOnlyMsbSelected", {{99, 3}, {6, 9}}, {"nrpn 511 9"}},
                    Sequence{"PitchBendRange",
                             {{101, 0}, {100, 0}, {6, 12}, {6, 120}, {6, 96}, {6, 0}},
                             {"range 12", "range 96", "range 96", "range 0"}},
                    Sequence{"PitchBendRangeNegativeValue", {{101, 0}, {100, 0}, {6, -5}}, {"range 0"}},
                    Sequence{"OtherRPNConsumed", {{101, 0}, {100, 1}, {6, 64}}, {}},
                    Sequence{
                        "NullRPNAfterNRPNConsumed", {{99, 1}, {98, 2}, {101, 127}, {100, 127}, {6, 64}}, {}},
                    Sequence{"DataEntryWithoutSelection", {{6, 64}}, {}},
                    Sequence{"RPNCancelsNRPN", {{99, 1}, {98, 2}, {101, 0}, {100, 0}, {6, 5}}, {"range 5"}},
                    Sequence{"NRPNCancelsRPN", {{101, 0}, {100, 0}, {99, 0}, {98, 5}, {6, 7}}, {"nrpn 5 7"}}),
    [](const testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

TEST(MidiNRPNHandler, OtherControllersPassThroughWithoutChangingTheSelection) {
    RecordingListener listener;
    MidiNRPNHandler parser(&listener);
    EXPECT_TRUE(parser.handleNRPNCtrlMessage(99, 1));
    EXPECT_TRUE(parser.handleNRPNCtrlMessage(98, 2));
    // Data entry LSB, increment/decrement and ordinary controllers belong to the caller.
    for (int controller : {0, 1, 7, 38, 64, 96, 97, 102, 127}) {
        EXPECT_FALSE(parser.handleNRPNCtrlMessage(controller, 0)) << "controller " << controller;
    }
    // Data entry after all the passed-through controllers still reports number 130, so none of
    // them cleared the NRPN selected by 99 and 98.
    EXPECT_TRUE(parser.handleNRPNCtrlMessage(6, 100));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"nrpn 130 100"});
}

TEST(MidiNRPNHandler, NullListenerConsumesSilently) {
    MidiNRPNHandler parser(nullptr);
    // With no listener the full NRPN and RPN sequences must still return true, so the handler has
    // to cope with having nobody to report to.
    for (const auto& [controller, value] : {std::pair{99, 1}, {98, 2}, {6, 3}, {101, 0}, {100, 0}, {6, 12}}) {
        EXPECT_TRUE(parser.handleNRPNCtrlMessage(controller, value));
    }
}

} // namespace
