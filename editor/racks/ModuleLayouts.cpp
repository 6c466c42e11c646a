/*
 * Defines the constant tables behind the module layouts: each module's own style rows, its widget
 * rows, and the filter's jack, knob, select and type tables. These are exposed as ModuleLayout
 * constants and Filter spans. Local row makers wrap the WidgetTable constructors, adding a place
 * from at(x, y) and the per-instance id steps, so every row holds instance 0's ids. A row names a
 * style either from its module's own table through own<>(table, name) or from EditorStyles' shared
 * knobs and switches. instance() turns the rows into Widgets for one instance k through
 * WidgetTable::widgetOf and gives each widget its jack category.
 */
#include "editor/racks/ModuleLayouts.h"

#include "editor/EditorStyles.h"

namespace ModuleLayouts {
namespace {

using WidgetTable::at;
using WidgetTable::ConnectorRef;
using WidgetTable::kAudio;
using WidgetTable::knobStyle;
using WidgetTable::kTrigger;
using WidgetTable::own;
using WidgetTable::SelectRef;
using WidgetTable::SwitchRef;

using EditorStyles::sharedKnob;
using EditorStyles::sharedSwitch;

// Short names for the shared jack styles of EditorStyles, so the rows read as plain, modulation or
// trigger jacks.
constexpr ConnectorRef kPlainJack = EditorStyles::kAudioJack;
constexpr ConnectorRef kModulationJack = EditorStyles::kModulationJack;
constexpr ConnectorRef kTriggerJack = EditorStyles::kTriggerJack;

// Row makers of the panels: a place relative to the panel, and each id's step from one instance
// of the module to the next. Jacks take their category from the module.
constexpr WidgetRow knob(int id, int step, KnobRef style, int x, int y, const char* keyword) {
    // Forwards to WidgetTable::knob and applies the id step. For example, an envelope knob made
    // with id 16 and step 4 belongs to instance 0, and each later envelope instance is 4 further
    // on.
    return WidgetTable::knob(id, style, at(x, y), keyword).stepping(step);
}
constexpr WidgetRow toggle(int id, int step, SwitchRef style, int x, int y, const char* keyword) {
    return WidgetTable::toggle(id, style, at(x, y), keyword).stepping(step);
}
constexpr WidgetRow lamp(SwitchRef style, int x, int y) {
    // Lamps take no id, step or keyword, only a style and a place.
    return WidgetTable::lamp(style, at(x, y));
}
constexpr WidgetRow input(int id, int step, ConnectorRef style, int x, int y, const char* name, int signal,
                          const char* keyword) {
    // Inputs pass nullptr in the argument between the signal and the keyword; the modulation and
    // output makers do the same.
    return WidgetTable::input(id, style, at(x, y), name, signal, nullptr, keyword).stepping(step);
}
constexpr WidgetRow modulation(int id, int step, int amount, int amountStep, ConnectorRef style, int x, int y,
                               const char* name, const char* keyword, const char* amountWord) {
    // A modulation row carries two ids, the jack and its amount, each with its own step. The
    // filter's first FM row (574 step 5, amount 43 step 7) gives 579 and 50 for filter 2.
    return WidgetTable::modulation(id, amount, style, at(x, y), name, nullptr, keyword, amountWord)
        .stepping(step, amountStep);
}
constexpr WidgetRow output(int id, int step, ConnectorRef style, int x, int y, const char* name, int signal,
                           int flavor, const char* keyword) {
    // Outputs also set a colour. The rows here use 3 for the 2U modules and the envelope, 1 for
    // the other 1U modules and 2 for the filter output.
    return WidgetTable::output(id, style, at(x, y), name, signal, nullptr, keyword)
        .stepping(step)
        .colour(flavor);
}
/// An output listed in the connection menus only; it keeps the default colour 5.
constexpr WidgetRow menuOutput(int id, int step, ConnectorRef style, const char* name, int signal,
                               const char* keyword) {
    // No at() place is given, and no colour call is made.
    return WidgetTable::menuOutput(id, style, name, signal, nullptr, keyword).stepping(step);
}

// ---------------------------------------------------------------------------------------------
// LFO 1

constexpr StyleRow kLfoStyles[] = {
    knobStyle("L1", 6004, 44, 45, 64),
    knobStyle("L2", 6030, 46, 46, 64),
    WidgetTable::switchStyle("LS", 4004, 44, 26, 3),
    WidgetTable::lampStyle("LL"),
};
// Each name must match a knobStyle or switchStyle name in kLfoStyles, because own<> looks the
// style up in that table by name.
constexpr KnobRef L1 = own<AKnobStyle>(kLfoStyles, "L1"), L2 = own<AKnobStyle>(kLfoStyles, "L2");
constexpr SwitchRef LS = own<ASwitchStyle>(kLfoStyles, "LS"), LL = own<ASwitchStyle>(kLfoStyles, "LL");
// Every step is 0 because the LFO layout is not numbered and has one instance.
constexpr WidgetRow kLfoRows[] = {
    knob(224, 0, L2, 69, 37, "RATE_LFO1"),
    knob(226, 0, L1, 70, 98, "DELAI_LFO1"),
    knob(225, 0, L1, 23, 155, "WIDTH_LFO1"),
    knob(227, 0, L1, 70, 155, "FADE_LFO1"),
    toggle(385, 0, LS, 10, 51, "SYNC_TEMPO_LFO1"),
    lamp(LL, 24, 31),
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

constexpr StyleRow kBodeStyles[] = {
    knobStyle("B1", 6004, 44, 45, 64),
};
// B1 is the Bode panel's only own style; its other two knobs use shared knobs 6 and 7.
constexpr KnobRef B1 = own<AKnobStyle>(kBodeStyles, "B1");
constexpr WidgetRow kBodeRows[] = {
    knob(310, 0, sharedKnob(6), 1, 67, "BODSHIFT_FREQ"),
    knob(311, 0, B1, 26, 162, "BODSHIFT_DEPTH"),
    knob(389, 0, sharedKnob(7), 51, 17, "BODSHIFT_RANGE"),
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

constexpr KnobRef kBandKnob = sharedKnob(5);
// Twelve band knobs, three per formant (freq, res, gain), arranged in two columns at x 28 and x
// 88. Each band also has FM, RM and GM jacks at x 4 or x 64. The layout has no own styles, so
// kFormant passes {}.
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
    knob(316, 0, sharedKnob(9), 69, 209, "FORMANT_VOYELLE"),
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
    knob(16, 4, sharedKnob(1), 3, 25, "TEMPS_ATTAQUE_AUX1"),
    knob(17, 4, sharedKnob(1), 3, 70, "TEMPS_DECAY_AUX1"),
    knob(18, 4, sharedKnob(1), 3, 110, "TEMPS_RELEASE_AUX1"),
    knob(19, 4, sharedKnob(1), 3, 161, "NIVEAU_SUSTAIN_AUX1"),
    // Every instance names its trigger input "AUX 1"; the input gets no category.
    input(701, 1, kTriggerJack, 4, 210, "AUX 1", kTrigger, "IN_TRIGG_ADSR_AUX1").unlisted(),
    output(51, 1, kPlainJack, 32, 211, "Out", kAudio, 3, "OUT_ADSR1_OUTPUT"),
};

// Both outputs are menu-only rows, so the Trig panel draws no output jacks; its two trigger inputs
// sit on the panel.
constexpr WidgetRow kTrigRows[] = {
    knob(709, 0, sharedKnob(3), 6, 110, "MODE_TRIGG_DELAI1"),
    knob(707, 0, sharedKnob(1), 3, 25, "TEMPS1_TRIGG_DELAI1"),
    knob(708, 0, sharedKnob(1), 3, 160, "TEMPS2_TRIGG_DELAI1"),
    input(710, 0, kTriggerJack, 17, 75, "Dual Trigger 1", kTrigger, "INPUT1_TRIGG_DELAI1"),
    input(711, 0, kTriggerJack, 17, 210, "Dual Trigger 2", kTrigger, "INPUT2_TRIGG_DELAI1"),
    menuOutput(86, 0, kTriggerJack, "Trigger delay 1", kTrigger, "OUT_TRIGG1_DELAI1"),
    menuOutput(87, 0, kTriggerJack, "Trigger delay 2", kTrigger, "OUT_TRIGG1_DELAI2"),
};

// The inputs come after the outputs. instance() keeps row order, so the widgets come out in this
// order too.
constexpr WidgetRow kNoiseRows[] = {
    knob(223, 0, sharedKnob(4), 6, 25, "FREQ_NOISE_PASSE_BAS"),
    knob(222, 0, sharedKnob(4), 6, 101, "FREQ_NOISE_PASSE_HAUT"),
    output(92, 0, kPlainJack, 32, 75, "Noise LPF", kAudio, 1, "OUT_NOISE_PASSE_BAS"),
    output(93, 0, kPlainJack, 32, 150, "Noise HPF", kAudio, 1, "OUT_NOISE_PASSE_HAUT"),
    output(88, 0, kPlainJack, 4, 186, "White noise 1", kAudio, 1, "OUT_NOISE_WHITE0"),
    output(89, 0, kPlainJack, 32, 186, "White noise 2", kAudio, 1, "OUT_NOISE_WHITE1"),
    output(90, 0, kPlainJack, 4, 211, "Pink noise 1", kAudio, 1, "OUT_NOISE_PINK0"),
    output(91, 0, kPlainJack, 32, 211, "Pink noise 2", kAudio, 1, "OUT_NOISE_PINK1"),
    input(713, 0, kPlainJack, 4, 75, "Noise LPF", kAudio, "INPUT_NOISE_PASSE_BAS"),
    input(712, 0, kPlainJack, 4, 150, "Noise HPF", kAudio, "INPUT_NOISE_PASSE_HAUT"),
};

// The oversampling toggle uses shared switch 0-based index 2, placed beside the Mult input.
constexpr WidgetRow kRingModRows[] = {
    knob(306, 0, sharedKnob(0), 6, 25, "RINGMOD_FREQ"),
    knob(307, 0, sharedKnob(0), 6, 71, "RINGMOD_DEPTH"),
    modulation(778, 0, 308, 0, kModulationJack, 18, 127, "FM", "INPUT_FM_RINGMOD", "RINGMOD_FM_AMOUNT"),
    modulation(779, 0, 309, 0, kModulationJack, 18, 150, "Depth", "INPUT_DEPTH_RINGMOD",
               "RINGMOD_DEPTH_AMOUNT"),
    input(776, 0, kPlainJack, 5, 211, "Input", kAudio, "INPUT_AUDIO_RINGMOD"),
    input(777, 0, kPlainJack, 5, 180, "Mult", kAudio, "INPUT_MULT_RINGMOD"),
    output(152, 0, kPlainJack, 32, 211, "Out", kAudio, 1, "OUT_RINGMOD"),
    toggle(390, 0, sharedSwitch(2), 34, 182, "RINGMOD_SURECH"),
};

// The steps differ by row. The mode steps by 1, threshold, time and both inputs by 2, and the
// three outputs by 3. The outputs 138, 139 and 140 therefore form a block per instance: follower 2
// gets 141, 142 and 143.
constexpr WidgetRow kSuiveurRows[] = {
    knob(758, 1, sharedKnob(8), 5, 29, "SUIVEUR1_MODE"),
    knob(295, 2, sharedKnob(0), 6, 79, "SUIVEUR1_SEUIL"),
    knob(294, 2, sharedKnob(5), 17, 124, "SUIVEUR1_TEMPS"),
    input(762, 2, kPlainJack, 4, 159, "Input", kAudio, "INPUT_SUIVEUR1"),
    input(763, 2, kPlainJack, 4, 194, "Control", kAudio, "INPUT_CONTROL_SUIVEUR1"),
    output(138, 3, kPlainJack, 33, 159, "Output", kAudio, 1, "OUT_SUIVEUR1"),
    menuOutput(139, 3, kTriggerJack, "Trigger env. follow.", kTrigger, "OUT_TRIGG_SUIVEUR1"),
    menuOutput(140, 3, kTriggerJack, "Trigger env. follow. inv", kTrigger, "OUT_TRIGG_INV_SUIVEUR1"),
    lamp(sharedSwitch(1), 33, 196),
};

// Steps mix in the same way: rate and glide by 2, the toggle and the output by 1, and both inputs
// by 3.
constexpr WidgetRow kSampleAndHoldRows[] = {
    knob(302, 2, sharedKnob(0), 6, 25, "SAMPLE1_RATE"),
    knob(303, 2, sharedKnob(1), 3, 135, "SAMPLE1_GLIDE"),
    toggle(379, 1, sharedSwitch(0), 26, 88, "SAMPLE1_TRIGG"),
    input(772, 3, kTriggerJack, 3, 89, "Trigger", kTrigger, "INPUT_TRIGG_SAMPLE1"),
    input(770, 3, kPlainJack, 4, 211, "Input", kAudio, "INPUT_SAMPLE1"),
    output(150, 1, kPlainJack, 32, 211, "Out", kAudio, 1, "OUT_SAMPLE1"),
};

// ---------------------------------------------------------------------------------------------
// Filters

constexpr StyleRow kFilterStyles[] = {
    knobStyle("F1", 6050, 54, 52, 64),
    knobStyle("F2", 6004, 44, 45, 64),
    knobStyle("F3", 6052, 46, 44, 7).jumping(),
    knobStyle("F4", 6053, 46, 44, 2).jumping().stepped(),
    knobStyle("F5", 6005, 27, 24, 64),
    WidgetTable::connectorStyle("C0", 9000, 19, 19),
    WidgetTable::connectorStyle("C1", 9002, 20, 20, 64),
    WidgetTable::selectStyle("FS", 4020, 18, 11, 10),
};
// F3 and F4 share a bitmap size; F3 is jumping, and F4 is jumping and stepped. Types 0 and 3
// differ only in which one the Mode knob uses.
constexpr KnobRef F1 = own<AKnobStyle>(kFilterStyles, "F1"), F2 = own<AKnobStyle>(kFilterStyles, "F2"),
                  F3 = own<AKnobStyle>(kFilterStyles, "F3"), F4 = own<AKnobStyle>(kFilterStyles, "F4"),
                  F5 = own<AKnobStyle>(kFilterStyles, "F5");
// C0 serves the filter's audio input and output, C1 its four modulation jacks.
constexpr ConnectorRef C0 = own<ACableConnectorStyle>(kFilterStyles, "C0"),
                       C1 = own<ACableConnectorStyle>(kFilterStyles, "C1");
constexpr SelectRef FS = own<ASelectStyle>(kFilterStyles, "FS");

// The order of these rows is relied on. Entries 0 to 4 are the inputs the header indexes (1 is the
// first FM, 2 the second FM, 4 the resonance modulation), and the output comes last. FM 1 and the
// resonance modulation share the place (20, 191), and each type shows only one of them.
constexpr WidgetRow kFilterJacks[] = {
    input(577, 5, C0, 4, 168, "Input", kAudio, "INPUT_FILTRE1"),
    modulation(574, 5, 43, 7, C1, 20, 191, "Freq. modulation 1", "IN_FM1_FILTRE1", "AMOUNT_FM1_FILTRE1"),
    modulation(575, 5, 44, 7, C1, 54, 191, "Freq. modulation 2", "IN_FM2_FILTRE1", "AMOUNT_FM2_FILTRE1"),
    modulation(576, 5, 45, 7, C1, 77, 191, "Freq. modulation 3", "IN_FM3_FILTRE1", "AMOUNT_FM3_FILTRE1"),
    modulation(573, 5, 46, 7, C1, 20, 191, "Res. modulation", "IN_RM1_FILTRE1", "AMOUNT_RES_FILTRE1"),
    output(45, 1, C0, 92, 168, "Output", kAudio, 2, "OUT_FILT1_OUTPUT"),
};

// Places and styles come from the type layouts.
constexpr WidgetRow kFilterKnobs[] = {
    knob(40, 7, F1, 0, 0, "FREQ_FILTRE1"),
    knob(41, 7, F2, 0, 0, "RES_FILTRE1"),
    knob(409, 1, F3, 0, 0, "TYPE_FILTRE1"),
    knob(42, 7, F5, 0, 0, "GAIN_FILTRE1"),
};

// Labels of the two filter selects: "No" plus four choices each.
constexpr const char* kKeyboardChoices[] = {"No", "K1", "K2", "K3", "K4"};
constexpr const char* kSequencerChoices[] = {"No", "S1", "S2", "S3", "S4"};
// Both selects step by 4, the same as Filter::kSelectStride.
constexpr WidgetRow kFilterSelects[] = {
    WidgetTable::select(454, FS, at(76, 226), kKeyboardChoices, "CHOIX_KEYB_FILTRE1").stepping(4),
    WidgetTable::select(455, FS, at(95, 226), kSequencerChoices, "CHOIX_SEQ_FILTRE1").stepping(4),
};

using Filter::Cutoff;
using Filter::Gain;
using Filter::KnobPlace;
using Filter::Mode;
using Filter::Resonance;

// The knob field indexes kFilterKnobs, so the KnobIndex order (Cutoff, Resonance, Mode, Gain) must
// match that array's rows. Types 1 and 2 list only two knobs and one knob.
constexpr KnobPlace kType0Knobs[] = {
    {Cutoff, 59, 97, F1}, {Resonance, 2, 97, F1}, {Mode, 36, 41, F3}, {Gain, 47, 158, F5}};
constexpr KnobPlace kType1Knobs[] = {{Cutoff, 30, 43, F1}, {Resonance, 70, 103, F2}};
constexpr KnobPlace kType2Knobs[] = {{Cutoff, 29, 43, F1}};
constexpr KnobPlace kType3Knobs[] = {
    {Cutoff, 59, 97, F1}, {Resonance, 2, 97, F1}, {Mode, 36, 41, F4}, {Gain, 47, 158, F5}};

// One entry per filter type, four in all to match Filter::kTypeCount. Types 0 and 3 show the
// resonance modulation and hide FM 1, with the second FM jack at x 54. Types 1 and 2 do the
// reverse, with that jack at x 49.
constexpr Filter::TypeLayout kFilterTypes[] = {
    {2503, Filter::kResonanceInput, Filter::kFirstFmInput, 54, kType0Knobs},
    {2500, Filter::kFirstFmInput, Filter::kResonanceInput, 49, kType1Knobs},
    {2501, Filter::kFirstFmInput, Filter::kResonanceInput, 49, kType2Knobs},
    {2502, Filter::kResonanceInput, Filter::kFirstFmInput, 54, kType3Knobs},
};

} // namespace

// Fields in order: class name, background, title bitmap (-1 for none), input and output
// categories, numbered, own styles and rows.
const ModuleLayout kLfo{"Panel2ULFO", 2511, -1, "LFO 1", "LFO 1", false, kLfoStyles, kLfoRows};
const ModuleLayout kBode{"Panel2UBode",  2506,  -1,          "Bode shifter",
                         "Bode shifter", false, kBodeStyles, kBodeRows};
const ModuleLayout kFormant{"Panel2UFormant", 2507, -1, "Formant", "Formant", false, {}, kFormantRows};
// The envelope is numbered. Instance 2, for example, gets the categories "Envelope 3" and the
// title bitmap 2606; the trailing space in the name lets the number follow it.
const ModuleLayout kEnvelope{"Panel1UEnv", 2512, 2604, "Envelope ", "Envelope ", true, {}, kEnvelopeRows};
// The input and output categories differ here: "Trig" for the inputs and "Trigger Delay" for the
// outputs.
const ModuleLayout kTrig{"Panel1UTrig", 2513, -1, "Trig", "Trigger Delay", false, {}, kTrigRows};
const ModuleLayout kNoise{"Panel1UNoise", 2514, -1, "Noise", "Noise", false, {}, kNoiseRows};
const ModuleLayout kRingMod{"Panel1URingMod", 2508, -1, "Ring mod", "Ring mod", false, {}, kRingModRows};
// Numbered like the envelope: follower instance k shows title 2610 + k and the categories "Env.
// Follower " followed by k + 1.
const ModuleLayout kSuiveur{"Panel1USuiveur", 2509, 2610, "Env. Follower ",
                            "Env. Follower ", true, {},   kSuiveurRows};
const ModuleLayout kSampleAndHold{"Panel1USampleAndHold", 2510, 2614, "Sample and hold ",
                                  "Sample and hold ",     true, {},   kSampleAndHoldRows};

namespace Filter {
// Spans over the anonymous-namespace arrays, so that the header can expose the filter tables as
// extern constants.
const std::span<const StyleRow> kOwnStyles{kFilterStyles};
const std::span<const WidgetRow> kJacks{kFilterJacks};
const std::span<const WidgetRow> kKnobs{kFilterKnobs};
const std::span<const WidgetRow> kSelects{kFilterSelects};
const std::span<const TypeLayout> kTypes{kFilterTypes};
} // namespace Filter

// Builds one widget per row with widgetOf(row, k), reserving the row count first. Only rows of
// kind Output take outputCategory; every other kind, knobs and lamps included, is given
// inputCategory.
std::vector<Widget> instance(std::span<const WidgetRow> rows, int k, const std::string& inputCategory,
                             const std::string& outputCategory) {
    std::vector<Widget> widgets;
    widgets.reserve(rows.size());
    for (const WidgetRow& row : rows) {
        Widget& w = widgets.emplace_back(WidgetTable::widgetOf(row, k));
        w.category = row.kind == WidgetKind::Output ? outputCategory : inputCategory;
    }
    return widgets;
}

std::vector<Widget> instance(const ModuleLayout& layout, int k) {
    // The suffix is added only for numbered layouts. kSampleAndHold with k = 1 gives "Sample and
    // hold 2", while kNoise keeps "Noise" for any k.
    const std::string suffix = layout.numbered ? std::to_string(k + 1) : std::string();
    return instance(layout.rows, k, layout.inputCategory + suffix, layout.outputCategory + suffix);
}

} // namespace ModuleLayouts
