#include "editor/racks/ModuleLayouts.h"

namespace ModuleLayouts {
namespace {

constexpr int kAudio = 1;
constexpr int kTrigger = 2;

constexpr StyleRef knobStyle(int n) {
    return {StyleSource::SharedKnob, n};
}
constexpr StyleRef switchStyle(int n) {
    return {StyleSource::SharedSwitch, n};
}
constexpr StyleRef jackStyle(int n) {
    return {StyleSource::SharedConnector, n};
}
constexpr StyleRef own(int n) {
    return {StyleSource::Own, n};
}

constexpr StyleRef kPlainJack = jackStyle(0);
constexpr StyleRef kModulationJack = jackStyle(1);
constexpr StyleRef kTriggerJack = jackStyle(2);

constexpr WidgetRow knob(int id, int stride, StyleRef style, int x, int y, const char* keyword) {
    return {WidgetKind::Knob, id, stride, -1, 0, style, x, y, nullptr, 0, 0, true, false, keyword, nullptr};
}
constexpr WidgetRow toggle(int id, int stride, StyleRef style, int x, int y, const char* keyword) {
    return {WidgetKind::Switch, id, stride, -1, 0, style, x, y, nullptr, 0, 0, true, false, keyword, nullptr};
}
constexpr WidgetRow lamp(StyleRef style, int x, int y) {
    return {WidgetKind::Lamp, -1, 0, -1, 0, style, x, y, nullptr, 0, 0, true, false, nullptr, nullptr};
}
constexpr WidgetRow input(int id, int stride, StyleRef style, int x, int y, const char* name, int signal,
                          const char* keyword, bool registered = true) {
    return {WidgetKind::Input, id,      stride, -1, 0, style, x, y, name, signal, 0, true,
            registered,        keyword, nullptr};
}
constexpr WidgetRow modulation(int id, int stride, int amount, int amountStride, StyleRef style, int x, int y,
                               const char* name, const char* keyword, const char* amountWord) {
    return {WidgetKind::ModulationInput,
            id,
            stride,
            amount,
            amountStride,
            style,
            x,
            y,
            name,
            kAudio,
            0,
            true,
            true,
            keyword,
            amountWord};
}
constexpr WidgetRow output(int id, int stride, StyleRef style, int x, int y, const char* name, int signal,
                           int flavor, const char* keyword) {
    return {WidgetKind::Output,
            id,
            stride,
            -1,
            0,
            style,
            x,
            y,
            name,
            signal,
            flavor,
            true,
            true,
            keyword,
            nullptr};
}
/// An output listed in the connection menus only; it keeps the default colour 5.
constexpr WidgetRow menuOutput(int id, int stride, StyleRef style, const char* name, int signal,
                               const char* keyword) {
    return {
        WidgetKind::Output, id, stride, -1, 0, style, 0, 0, name, signal, 5, false, true, keyword, nullptr};
}

// ---------------------------------------------------------------------------------------------
// LFO 1

constexpr OwnStyle kLfoStyles[] = {
    {"L1", OwnStyleKind::Knob, 6004, 44, 45, 64, false, false},
    {"L2", OwnStyleKind::Knob, 6030, 46, 46, 64, false, false},
    {"LS", OwnStyleKind::Switch, 4004, 44, 26, 3, false, false},
    {"LL", OwnStyleKind::Switch, 5001, 17, 15, 2, false, false},
};
constexpr WidgetRow kLfoRows[] = {
    knob(224, 0, own(1), 69, 37, "RATE_LFO1"),
    knob(226, 0, own(0), 70, 98, "DELAI_LFO1"),
    knob(225, 0, own(0), 23, 155, "WIDTH_LFO1"),
    knob(227, 0, own(0), 70, 155, "FADE_LFO1"),
    toggle(385, 0, own(2), 10, 51, "SYNC_TEMPO_LFO1"),
    lamp(own(3), 24, 31),
    modulation(714, 0, 228, 0, kModulationJack, 24, 109, "FM", "INPUT_FM_LFO1", "AMOUNT_FM_LFO1"),
    modulation(715, 0, 229, 0, kModulationJack, 3, 168, "PWM", "INPUT_PWM_LFO1", "AMOUNT_PWM_LFO1"),
    output(94, 0, kPlainJack, 4, 211, "SIN", kAudio, 3, "OUT_LFO1_SIN"),
    output(97, 0, kPlainJack, 26, 211, "TRI", kAudio, 3, "OUT_LFO1_TRI"),
    output(95, 0, kPlainJack, 48, 211, "SAW", kAudio, 3, "OUT_LFO1_SAW"),
    output(96, 0, kPlainJack, 70, 211, "SQR", kAudio, 3, "OUT_LFO1_SQR"),
    output(98, 0, kPlainJack, 92, 211, "S&H", kAudio, 3, "OUT_LFO1_SH"),
};

// ---------------------------------------------------------------------------------------------
// Frequency shifter

constexpr OwnStyle kBodeStyles[] = {
    {"B1", OwnStyleKind::Knob, 6004, 44, 45, 64, false, false},
};
constexpr WidgetRow kBodeRows[] = {
    knob(310, 0, knobStyle(6), 1, 67, "BODSHIFT_FREQ"),
    knob(311, 0, own(0), 26, 162, "BODSHIFT_DEPTH"),
    knob(389, 0, knobStyle(7), 51, 17, "BODSHIFT_RANGE"),
    input(794, 0, kPlainJack, 2, 200, "Input", kAudio, "INPUT_BOD_SHIFT"),
    modulation(795, 0, 312, 0, kModulationJack, 26, 212, "FM 1", "INPUT_FM1_BOD_SHIFT",
               "BODSHIFT_FM_AMOUNT1"),
    modulation(796, 0, 313, 0, kModulationJack, 47, 212, "FM 2", "INPUT_FM2_BOD_SHIFT",
               "BODSHIFT_FM_AMOUNT2"),
    modulation(797, 0, 314, 0, kModulationJack, 68, 212, "FM 3", "INPUT_FM3_BOD_SHIFT",
               "BODSHIFT_FM_AMOUNT3"),
    output(156, 0, kPlainJack, 94, 154, "OUT Mix", kAudio, 3, "OUT_M_BOD_SHIFT"),
    output(154, 0, kPlainJack, 94, 177, "OUT A", kAudio, 3, "OUT_A_BOD_SHIFT"),
    output(155, 0, kPlainJack, 94, 200, "OUT B", kAudio, 3, "OUT_B_BOD_SHIFT"),
};

// ---------------------------------------------------------------------------------------------
// Formant filter

constexpr StyleRef kBandKnob = knobStyle(5);
constexpr WidgetRow kFormantRows[] = {
    knob(318, 0, kBandKnob, 28, 31, "FORMANT1_FREQ"),
    knob(320, 0, kBandKnob, 28, 58, "FORMANT1_RES"),
    knob(319, 0, kBandKnob, 28, 85, "FORMANT1_GAIN"),
    knob(321, 0, kBandKnob, 88, 31, "FORMANT2_FREQ"),
    knob(323, 0, kBandKnob, 88, 58, "FORMANT2_RES"),
    knob(322, 0, kBandKnob, 88, 85, "FORMANT2_GAIN"),
    knob(324, 0, kBandKnob, 28, 120, "FORMANT3_FREQ"),
    knob(326, 0, kBandKnob, 28, 147, "FORMANT3_RES"),
    knob(325, 0, kBandKnob, 28, 174, "FORMANT3_GAIN"),
    knob(327, 0, kBandKnob, 88, 120, "FORMANT4_FREQ"),
    knob(329, 0, kBandKnob, 88, 147, "FORMANT4_RES"),
    knob(328, 0, kBandKnob, 88, 174, "FORMANT4_GAIN"),
    knob(316, 0, knobStyle(9), 69, 209, "FORMANT_VOYELLE"),
    modulation(781, 0, 330, 0, kModulationJack, 4, 29, "FM 1", "INPUT_FMOD1_FORMANT", "FORMANT1_FM_AMOUNT"),
    modulation(789, 0, 332, 0, kModulationJack, 4, 56, "RM 1", "INPUT_RMOD1_FORMANT", "FORMANT1_RM_AMOUNT"),
    modulation(785, 0, 331, 0, kModulationJack, 4, 83, "GM 1", "INPUT_GMOD1_FORMANT", "FORMANT1_GM_AMOUNT"),
    modulation(782, 0, 333, 0, kModulationJack, 64, 29, "FM 2", "INPUT_FMOD2_FORMANT", "FORMANT2_FM_AMOUNT"),
    modulation(790, 0, 335, 0, kModulationJack, 64, 56, "RM 2", "INPUT_RMOD2_FORMANT", "FORMANT2_RM_AMOUNT"),
    modulation(786, 0, 334, 0, kModulationJack, 64, 83, "GM 2", "INPUT_GMOD2_FORMANT", "FORMANT2_GM_AMOUNT"),
    modulation(783, 0, 336, 0, kModulationJack, 4, 118, "FM 3", "INPUT_FMOD3_FORMANT", "FORMANT3_FM_AMOUNT"),
    modulation(791, 0, 338, 0, kModulationJack, 4, 145, "RM 3", "INPUT_RMOD3_FORMANT", "FORMANT3_RM_AMOUNT"),
    modulation(787, 0, 337, 0, kModulationJack, 4, 172, "GM 3", "INPUT_GMOD3_FORMANT", "FORMANT3_GM_AMOUNT"),
    modulation(784, 0, 339, 0, kModulationJack, 64, 118, "FM 4", "INPUT_FMOD4_FORMANT", "FORMANT4_FM_AMOUNT"),
    modulation(792, 0, 341, 0, kModulationJack, 64, 145, "RM 4", "INPUT_RMOD4_FORMANT", "FORMANT4_RM_AMOUNT"),
    modulation(788, 0, 340, 0, kModulationJack, 64, 172, "GM 4", "INPUT_GMOD4_FORMANT", "FORMANT4_GM_AMOUNT"),
    modulation(793, 0, 317, 0, kModulationJack, 49, 205, "VM", "INPUT_VM_FORMANT", "FORMANT_VM_AMOUNT"),
    input(780, 0, kPlainJack, 4, 204, "Input", kAudio, "INPUT_AUDIO_FORMANT"),
    output(153, 0, kPlainJack, 92, 205, "Output", kAudio, 3, "OUT_FORMANT"),
};

// ---------------------------------------------------------------------------------------------
// 1U modules

constexpr WidgetRow kEnvelopeRows[] = {
    knob(16, 4, knobStyle(1), 3, 25, "TEMPS_ATTAQUE_AUX1"),
    knob(17, 4, knobStyle(1), 3, 70, "TEMPS_DECAY_AUX1"),
    knob(18, 4, knobStyle(1), 3, 110, "TEMPS_RELEASE_AUX1"),
    knob(19, 4, knobStyle(1), 3, 161, "NIVEAU_SUSTAIN_AUX1"),
    // Every instance names its trigger input "AUX 1"; the input gets no category.
    input(701, 1, kTriggerJack, 4, 210, "AUX 1", kTrigger, "IN_TRIGG_ADSR_AUX1", false),
    output(51, 1, kPlainJack, 32, 211, "Out", kAudio, 3, "OUT_ADSR1_OUTPUT"),
};

constexpr WidgetRow kTrigRows[] = {
    knob(709, 0, knobStyle(3), 6, 110, "MODE_TRIGG_DELAI1"),
    knob(707, 0, knobStyle(1), 3, 25, "TEMPS1_TRIGG_DELAI1"),
    knob(708, 0, knobStyle(1), 3, 160, "TEMPS2_TRIGG_DELAI1"),
    input(710, 0, kTriggerJack, 17, 75, "Dual Trigger 1", kTrigger, "INPUT1_TRIGG_DELAI1"),
    input(711, 0, kTriggerJack, 17, 210, "Dual Trigger 2", kTrigger, "INPUT2_TRIGG_DELAI1"),
    menuOutput(86, 0, kTriggerJack, "Trigger delay 1", kTrigger, "OUT_TRIGG1_DELAI1"),
    menuOutput(87, 0, kTriggerJack, "Trigger delay 2", kTrigger, "OUT_TRIGG1_DELAI2"),
};

constexpr WidgetRow kNoiseRows[] = {
    knob(223, 0, knobStyle(4), 6, 25, "FREQ_NOISE_PASSE_BAS"),
    knob(222, 0, knobStyle(4), 6, 101, "FREQ_NOISE_PASSE_HAUT"),
    output(92, 0, kPlainJack, 32, 75, "Noise LPF", kAudio, 1, "OUT_NOISE_PASSE_BAS"),
    output(93, 0, kPlainJack, 32, 150, "Noise HPF", kAudio, 1, "OUT_NOISE_PASSE_HAUT"),
    output(88, 0, kPlainJack, 4, 186, "White noise 1", kAudio, 1, "OUT_NOISE_WHITE0"),
    output(89, 0, kPlainJack, 32, 186, "White noise 2", kAudio, 1, "OUT_NOISE_WHITE1"),
    output(90, 0, kPlainJack, 4, 211, "Pink noise 1", kAudio, 1, "OUT_NOISE_PINK0"),
    output(91, 0, kPlainJack, 32, 211, "Pink noise 2", kAudio, 1, "OUT_NOISE_PINK1"),
    input(713, 0, kPlainJack, 4, 75, "Noise LPF", kAudio, "INPUT_NOISE_PASSE_BAS"),
    input(712, 0, kPlainJack, 4, 150, "Noise HPF", kAudio, "INPUT_NOISE_PASSE_HAUT"),
};

constexpr WidgetRow kRingModRows[] = {
    knob(306, 0, knobStyle(0), 6, 25, "RINGMOD_FREQ"),
    knob(307, 0, knobStyle(0), 6, 71, "RINGMOD_DEPTH"),
    modulation(778, 0, 308, 0, kModulationJack, 18, 127, "FM", "INPUT_FM_RINGMOD", "RINGMOD_FM_AMOUNT"),
    modulation(779, 0, 309, 0, kModulationJack, 18, 150, "Depth", "INPUT_DEPTH_RINGMOD",
               "RINGMOD_DEPTH_AMOUNT"),
    input(776, 0, kPlainJack, 5, 211, "Input", kAudio, "INPUT_AUDIO_RINGMOD"),
    input(777, 0, kPlainJack, 5, 180, "Mult", kAudio, "INPUT_MULT_RINGMOD"),
    output(152, 0, kPlainJack, 32, 211, "Out", kAudio, 1, "OUT_RINGMOD"),
    toggle(390, 0, switchStyle(2), 34, 182, "RINGMOD_SURECH"),
};

constexpr WidgetRow kSuiveurRows[] = {
    knob(758, 1, knobStyle(8), 5, 29, "SUIVEUR1_MODE"),
    knob(295, 2, knobStyle(0), 6, 79, "SUIVEUR1_SEUIL"),
    knob(294, 2, knobStyle(5), 17, 124, "SUIVEUR1_TEMPS"),
    input(762, 2, kPlainJack, 4, 159, "Input", kAudio, "INPUT_SUIVEUR1"),
    input(763, 2, kPlainJack, 4, 194, "Control", kAudio, "INPUT_CONTROL_SUIVEUR1"),
    output(138, 3, kPlainJack, 33, 159, "Output", kAudio, 1, "OUT_SUIVEUR1"),
    menuOutput(139, 3, kTriggerJack, "Trigger env. follow.", kTrigger, "OUT_TRIGG_SUIVEUR1"),
    menuOutput(140, 3, kTriggerJack, "Trigger env. follow. inv", kTrigger, "OUT_TRIGG_INV_SUIVEUR1"),
    lamp(switchStyle(1), 33, 196),
};

constexpr WidgetRow kSampleAndHoldRows[] = {
    knob(302, 2, knobStyle(0), 6, 25, "SAMPLE1_RATE"),
    knob(303, 2, knobStyle(1), 3, 135, "SAMPLE1_GLIDE"),
    toggle(379, 1, switchStyle(0), 26, 88, "SAMPLE1_TRIGG"),
    input(772, 3, kTriggerJack, 3, 89, "Trigger", kTrigger, "INPUT_TRIGG_SAMPLE1"),
    input(770, 3, kPlainJack, 4, 211, "Input", kAudio, "INPUT_SAMPLE1"),
    output(150, 1, kPlainJack, 32, 211, "Out", kAudio, 1, "OUT_SAMPLE1"),
};

// ---------------------------------------------------------------------------------------------
// Filters

constexpr OwnStyle kFilterStyles[] = {
    {"F1", OwnStyleKind::Knob, 6050, 54, 52, 64, false, false},
    {"F2", OwnStyleKind::Knob, 6004, 44, 45, 64, false, false},
    {"F3", OwnStyleKind::Knob, 6052, 46, 44, 7, true, false},
    {"F4", OwnStyleKind::Knob, 6053, 46, 44, 2, true, true},
    {"F5", OwnStyleKind::Knob, 6005, 27, 24, 64, false, false},
    {"C0", OwnStyleKind::Connector, 9000, 19, 19, 1, false, false},
    {"C1", OwnStyleKind::Connector, 9002, 20, 20, 64, false, false},
    {"FS", OwnStyleKind::Select, 4020, 18, 11, 10, false, false},
};

constexpr WidgetRow kFilterJacks[] = {
    input(577, 5, own(Filter::C0), 4, 168, "Input", kAudio, "INPUT_FILTRE1"),
    modulation(574, 5, 43, 7, own(Filter::C1), 20, 191, "Freq. modulation 1", "IN_FM1_FILTRE1",
               "AMOUNT_FM1_FILTRE1"),
    modulation(575, 5, 44, 7, own(Filter::C1), 54, 191, "Freq. modulation 2", "IN_FM2_FILTRE1",
               "AMOUNT_FM2_FILTRE1"),
    modulation(576, 5, 45, 7, own(Filter::C1), 77, 191, "Freq. modulation 3", "IN_FM3_FILTRE1",
               "AMOUNT_FM3_FILTRE1"),
    modulation(573, 5, 46, 7, own(Filter::C1), 20, 191, "Res. modulation", "IN_RM1_FILTRE1",
               "AMOUNT_RES_FILTRE1"),
    output(45, 1, own(Filter::C0), 92, 168, "Output", kAudio, 2, "OUT_FILT1_OUTPUT"),
};

// Places and styles come from the type layouts.
constexpr WidgetRow kFilterKnobs[] = {
    knob(40, 7, own(Filter::F1), 0, 0, "FREQ_FILTRE1"),
    knob(41, 7, own(Filter::F2), 0, 0, "RES_FILTRE1"),
    knob(409, 1, own(Filter::F3), 0, 0, "TYPE_FILTRE1"),
    knob(42, 7, own(Filter::F5), 0, 0, "GAIN_FILTRE1"),
};

constexpr Filter::SelectRow kFilterSelects[] = {
    {454, 4, 76, 226, {"No", "K1", "K2", "K3", "K4"}, "CHOIX_KEYB_FILTRE1"},
    {455, 4, 95, 226, {"No", "S1", "S2", "S3", "S4"}, "CHOIX_SEQ_FILTRE1"},
};

using Filter::Cutoff;
using Filter::Gain;
using Filter::KnobPlace;
using Filter::Mode;
using Filter::Resonance;

constexpr KnobPlace kType0Knobs[] = {{Cutoff, 59, 97, Filter::F1},
                                     {Resonance, 2, 97, Filter::F1},
                                     {Mode, 36, 41, Filter::F3},
                                     {Gain, 47, 158, Filter::F5}};
constexpr KnobPlace kType1Knobs[] = {{Cutoff, 30, 43, Filter::F1}, {Resonance, 70, 103, Filter::F2}};
constexpr KnobPlace kType2Knobs[] = {{Cutoff, 29, 43, Filter::F1}};
constexpr KnobPlace kType3Knobs[] = {{Cutoff, 59, 97, Filter::F1},
                                     {Resonance, 2, 97, Filter::F1},
                                     {Mode, 36, 41, Filter::F4},
                                     {Gain, 47, 158, Filter::F5}};

constexpr Filter::TypeLayout kFilterTypes[] = {
    {2503, Filter::kResonanceInput, Filter::kFirstFmInput, 54, kType0Knobs},
    {2500, Filter::kFirstFmInput, Filter::kResonanceInput, 49, kType1Knobs},
    {2501, Filter::kFirstFmInput, Filter::kResonanceInput, 49, kType2Knobs},
    {2502, Filter::kResonanceInput, Filter::kFirstFmInput, 54, kType3Knobs},
};

} // namespace

const ModuleLayout kLfo{"Panel2ULFO", 2511, -1, "LFO 1", "LFO 1", false, kLfoStyles, kLfoRows};
const ModuleLayout kBode{"Panel2UBode",  2506,  -1,          "Bode shifter",
                         "Bode shifter", false, kBodeStyles, kBodeRows};
const ModuleLayout kFormant{"Panel2UFormant", 2507, -1, "Formant", "Formant", false, {}, kFormantRows};
const ModuleLayout kEnvelope{"Panel1UEnv", 2512, 2604, "Envelope ", "Envelope ", true, {}, kEnvelopeRows};
const ModuleLayout kTrig{"Panel1UTrig", 2513, -1, "Trig", "Trigger Delay", false, {}, kTrigRows};
const ModuleLayout kNoise{"Panel1UNoise", 2514, -1, "Noise", "Noise", false, {}, kNoiseRows};
const ModuleLayout kRingMod{"Panel1URingMod", 2508, -1, "Ring mod", "Ring mod", false, {}, kRingModRows};
const ModuleLayout kSuiveur{"Panel1USuiveur", 2509, 2610, "Env. Follower ",
                            "Env. Follower ", true, {},   kSuiveurRows};
const ModuleLayout kSampleAndHold{"Panel1USampleAndHold", 2510, 2614, "Sample and hold ",
                                  "Sample and hold ",     true, {},   kSampleAndHoldRows};

namespace Filter {
const std::span<const OwnStyle> kOwnStyles{kFilterStyles};
const std::span<const WidgetRow> kJacks{kFilterJacks};
const std::span<const WidgetRow> kKnobs{kFilterKnobs};
const std::span<const SelectRow> kSelects{kFilterSelects};
const std::span<const TypeLayout> kTypes{kFilterTypes};
} // namespace Filter

} // namespace ModuleLayouts
