/*
 * Declares the editor's three pages as compile-time tables: the modules page kDesign, the
 * sequencer page kSequencer and the keyboard page kKeyboard. Each page lists its own styles by
 * label and refers to them through own<>, or to the shared styles of EditorStyles through
 * sharedKnob, sharedSwitch and the jack constants. A widget row binds a style, a place, an id and
 * a keyword. times(n, step) repeats a row n times with its ids stepped, every and across move each
 * copy, and PageBuilder expands the rows into widgets. The keyboard page's note names are built at
 * compile time as well.
 */
#include "editor/PageLayouts.h"

#include "editor/EditorStyles.h"

#include <array>

namespace PageLayouts {

using namespace WidgetTable;
using EditorStyles::kAudioJack;
using EditorStyles::kModulationJack;
using EditorStyles::kSyncJack;
using EditorStyles::kTriggerJack;
using EditorStyles::sharedKnob;
using EditorStyles::sharedSwitch;

namespace {

/// The selects of the pages: 11 pixels high, font size 10.
constexpr StyleRow pageSelect(const char* label, int bitmap, int width) {
    // Every page select shares this height and font size, so only the label, bitmap and width
    // differ between them.
    return selectStyle(label, bitmap, width, 11, 10);
}

// Angles of the small knobs: from 0.3 pi to 1.7 pi, and of style H: from pi / 3 to 5 pi / 3.
constexpr float kSmallStart = 0.9424778f, kSmallEnd = 5.3407073f;
// Both pairs are centred on pi: 0.3 pi plus 1.7 pi, and pi / 3 plus 5 pi / 3, each sum to 2 pi.
constexpr float kThirdStart = 1.0471976f, kThirdEnd = 5.2359877f;

} // namespace

// ---------------------------------------------------------------------------------------------
// The modules page

namespace {
namespace D {

// The page holds knobs A..H, switches S1..S4, a lamp and a select, each under the label the
// references below look it up by. G takes the small-knob sweep and H the pi / 3 sweep defined
// above.
constexpr StyleRow kStyles[] = {
    knobStyle("A", 6001, 44, 42, 64),
    knobStyle("B", 6010, 52, 51, 64),
    knobStyle("C", 6011, 50, 50, 64),
    knobStyle("D", 6012, 53, 41, 6).turning(1.57f, 4.71f).jumping(),
    knobStyle("E", 6022, 49, 43, 64),
    knobStyle("F", 6023, 44, 39, 64),
    knobStyle("G", 6024, 26, 25, 64).turning(kSmallStart, kSmallEnd).centred(10, 9),
    knobStyle("H", 6003, 46, 45, 64).turning(kThirdStart, kThirdEnd),
    switchStyle("S1", 4004, 44, 26, 3),
    switchStyle("S2", 4005, 30, 15, 2),
    switchStyle("S3", 4006, 22, 29, 2),
    switchStyle("S4", 4008, 30, 14, 2).reversedFrames(),
    lampStyle("L"),
    pageSelect("T", 4020, 18),
};

constexpr KnobRef A = own<AKnobStyle>(kStyles, "A"), B = own<AKnobStyle>(kStyles, "B"),
                  C = own<AKnobStyle>(kStyles, "C"), D = own<AKnobStyle>(kStyles, "D"),
                  E = own<AKnobStyle>(kStyles, "E"), F = own<AKnobStyle>(kStyles, "F"),
                  G = own<AKnobStyle>(kStyles, "G"), H = own<AKnobStyle>(kStyles, "H");
// Each reference names the style type its label should have. The lamp L is taken as a switch
// style, because lamp rows take a SwitchRef; the sequencer's step lamps likewise use shared switch
// style 1.
constexpr SwitchRef S1 = own<ASwitchStyle>(kStyles, "S1"), S2 = own<ASwitchStyle>(kStyles, "S2"),
                    S3 = own<ASwitchStyle>(kStyles, "S3"), S4 = own<ASwitchStyle>(kStyles, "S4"),
                    L = own<ASwitchStyle>(kStyles, "L");
constexpr SelectRef T = own<ASelectStyle>(kStyles, "T");

// Oscillator drivers 1..3 (ids from 930, 972, 1014) and oscillators 1..9: x of each.
constexpr int kDriverFrequencyX[] = {29, 270, 510};
// The driver arrays hold one x per driver and the oscillator arrays one x per oscillator, in
// repeat order. Each array must therefore have as many entries as the times count of the rows that
// use it: three or nine.
constexpr int kDriverWidthX[] = {31, 272, 513};
constexpr int kDriverRangeX[] = {40, 281, 521};
constexpr int kDriverKeyboardX[] = {35, 277, 519};
constexpr int kDriverSequencerX[] = {54, 296, 538};
constexpr int kDriverFmX[] = {30, 272, 513};
constexpr int kDriverPwmX[] = {57, 299, 539};
// Oscillator k's tune takes 62 + 11 (k - 1) and its chord 64 + 11 (k - 1), the same step of 11
// that OscillatorDrivers uses for the frequency and width targets. Oscillator 3 therefore gets 84
// and 86. Oscillator 1's knobs run 61..71, from width to the PWM 2 amount, with the FM 4 and FM 5
// amounts on 68 and 69.
constexpr int kTuneX[] = {89, 150, 210, 330, 390, 450, 570, 630, 690};
// The range knobs take ids 391..399 and the sync switches 400..408, one per oscillator.
constexpr int kRangeX[] = {89, 149, 209, 330, 390, 450, 570, 630, 690};
constexpr int kSyncSwitchX[] = {89, 150, 210, 331, 391, 451, 571, 632, 692};
// Each oscillator owns five output ids from 5 (k - 1): SAW, SQR, SIN, TRI and sync, in that order.
// Oscillator 9's SIN is therefore 2 + 5 x 8 = 42. The four waves share this x and differ only in
// y.
constexpr int kOutputX[] = {116, 176, 236, 357, 417, 477, 597, 658, 718};
// Oscillator inputs step by 8. Oscillator 1's cables are 588..595: FM 1..3 on 588..590 (set
// through the drivers), FM 4 and 5 on 591 and 592, PWM 1 and 2 on 593 and 594, and sync on 595.
constexpr int kSyncInputX[] = {90, 151, 211, 332, 392, 452, 572, 633, 693};
constexpr int kFmX[] = {91, 152, 212, 333, 393, 453, 573, 634, 694};

// This equals OscillatorDrivers::kGroupStride, so repeating a driver row three times with this
// step walks 930 + m, 972 + m and 1014 + m: the same member in each group. In kMembers order, 930
// is the keyboard choice, 931 the sequencer choice, 932 the frequency, 933 the chord range and 934
// the width. 935..939 are the PWM and FM cables and 940..944 their amounts. Any other step would
// reach ids that are not drivers.
constexpr int kDriverStep = 42;
// The choice selects of drivers 930 and 931 (members 0 and 1) list these texts in this order.
constexpr const char* kKeyboardChoices[] = {"LFO", "No", "K1", "K2", "K3", "K4"};
constexpr const char* kSequencerChoices[] = {"No", "S1", "S2", "S3", "S4"};

// These are the colour indexes the outputs take: red for the oscillator and external outputs,
// green for LFO 2 and blue for the mixer. The other outputs set no colour.
constexpr int kRed = 1, kGreen = 3, kBlue = 4;

// Ids of repeated rows climb by the step given to times. The mixer's 16 channels, 50 pixels apart,
// take inputs 664..679, AM cables 680..695 with gains 206..221, channel gains 190..205 and outputs
// 57..72. VCA 1's parameters sit on 0..7 and VCA 2's 8 above, so attack is 0 and 8; the pans are
// 161 and 162. The 15 links, numbered from 2, take 526..540, the clips 541..556 and the inverts
// 557..572. Outputs 117..120 are the pad outputs ZalkConnectionManager labels, and toggles
// 346..353 are the bus-send pairs of EditorParams.
constexpr WidgetRow kRows[] = {
    // Driver frequencies, oscillator tunes (with the chord) and ranges.
    knob(932, B, box(0, 306, 52, 51), "FREQ_OSC%d")
        .times(3, kDriverStep)
        .across(kDriverFrequencyX)
        .numberedFrom(1, 3)
        .named("Osc Driver %d Frequency"),
    doubleKnob(62, 64, C, at(0, 306), "TUNE_OSC%d", "ACCORD_OSC%d")
        .times(9, 11, 11)
        .across(kTuneX)
        .named("Osc %d Tune"),
    knob(391, D, at(0, 367), "RANGE_OSC%d").times(9, 1).across(kRangeX),

    // VCA envelopes: attack, decay, sustain and release of VCA 1 and VCA 2; then slope time,
    // slope level, pan and level of VCA 1, then of VCA 2.
    knob(0, E, at(871, 294), "TEMPS_ATTAQUE_VCA%d").times(2, 8).every(61, 0),
    knob(2, E, at(871, 337), "TEMPS_DECAY_VCA%d").times(2, 8).every(61, 0),
    knob(5, F, at(874, 425), "NIVEAU_SUSTAIN_VCA%d").times(2, 8).every(61, 0),
    knob(3, E, at(872, 380), "TEMPS_RELEASE_VCA%d").times(2, 8).every(61, 0),
    knob(1, G, at(873, 468), "TEMPS_SLOP_VCA%d").times(2, 8).every(60, 0).joinedWith(3),
    knob(4, G, at(899, 468), "NIVEAU_SLOP_VCA%d").times(2, 8).every(60, 0),
    knob(161, G, at(899, 524), "ROUTAGE_PAN_VCA%d").times(2, 1).every(60, 0),
    knob(6, E, at(874, 569), "VOLUME_VCA%d").times(2, 8).every(60, 0),

    // LFO 2 and the driver widths.
    knob(230, H, at(814, 311), "RATE_LFO2"),
    knob(934, H, at(0, 386), "WIDTH_OSC%d").times(3, kDriverStep).across(kDriverWidthX).numberedFrom(1, 3),
    toggle(386, S1, at(760, 325), "SYNC_TEMPO_LFO2"),
    knob(232, A, at(818, 372), "DELAI_LFO2"),
    knob(231, A, at(771, 429), "WIDTH_LFO2"),
    knob(233, A, at(818, 429), "FADE_LFO2"),

    // Mixer jacks, channel by channel.
    input(664, kAudioJack, box(66, 528, 19, 19), "In %d", kAudio, "Mixer", "INPUT%d_SUPERMIXE")
        .times(16, 1)
        .every(50, 0)
        .joinedWith(2),
    modulation(680, 206, kModulationJack, box(54, 592, 19, 19), "Mod %d", "Mixer", "IN_AM%d_SUPERMIXE",
               "GAIN_AM%d_SUPERMIXE")
        .times(16, 1, 1)
        .every(50, 0),
    output(57, kAudioJack, box(78, 592, 19, 19), "Out %d", kAudio, "Mixer", "OUT_SUPERMIXE_OUTPUT%d")
        .times(16, 1)
        .every(50, 0)
        .colour(kBlue),

    // Oscillator outputs, oscillator by oscillator.
    output(2, kAudioJack, at(0, 422), "Osc %d SIN", kAudio, "Osc", "OUT_OSC%d_SIN")
        .times(9, 5)
        .across(kOutputX)
        .colour(kRed)
        .joinedWith(3),
    output(3, kAudioJack, at(0, 443), "Osc %d TRI", kAudio, "Osc", "OUT_OSC%d_TRI")
        .times(9, 5)
        .across(kOutputX)
        .colour(kRed),
    output(0, kAudioJack, at(0, 464), "Osc %d SAW", kAudio, "Osc", "OUT_OSC%d_SAW")
        .times(9, 5)
        .across(kOutputX)
        .colour(kRed),
    output(1, kAudioJack, at(0, 485), "Osc %d SQR", kAudio, "Osc", "OUT_OSC%d_SQR")
        .times(9, 5)
        .across(kOutputX)
        .colour(kRed),
    menuOutput(4, kAudioJack, "Osc %d sync", kSync, "Osc", "OUT_OSC%d_SYNCHRO").times(9, 5).colour(kRed),
    input(595, kSyncJack, at(0, 442), "Osc %d synchro", kSync, "Osc", "IN_SYNC_OSC%d")
        .times(9, 8)
        .across(kSyncInputX),
    modulation(591, 68, kModulationJack, at(0, 464), "Osc %d FM 1", "Osc", "IN_FM4_OSC%d", "AMOUNT_FM4_OSC%d")
        .times(9, 8, 11)
        .across(kFmX),
    modulation(592, 69, kModulationJack, at(0, 485), "Osc %d FM 2", "Osc", "IN_FM5_OSC%d", "AMOUNT_FM5_OSC%d")
        .times(9, 8, 11)
        .across(kFmX),

    // Driver modulation inputs, driver by driver.
    modulation(937, 940, kModulationJack, at(0, 436), "Driver %d FM 1", "Osc", "IN_FM1_OSC%d",
               "AMOUNT_FM1_OSC%d")
        .times(3, kDriverStep, kDriverStep)
        .across(kDriverFmX)
        .numberedFrom(1, 3)
        .joinedWith(4),
    modulation(938, 941, kModulationJack, at(0, 457), "Driver %d FM 2", "Osc", "IN_FM2_OSC%d",
               "AMOUNT_FM2_OSC%d")
        .times(3, kDriverStep, kDriverStep)
        .across(kDriverFmX)
        .numberedFrom(1, 3),
    modulation(939, 942, kModulationJack, at(0, 478), "Driver %d FM 3", "Osc", "IN_FM3_OSC%d",
               "AMOUNT_FM3_OSC%d")
        .times(3, kDriverStep, kDriverStep)
        .across(kDriverFmX)
        .numberedFrom(1, 3),
    modulation(935, 943, kModulationJack, at(0, 436), "Driver %d PWM 1", "Osc", "IN_PWM1_OSC%d",
               "AMOUNT_PWM1_OSC%d")
        .times(3, kDriverStep, kDriverStep)
        .across(kDriverPwmX)
        .numberedFrom(1, 3),
    modulation(936, 944, kModulationJack, at(0, 457), "Driver %d PWM 2", "Osc", "IN_PWM2_OSC%d",
               "AMOUNT_PWM2_OSC%d")
        .times(3, kDriverStep, kDriverStep)
        .across(kDriverPwmX)
        .numberedFrom(1, 3),

    // Bottom row: keyboard, sequencer and joystick outputs, the sequencer's modulation input.
    output(84, kAudioJack, at(45, 646), "Velocity", kAudio, "Keyboard", "OUT_VELOCITE"),
    output(85, kAudioJack, at(91, 646), "After Touch", kAudio, "Keyboard", "OUT_AFTER_TOUCH"),
    output(83, kAudioJack, at(137, 646), "Modulation Wheel", kAudio, "Keyboard", "OUT_MOLETTE"),
    output(73, kAudioJack, at(203, 646), "Keyboard follow %d", kAudio, "Keyboard", "OUT_SUIVIT_CLAVIER%d")
        .times(4, 1)
        .every(23, 0),
    output(104, kAudioJack, at(338, 646), "Sequencer output %d", kAudio, "Sequencer", "OUT_SEQUENCE_OUTPUT%d")
        .times(4, 1)
        .every(23, 0),
    output(117, kAudioJack, at(503, 646), "Joystick 1 X", kAudio, "Keyboard", "OUT_PAD2D1_X"),
    output(118, kAudioJack, at(526, 646), "Joystick 1 Y", kAudio, "Keyboard", "OUT_PAD2D1_Y"),
    output(119, kAudioJack, at(549, 646), "Joystick 2 X", kAudio, "Keyboard", "OUT_PAD2D2_X"),
    output(120, kAudioJack, at(572, 646), "Joystick 2 Y", kAudio, "Keyboard", "OUT_PAD2D2_Y"),
    modulation(754, 242, kModulationJack, at(430, 646), "Sequencer FM", "Sequencer",
               "INPUT_FM_LFO_SEQUENCEUR", "AMOUNT_FM_LFO_SEQUENCEUR"),

    // LFO 2 outputs; VCA inputs, outputs and envelope triggers; LFO 2 modulation inputs.
    output(99, kAudioJack, at(754, 486), "SIN", kAudio, "LFO 2", "OUT_LFO2_SIN").colour(kGreen),
    output(102, kAudioJack, at(776, 486), "TRI", kAudio, "LFO 2", "OUT_LFO2_TRI").colour(kGreen),
    output(100, kAudioJack, at(798, 486), "SAW", kAudio, "LFO 2", "OUT_LFO2_SAW").colour(kGreen),
    output(101, kAudioJack, at(820, 486), "SQR", kAudio, "LFO 2", "OUT_LFO2_SQR").colour(kGreen),
    output(103, kAudioJack, at(842, 486), "S&H", kAudio, "LFO 2", "OUT_LFO2_SH").colour(kGreen),
    input(660, kAudioJack, at(901, 552), "Input", kAudio, "VCA %d", "INPUT_VCA%d")
        .times(2, 1)
        .every(61, 0)
        .joinedWith(1),
    modulation(662, 7, kModulationJack, at(875, 552), "Mod", "VCA %d", "INPUT_AM_VCA%d", "AMOUNT_AM_VCA%d")
        .times(2, 1, 8)
        .every(60, 0),
    output(49, kAudioJack, at(902, 498), "Out", kAudio, "VCA %d", "OUT_ADSR_VCA%d_OUTPUT")
        .times(2, 1)
        .every(60, 0),
    modulation(716, 234, kModulationJack, at(772, 383), "FM", "LFO 2", "INPUT_FM_LFO2", "AMOUNT_FM_LFO2"),
    modulation(717, 235, kModulationJack, at(751, 442), "PWM", "LFO 2", "INPUT_PWM_LFO2", "AMOUNT_PWM_LFO2"),
    input(699, kTriggerJack, at(875, 498), "Envelope VCA %d", kTrigger, "Trigg", "IN_TRIGG_ADSR_VCA%d")
        .times(2, 1)
        .every(60, 0),

    // The trigger outputs of the connection menus.
    menuOutput(121, kTriggerJack, "External Sequencer Start", kTrigger, "External Sequencer",
               "OUT_TRIGG_EXTERN1"),
    menuOutput(122, kTriggerJack, "External Sequencer Stop", kTrigger, "External Sequencer",
               "OUT_TRIGG_EXTERN2"),
    menuOutput(123, kTriggerJack, "LFO 1 sync", kTrigger, "LFO 1", "OUT_LFO1_TRIGG"),
    menuOutput(124, kTriggerJack, "LFO 2 sync", kTrigger, "LFO 2", "OUT_LFO2_TRIGG"),
    menuOutput(125, kTriggerJack, "Osc %d sync", kTrigger, "Oscillator", "OUT_OSC%d_TRIGG").times(9, 1),
    menuOutput(134, kTriggerJack, "VCA Envelope %d end", kTrigger, "VCA Envelope", "OUT_FIN%d_TRIGG")
        .times(2, 1),

    // Switches: driver chord ranges, oscillator sync, mixer link, invert and clip, VCA soft clip.
    toggle(933, S2, at(0, 363), "RANGE_ACCORD_OSC%d")
        .times(3, kDriverStep)
        .across(kDriverRangeX)
        .numberedFrom(1, 3),
    toggle(400, S3, at(0, 412), "SYNC_ON_OSC%d").times(9, 1).across(kSyncSwitchX),
    toggle(526, sharedSwitch(4), at(93, 514), "LINK%d_SUPERMIXE").times(15, 1).every(50, 0).numberedFrom(2),
    toggle(557, sharedSwitch(3), at(93, 546), "INV%d_SUPERMIXE").times(16, 1).every(50, 0),
    toggle(541, sharedSwitch(2), at(93, 530), "CLIP%d_SUPERMIXE").times(16, 1).every(50, 0),
    toggle(354, sharedSwitch(2), at(878, 527), "CLIP_VCA%d").times(2, 1).every(61, 0),

    // Mixer gains, driver selectors, lamps, A440, external and final outputs.
    knob(190, A, box(53, 550, 44, 42), "GAIN%d_SUPERMIXE").times(16, 1).every(50, 0),
    select(930, T, at(0, 499), kKeyboardChoices, "CHOIX_KEYB_OSC%d")
        .times(3, kDriverStep)
        .across(kDriverKeyboardX)
        .numberedFrom(1, 3)
        .joinedWith(1),
    select(931, T, at(0, 499), kSequencerChoices, "CHOIX_SEQ_OSC%d")
        .times(3, kDriverStep)
        .across(kDriverSequencerX)
        .numberedFrom(1, 3),
    lamp(L, at(773, 307), Design::kLfoLamp),
    toggle(356, S4, at(612, 650), nullptr),
    output(136, kAudioJack, at(692, 646), "Ext Left", kAudio, "Ext audio", "OUT_EXTERNE_LEFT").colour(kRed),
    output(137, kAudioJack, at(751, 646), "Ext Right", kAudio, "Ext audio", "OUT_EXTERNE_RIGHT").colour(kRed),
    output(157, kAudioJack, at(892, 646), "Out ZFG Left", kAudio, "Ext audio", "OUT_ZFG_LEFT").colour(kRed),
    output(158, kAudioJack, at(951, 646), "Out ZFG Right", kAudio, "Ext audio", "OUT_ZFG_RIGHT").colour(kRed),
    lamp(L, at(711, 647), Design::kInputLamp).times(2, 0).every(59, 0),
};

} // namespace D
} // namespace

// Menu-only outputs have no place. The trigger outputs 121..135 run without gaps: 125..133 for the
// nine oscillators, and 134 and 135 for the envelope ends. The two input lamps keep one id (step
// 0) and sit 59 pixels apart, the distance from Ext Left at 692 to Ext Right at 751.
const PageLayout kDesign{"ZalkDesignPanel", D::kStyles, D::kRows};

// ---------------------------------------------------------------------------------------------
// The sequencer page

namespace {
namespace S {

// The sequencer page's styles include its own jack J and lamp L beside the knobs, switches and
// selects. C takes the same small-knob sweep and centre as the modules page's G.
constexpr StyleRow kStyles[] = {
    knobStyle("A", 6004, 44, 45, 64),
    knobStyle("B", 6050, 54, 52, 64),
    knobStyle("C", 6005, 27, 24, 64).turning(kSmallStart, kSmallEnd).centred(10, 9),
    switchStyle("S1", 4000, 40, 29, 2),
    switchStyle("S2", 4001, 40, 29, 2),
    switchStyle("S3", 4002, 40, 29, 2),
    switchStyle("S4", 4007, 44, 31, 3),
    switchStyle("S5", 4008, 30, 14, 2),
    switchStyle("K1", 4012, 21, 21, 2),
    switchStyle("K2", 4011, 21, 21, 2),
    pageSelect("T1", 4020, 18),
    pageSelect("T2", 4021, 22),
    connectorStyle("J", 9001, 21, 21).connectedFrame(),
    lampStyle("L"),
};

constexpr KnobRef A = own<AKnobStyle>(kStyles, "A"), B = own<AKnobStyle>(kStyles, "B"),
                  C = own<AKnobStyle>(kStyles, "C");
constexpr SwitchRef S1 = own<ASwitchStyle>(kStyles, "S1"), S2 = own<ASwitchStyle>(kStyles, "S2"),
                    S3 = own<ASwitchStyle>(kStyles, "S3"), S4 = own<ASwitchStyle>(kStyles, "S4"),
                    S5 = own<ASwitchStyle>(kStyles, "S5"), K1 = own<ASwitchStyle>(kStyles, "K1"),
                    K2 = own<ASwitchStyle>(kStyles, "K2"), L = own<ASwitchStyle>(kStyles, "L");
constexpr SelectRef T1 = own<ASelectStyle>(kStyles, "T1"), T2 = own<ASelectStyle>(kStyles, "T2");
// Every sequencer input and menu output draws with this jack style.
constexpr ConnectorRef J = own<ACableConnectorStyle>(kStyles, "J");

// These are the frequencies of the 14 bands, band 1 first. The gain and Q rows start at band 2 and
// take their names from kBandHz + 1, so band 2 reads "125 Hz Band Gain" and band 13 "5600 Hz Band
// Gain". Bands 1 and 14 are named by hand. Gains take 163..176; the Q knobs take 177..188, for
// bands 2..13 only.
constexpr int kBandHz[] = {85, 125, 175, 250, 350, 500, 700, 1000, 1400, 2000, 2800, 4000, 5600, 8000};
// Ten texts for the next-step selects; the next-step knobs use the same ids, 360..367.
constexpr const char* kNextStep[] = {"--", "1", "2", "3", "4", "5", "6", "7", "8", "ran"};
// Each step owns four ids from 722 + 4 (s - 1): ATTENTE, LIAISON, REPET and the step's trigger
// input. Step 2 therefore uses 726..729.
constexpr const char* kWait[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
// These are the twelve entries of the select on id 718.
constexpr const char* kOutput4[] = {"L123", "L321", "L12", "L13", "L23",  "C123",
                                    "C321", "C12",  "C13", "C23", "rand", "--"};
// Pixels between neighbouring steps, shared by every per-step row, lamp and input.
constexpr int kStep = 44;

// The step grid gives each step three ids, one per line, from 249 + 3 (s - 1), so step 8 holds
// 270..272 and the delay starts at 273. Delay keywords count from 0, giving DELAI_FREQ0 and
// DELAI_FREQ1. The chorus and phaser sets are built but kept out of the page. Their knobs overlap
// between x 884 and 972, so adding both sets would stack them. The eight step lamps keep one id
// and sit one step apart.
constexpr WidgetRow kRows[] = {
    // The step grid: lines 1, 2 and 3 step by step, then the next-step knobs; the glides.
    knob(249, A, at(88, 39), "SORTIE1_PAS%d_SEQUENCEUR").times(8, 3).every(kStep, 0).joinedWith(2),
    knob(250, A, at(88, 84), "SORTIE2_PAS%d_SEQUENCEUR").times(8, 3).every(kStep, 0),
    knob(251, A, at(88, 129), "SORTIE3_PAS%d_SEQUENCEUR").times(8, 3).every(kStep, 0),
    knob(360, A, at(88, 235), "SUIVANT_PAS%d_SEQUENCEUR").times(8, 1).every(kStep, 0),
    knob(237, A, box(495, 39, 44, 45), "LISSAGE1_SEQUENCEUR"),
    knob(238, A, box(495, 85, 44, 45), "LISSAGE2_SEQUENCEUR"),
    knob(239, A, box(495, 129, 44, 45), "LISSAGE3_SEQUENCEUR"),
    knob(240, A, box(495, 188, 44, 45), "LISSAGE4_SEQUENCEUR"),

    // The fixed filter bank: gains of bands 2..13 in four columns of three, bands 1 and 14, the
    // Q knobs, the volume and the two bus switches.
    knob(164, A, at(575, 39), "RES_GAIN_BANDE%d")
        .times(12, 1)
        .every(44, 75)
        .columnsOf(3)
        .numberedFrom(2)
        .named("%d Hz Band Gain", kBandHz + 1),
    knob(163, C, at(548, 128), "RES_GAIN_BANDE1").named("85 Hz Band Gain"),
    knob(176, C, at(755, 128), "RES_GAIN_BANDE14").named("8000 Hz Band Gain"),
    knob(177, C, at(587, 85), "RES_QUAL_BANDE%d")
        .times(12, 1)
        .every(44, 75)
        .columnsOf(3)
        .numberedFrom(2)
        .named("%d Hz Band Q", kBandHz + 1),
    knob(189, C, at(675, 282), "RES_VOLUME").named("Filter Bank Gain"),
    toggle(352, S1, box(570, 274, 40, 29), "RES_VCA1"),
    toggle(353, S2, box(613, 274, 40, 29), "RES_VCA2"),

    // The delay.
    knob(273, A, box(789, 69, 44, 45), "DELAI_FREQ%d").times(2, 1).every(44, 0).numberedFrom(0),
    knob(275, A, box(789, 119, 44, 45), "DELAI_LEVEL%d").times(2, 1).every(44, 0).numberedFrom(0),
    knob(277, A, box(789, 169, 44, 45), "DELAI_CROSS%d").times(2, 1).every(44, 0).numberedFrom(0),
    knob(279, A, box(789, 219, 44, 45), "DELAI_DRY"),
    knob(280, A, box(833, 219, 44, 45), "DELAI_WET"),
    toggle(350, S1, box(791, 274, 40, 29), "DELAI_VCA1"),
    toggle(351, S2, box(834, 274, 40, 29), "DELAI_VCA2"),
    toggle(384, S3, box(824, 34, 40, 29), "DELAI_SYNC_TEMPO"),

    // The chorus and the phaser sets, in set order, kept out of the page until shown.
    toggle(348, S4, at(907, 29), "CHORUS_TYPE").kept(Sequencer::kChorusSet),
    knob(283, A, box(906, 69, 44, 45), "CHORUS_RATE").kept(Sequencer::kChorusSet),
    knob(282, A, box(884, 119, 44, 45), "CHORUS_DELAI").kept(Sequencer::kChorusSet),
    knob(281, A, box(928, 119, 44, 45), "CHORUS_PROF").kept(Sequencer::kChorusSet),
    knob(284, A, box(884, 169, 44, 45), "CHORUS_STEREO_RATE").kept(Sequencer::kChorusSet),
    knob(285, A, box(928, 169, 44, 45), "CHORUS_STEREO_PROF").kept(Sequencer::kChorusSet),
    knob(287, A, box(928, 219, 44, 45), "CHORUS_WET").kept(Sequencer::kChorusSet),
    toggle(349, S5, at(937, 137), "PHASER_TYPE").kept(Sequencer::kPhaserSet),
    knob(290, sharedKnob(0), at(885, 119), "PHASER_RATE").kept(Sequencer::kPhaserSet),
    knob(292, sharedKnob(0), at(885, 69), "PHASER_AMOUNT").kept(Sequencer::kPhaserSet),
    knob(288, sharedKnob(0), at(929, 69), "PHASER_SWEEP").kept(Sequencer::kPhaserSet),
    knob(291, sharedKnob(0), at(929, 219), "PHASER_WET").kept(Sequencer::kPhaserSet),
    knob(289, sharedKnob(0), at(929, 169), "PHASER_RES").kept(Sequencer::kPhaserSet),
    knob(293, sharedKnob(0), at(885, 169), "PHASER_STEREO_PROF").kept(Sequencer::kPhaserSet),
    // Shown with either set: the dry knob and the bus switches.
    knob(286, A, box(884, 219, 44, 45), "CHORUS_DRY"),
    toggle(346, S1, box(886, 274, 40, 29), "CHORUS_VCA1"),
    toggle(347, S2, box(929, 274, 40, 29), "CHORUS_VCA2"),

    // Trigger inputs: steps, lines, clock on and off, next.
    input(725, J, at(79, 283), "Sequencer step %d", kTrigger, "Sequencer", "INPUT_TRIG_SET%d_SEQUENCEUR")
        .times(8, 4)
        .every(kStep, 0),
    input(719, J, at(451, 54), "Sequencer line %d", kTrigger, "Sequencer", "IN_TRIG_LIGNE%d_SEQUENCEUR")
        .times(3, 1)
        .every(0, 45),
    input(755, J, at(22, 156), "Sequencer LFO on", kTrigger, "Sequencer", "INPUT_TRIG_ON_LFO_SEQUENCEUR"),
    input(756, J, at(53, 156), "Sequencer LFO off", kTrigger, "Sequencer", "INPUT_TRIG_OFF_LFO_SEQUENCEUR"),
    input(757, J, at(45, 283), "Sequencer next", kTrigger, "Sequencer", "INPUT_TRIG_NEXT_SEQUENCEUR"),

    // Buttons, switches and selectors of the steps and lines.
    kick(371, K1, at(100, 283), "SET_PAS%d_SEQUENCEUR").times(8, 1).every(kStep, 0),
    kick(368, K1, at(472, 53), "SET_LIGNE%d_SEQUENCEUR").times(3, 1).every(0, 45),
    toggle(724, K2, at(101, 199), "REPET_PAS%d_SEQUENCEUR").times(8, 4).every(kStep, 0),
    toggle(723, K1, at(123, 174), "LIAISON_PAS%d_SEQUENCEUR").times(8, 4).every(kStep, 0),
    select(718, T2, at(472, 205), kOutput4, "TYPE_SORTIE4_SEQUENCEUR"),
    select(722, T1, at(83, 203), kWait, "ATTENTE_PAS%d_SEQUENCEUR").times(8, 4).every(kStep, 0),
    select(360, T1, at(101, 223), kNextStep, "SUIVANT_PAS%d_SEQUENCEUR").times(8, 1).every(kStep, 0),

    // The clock.
    kick(358, K1, at(22, 130), "ON_LFO_SEQUENCEUR").invertedSwitch(),
    kick(359, K2, at(53, 130), "OFF_LFO_SEQUENCEUR").invertedSwitch(),
    lamp(sharedSwitch(1), at(102, 21), Sequencer::kStepLamp).times(8, 0).every(kStep, 0),
    knob(236, B, at(19, 36), "RATE_LFO_SEQUENCEUR"),
    knob(241, A, at(25, 221), "TEMPS_SUSTAIN_SEQUENCEUR"),
    menuOutput(108, J, "Sequencer trigger", kTrigger, "Sequencer", "OUT_SEQUENCE_TRIGG"),
    menuOutput(109, J, "Sequencer step %d", kTrigger, "Sequencer", "OUT_SEQUENCE_TRIGG_PAS%d").times(8, 1),
    toggle(388, S3, at(34, 95), "SYNC_TEMPO_SEQUENCEUR"),
    toggle(387, sharedSwitch(5), at(33, 175), "PROGRESSION_SEQUENCEUR"),
    kick(814, K1, at(721, 282), nullptr),
    lamp(L, at(38, 17), Sequencer::kClockLamp),
};

} // namespace S
} // namespace

const PageLayout kSequencer{"ZalkSequencerPanel", S::kStyles, S::kRows};

// ---------------------------------------------------------------------------------------------
// The keyboard page

namespace {

/// "C-2" .. "G8": pitch class of i modulo 12, then the octave i / 12 - 2.
constexpr std::array<std::array<char, 5>, 128> makeNoteTexts() {
    constexpr const char* kClasses[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Five chars fit the longest text, "C#-2", plus its terminating nul. Value initialisation
    // leaves any unused tail chars zero.
    std::array<std::array<char, 5>, 128> texts{};
    for (int i = 0; i < 128; ++i) {
        auto& t = texts[static_cast<std::size_t>(i)];
        std::size_t n = 0;
        for (const char* c = kClasses[i % 12]; *c; ++c) {
            t[n++] = *c;
        }
        // Octaves run from -2 for notes 0..11 up to 8 for note 127 (127 / 12 - 2). One digit
        // therefore follows the pitch class, after a '-' for the first 24 notes.
        const int octave = i / 12 - 2;
        if (octave < 0) {
            t[n++] = '-';
            // '0' - octave turns -2 into '2', so note 0 gives "C-2" and note 13 gives "C#-1".
            t[n++] = static_cast<char>('0' - octave);
        } else {
            t[n++] = static_cast<char>('0' + octave);
        }
        t[n] = '\0';
    }
    return texts;
}
constexpr std::array<std::array<char, 5>, 128> kNoteTexts = makeNoteTexts();

// Each name points into kNoteTexts, a namespace-scope constant, so the pointers stay valid for the
// program's life.
constexpr std::array<const char*, 128> makeNotePointers() {
    std::array<const char*, 128> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = kNoteTexts[i].data();
    }
    return names;
}

} // namespace

namespace Keyboard {
// The name of note number i, for i from 0 to 127.
const std::array<const char*, 128> kNoteNames = makeNotePointers();
} // namespace Keyboard

namespace {
namespace K {

// The joystick, slider and display styles are written field by field with designated initialisers,
// and any field left unnamed takes its default. J here is the joystick, not a jack.
constexpr StyleRow kStyles[] = {
    knobStyle("W", 6000, 23, 75, 64),
    knobStyle("K", 6004, 44, 45, 64),
    {.label = "J",
     .kind = StyleKind::Joystick,
     .bitmap = 8000,
     .width = 84,
     .height = 81,
     .handleBitmap = 8001,
     .stickBitmap = 8002,
     .originX = 16,
     .originY = 14,
     .handleWidth = 22,
     .handleHeight = 19,
     .rangeX = 55,
     .rangeY = 52,
     .last = 9},
    {.label = "S",
     .kind = StyleKind::Slider,
     .bitmap = 3001,
     .width = 26,
     .height = 57,
     .handleLeft = 26,
     .handleTop = 15,
     .handleRight = 0,
     .handleBottom = 0,
     .travel = 42,
     .steps = 0},
    switchStyle("M", 4003, 54, 27, 3),
    pageSelect("T", 4020, 18),
    switchStyle("P", 4018, 34, 34, 3),
    switchStyle("B", 4019, 31, 34, 3),
    switchStyle("R", 4012, 21, 21, 2),
    switchStyle("RR", 4012, 21, 21, 2).reversedFrames(),
    connectorStyle("O", 9001, 21, 21),
    {.label = "D", .kind = StyleKind::Display, .bitmap = 4023, .width = 65, .height = 11, .frames = 8},
    lampStyle("L"),
    switchStyle("PS", 4008, 30, 14, 2),
    pageSelect("T2", 4020, 18), // the polyphony select's own copy of T
    // The pitch-bend wheel's copy of W: it springs back to its centre (0.5) within 200 ms of its
    // release (the knob's rest value and spring time).
    knobStyle("WS", 6000, 23, 75, 64).springing(),
};

// KS refers to the style labelled "K". WS is the springing copy of W that the pitch-bend wheel on
// 243 uses.
constexpr KnobRef W = own<AKnobStyle>(kStyles, "W"), KS = own<AKnobStyle>(kStyles, "K"),
                  WS = own<AKnobStyle>(kStyles, "WS");
constexpr JoystickRef J = own<AJoystickStyle>(kStyles, "J");
constexpr SliderRef S = own<ASliderStyle>(kStyles, "S");
constexpr SwitchRef M = own<ASwitchStyle>(kStyles, "M"), P = own<ASwitchStyle>(kStyles, "P"),
                    B = own<ASwitchStyle>(kStyles, "B"), R = own<ASwitchStyle>(kStyles, "R"),
                    RR = own<ASwitchStyle>(kStyles, "RR"), L = own<ASwitchStyle>(kStyles, "L"),
                    PS = own<ASwitchStyle>(kStyles, "PS");
constexpr SelectRef T = own<ASelectStyle>(kStyles, "T"), T2 = own<ASelectStyle>(kStyles, "T2");
constexpr ConnectorRef O = own<ACableConnectorStyle>(kStyles, "O");
// Dp refers to the display style D, which the four pad labels draw with.
constexpr DisplayRef Dp = own<ADisplayStyle>(kStyles, "D");

// The polyphony select on 798 has fourteen entries. The list jumps from 12 to 16 and 32, so an
// entry's index plus one matches its text only up to 12.
constexpr const char* kPolyphony[] = {"1", "2", "3",  "4",  "5",  "6",  "7",
                                      "8", "9", "10", "11", "12", "16", "32"};
// Pixels between the four keyboard-follow sections. Each section's parameters step by 7 ids: 468
// SEUIL_SUIVIT through 474 PITCH_BEND_SUIVIT for section 1, and 475..481 for section 2.
constexpr int kSection = 69;

/// The four note-range selects of one kind, one per keyboard-follow section.
constexpr WidgetRow notes(int id, Place place, const char* keyword) {
    // Each of the four selects offers all 128 note names. The count is passed explicitly because
    // data() yields a bare pointer.
    return select(id, T, place, Keyboard::kNoteNames.data(), 128, keyword).times(4, 7).every(kSection, 0);
}

// The four VCA envelope sliders reuse ids 0, 2, 5 and 3 with the modules page's step of 8, so both
// pages drive the same parameters; VCA 2's row sits 62 pixels below VCA 1's. The filter knobs take
// 40, 47 and 54, and their three lamps use the same 44-pixel spacing. The joysticks take 245, 246
// and 247, 248, 105 pixels apart. The four displays are the pad labels in ZalkConnectionManager's
// order, two per column. The hit zone reports to the listener given to PageBuilder.
constexpr WidgetRow kRows[] = {
    knob(243, WS, box(115, 191, 23, 75), nullptr),
    knob(244, W, box(152, 191, 23, 75), nullptr),
    knob(40, KS, box(844, 48, 44, 45), "FREQ_FILTRE%d").times(3, 7).every(44, 0),
    keyboard(box(207, 167, 776, 122), Keyboard::kKeyboard),
    joystick(245, 246, J, box(649, 51, 84, 81), "PAD%d_X", "PAD%d_Y").times(2, 2, 2).every(105, 0),
    // The VCA envelopes: attack, decay, sustain and release of VCA 1, then of VCA 2.
    slider(0, S, box(452, 26, 26, 57), "TEMPS_ATTAQUE_VCA%d").times(2, 8).every(0, 62).joinedWith(3),
    slider(2, S, box(478, 26, 26, 57), "TEMPS_DECAY_VCA%d").times(2, 8).every(0, 62),
    slider(5, S, box(504, 26, 26, 57), "NIVEAU_SUSTAIN_VCA%d").times(2, 8).every(0, 62),
    slider(3, S, box(530, 26, 26, 57), "TEMPS_RELEASE_VCA%d").times(2, 8).every(0, 62),
    knob(469, KS, at(155, 18), "PENTE_SUIVIT%d").times(4, 7).every(kSection, 0),
    knob(344, KS, at(29, 31), "COARSE_BENDER_OSC"),
    knob(345, KS, at(75, 31), "COARSE_BENDER_FILTRE"),
    knob(342, KS, at(586, 30), "VOLUME_GENERAL"),
    knob(343, KS, at(586, 89), "TUNE_GENERAL"),
    toggle(381, M, at(46, 76), "POLYPHONIE"),
    // Note ranges of the four keyboard-follow sections.
    notes(468, at(168, 75), "SEUIL_SUIVIT%d"),
    notes(470, at(168, 63), "PIVOT_SUIVIT%d"),
    notes(471, at(157, 87), "SEUIL_INF_TRIG%d"),
    notes(472, at(179, 87), "SEUIL_SUP_TRIG%d"),
    knob(160, KS, at(58, 191), "PORTAMENTO"),
    toggle(473, P, at(182, 114), "PORTAMENTO_SUIVIT%d").times(4, 7).every(kSection, 0).joinedWith(1),
    toggle(474, B, at(151, 114), "PITCH_BEND_SUIVIT%d").times(4, 7).every(kSection, 0),
    toggle(382, RR, at(36, 124), "LEGATO"),
    toggle(383, R, at(94, 124), "RETRIGG"),
    menuOutput(77, O, "Keyboard trigger On", kTrigger, "Keyboard", "OUT_TRIGG_CLAVIER"),
    menuOutput(78, O, "Keyboard trigger Off", kTrigger, "Keyboard", "OUT_TRIGG_OFF_CLAVIER"),
    menuOutput(79, O, "Keyboard follow %d", kTrigger, "Keyboard", "OUT_TRIGG_SUIVIT%d").times(4, 1),
    // The joystick labels: pad 1 X, pad 1 Y, pad 2 X, pad 2 Y.
    display(Dp, at(659, 18), Keyboard::kPad).times(4, 0).every(105, 14).columnsOf(2),
    lamp(L, at(857, 33), Keyboard::kFilterLamp).times(3, 0).every(44, 0),
    select(798, T2, at(101, 87), kPolyphony, "CHOIX_NBR_POLYPHONIE"),
    toggle(357, PS, at(65, 250), "PORTAMENTO_ON"),
    knob(315, sharedKnob(5), at(65, 123), "DETUNE_VOIES"),
    hitZone(0, box(886, 115, 90, 30), Keyboard::kAboutZone),
};

} // namespace K
} // namespace

const PageLayout kKeyboard{"ZalkKeyboardPanel", K::kStyles, K::kRows};

} // namespace PageLayouts
