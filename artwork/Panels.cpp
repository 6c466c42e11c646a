// Backgrounds of the pages and module panels, with the legends of their controls, and the module
// titles. Control positions are those the pages and panels place their widgets at.
#include <map>
#include <stdexcept>

#include "artwork/Painters.h"
#include "artwork/PanelKit.h"

namespace artwork {

namespace {

using juce::Graphics;
using juce::String;

// Bitmaps of the controls the legends are placed by.
constexpr int kJack = 9000, kTrigJack = 9001, kModJack = 9002;
// Knob bitmaps are named by their ids. Each legend helper takes such an id so that PanelKit can
// size the legend's box from that bitmap's frame in the table it was given.
constexpr int kKnob = 6004, kSmallKnob = 6005, kEnvKnob = 6020, kNoiseKnob = 6040;
// Accent flavours for section and moduleFace. emptyPanel passes 0, which is none of these.
constexpr int kFlavourVco = 1, kFlavourVcf = 2, kFlavourEnv = 3, kFlavourVca = 4, kFlavourOther = 5;

// ---------------------------------------------------------------- 2U module panels (115 x 237)

void lfoPanel(PanelKit& k) {
    // The face comes first because every later call paints over it. Module panels are painted with
    // PanelKit's origin left at zero, so the coordinates here are in the 115 x 237 panel itself.
    k.moduleFace(115, 237, "LFO 1", 10, kFlavourEnv);
    // Only the rate knob uses its own bitmap, 6030. The other knobs share kKnob.
    k.underKnob(6030, 69, 37, "RATE");
    k.underKnob(kKnob, 70, 98, "DELAY");
    k.underKnob(kKnob, 23, 155, "WIDTH");
    k.underKnob(kKnob, 70, 155, "FADE");
    // Three legends share one centred 44-wide box and are pushed apart by runs of blanks instead
    // of having a box each.
    k.text(10, 77, 44, 7, "LO   HI   BPM", 6.0f);
    k.below(kModJack, 24, 109, "FM");
    k.below(kModJack, 3, 168, "PWM");
    const char* shapes[] = {"sin", "tri", "saw", "sqr", "sh"};
    for (int i = 0; i < 5; ++i) {
        // The boxes sit 22 apart from x 8.5 (4 + 4.5). The fifth starts at 96.5 and ends at 106.5,
        // inside the 115 width.
        k.waveform(4.0f + 22 * i + 4.5f, 203.0f, 10.0f, 5.0f, shapes[i]);
    }
}

void bodePanel(PanelKit& k) {
    k.moduleFace(115, 237, "BODE SHIFTER", 10, kFlavourEnv);
    // Frequency and range use dedicated bitmaps 6100 and 6101 rather than the shared knob.
    k.underKnob(6100, 1, 67, "FREQUENCY");
    k.underKnob(6101, 51, 17, "RANGE");
    k.underKnob(kKnob, 26, 162, "DEPTH");
    k.above(kJack, 2, 200, "IN");
    // These three legends end at x 93 (72 + 21) and are right-aligned, so each one ends against
    // that edge.
    k.text(72, 158, 21, 8, "MIX", 6.5f, juce::Justification::centredRight);
    k.text(72, 181, 21, 8, "A", 6.5f, juce::Justification::centredRight);
    k.text(72, 204, 21, 8, "B", 6.5f, juce::Justification::centredRight);
    // The box spans y 232 to 237, which is the last five rows of the 237-high panel.
    k.text(20, 232, 70, 5, "FM 1 - 2 - 3", 5.0f, juce::Justification::centred, colours::legendDim);
}

void formantPanel(PanelKit& k) {
    k.moduleFace(115, 237, "FORMANT", 10, kFlavourEnv);
    // The four bands form a 2 x 2 grid: columns x 4 and 64, rows y 29 and 118, in the order top
    // left, top right, bottom left, bottom right.
    const float bandX[] = {4, 64, 4, 64}, bandY[] = {29, 29, 118, 118};
    for (int b = 0; b < 4; ++b) {
        // The caption sits 9 rows above its band's origin, for example at y 109 for bands 3 and 4.
        k.text(bandX[b], bandY[b] - 9, 48, 8, "BAND " + String(b + 1), 6.5f, juce::Justification::centredLeft,
               colours::legendDim);
        const char* rows[] = {"FREQ", "RES", "GAIN"};
        for (int r = 0; r < 3; ++r) {
            // Each band's three small knobs sit 24 right of its origin and 27 apart. Band 3's
            // knobs are at (28, 120), (28, 147) and (28, 174).
            k.underKnob(kSmallKnob, bandX[b] + 24, bandY[b] + 2 + 27 * r, rows[r]);
        }
    }
    k.above(kJack, 4, 204, "IN");
    k.above(kModJack, 49, 205, "VM");
    k.text(66, 201, 24, 7, "VOWEL", 6.0f);
    k.above(kJack, 92, 205, "OUT");
}

// One row of the filter table, chosen by the type number filterPanel receives.
struct FilterType {
    const char* name;
    bool resonanceModulation; ///< the first modulation jack modulates the resonance, not the cutoff
};

// type indexes types directly and also chooses the layout. 0 and 3 get two knobs plus a selector,
// while 1 and 2 get one large cutoff knob.
void filterPanel(PanelKit& k, int type) {
    static const FilterType types[] = {{"MULTIMODE 12 dB", true},
                                       {"LOW PASS 24 dB", false},
                                       {"HIGH PASS 24 dB", false},
                                       {"BAND - NOTCH 24 dB", true}};
    // The empty name leaves the face's title strip blank. The type's name is written in amber
    // further down instead.
    k.moduleFace(115, 237, "", 10, kFlavourVcf);
    auto& g = k.graphics();
    g.setColour(colours::panelDark);
    g.fillRect(41, 3, 33, 5); // under the filter's title
    k.text(11, 9, 91, 9, types[type].name, 7.5f, juce::Justification::centred, colours::amber);
    const int cutoff = 6050;
    // Multimode and band-notch share a layout: cutoff at x 59 and resonance at x 2, both at y 97,
    // with a stepped selector between them at (36, 41).
    if (type == 0 || type == 3) {
        k.underKnob(cutoff, 59, 97, "CUTOFF");
        k.underKnob(cutoff, 2, 97, "RESO");
        if (type == 0) {
            k.positions(6052, 36, 41, {"LP", "BP", "NOTCH", "HP", "LSH", "HSH", "BELL"}, 24.0f);
            k.underKnob(kSmallKnob, 47, 158, "GAIN");
        } else {
            k.positions(6053, 36, 41, {"NOTCH", "BAND"}, 24.0f);
        }
    } else {
        // Low pass puts the cutoff at x 30 and high pass at x 29. Only low pass adds a resonance
        // knob.
        k.underKnob(cutoff, type == 1 ? 30 : 29, 43, "CUTOFF");
        if (type == 1) {
            k.underKnob(kKnob, 70, 103, "RESO");
        }
    }
    k.above(kJack, 4, 168, "IN");
    k.above(kJack, 92, 168, "OUT");
    // The first modulation jack reads RES for types 0 and 3 and FM 1 for types 1 and 2, following
    // the table's flag.
    k.below(kModJack, 20, 191, types[type].resonanceModulation ? "RES" : "FM 1");
    // The second jack moves to x 49 for the two 24 dB low and high pass types and stays at x 54
    // otherwise.
    k.below(kModJack, type == 1 || type == 2 ? 49 : 54, 191, "FM 2");
    k.below(kModJack, 77, 191, "FM 3");
    k.text(28, 227, 46, 9, "KEY  SEQ", 6.5f, juce::Justification::centredRight, colours::legendDim);
}

void emptyPanel(PanelKit& k, int width) {
    // The title row follows the panel size: 10 for the 115-wide 2U face and 9 for the 55-wide 1U
    // face, as the other panels use.
    k.moduleFace(width, 237, "EMPTY", width > 60 ? 10 : 9, 0);
    auto& g = k.graphics();
    // Ventilation slots.
    for (int row = 0; row < 8; ++row) {
        // There are eight slots 16 apart from y 60. The last starts at 172 and ends at 176.
        const float y = 60.0f + row * 16.0f;
        g.setColour(juce::Colours::black.withAlpha(0.7f));
        // The slot is inset 10 on each side. For width 55 it is 35 wide.
        g.fillRoundedRectangle(10.0f, y, width - 20.0f, 4.0f, 2.0f);
        g.setColour(juce::Colours::white.withAlpha(0.07f));
        // A one-row highlight lies just under each slot's bottom edge and is inset 2 further on
        // each side.
        g.fillRect(12.0f, y + 4.0f, width - 24.0f, 1.0f);
    }
}

// ---------------------------------------------------------------- 1U module panels (55 x 237)

void envelopePanel(PanelKit& k) {
    k.moduleFace(55, 237, "ENVELOPE", 9, kFlavourEnv);
    k.underKnob(kEnvKnob, 3, 25, "ATTACK");
    k.underKnob(kEnvKnob, 3, 70, "DECAY");
    k.underKnob(kEnvKnob, 3, 110, "RELEASE");
    k.underKnob(kEnvKnob, 3, 161, "SUSTAIN");
    // The bottom row is split into halves 28 and 27 wide, which together span the 55-wide face.
    k.text(0, 231, 28, 6, "TRIG", 5.5f);
    k.text(28, 231, 27, 6, "OUT", 5.5f);
}

void trigPanel(PanelKit& k) {
    k.moduleFace(55, 237, "TRIG DELAY", 9, kFlavourOther);
    k.underKnob(kEnvKnob, 3, 25, "TIME 1");
    // The legend is left-aligned in a 14-wide box after the trigger jack.
    k.after(kTrigJack, 17, 75, "IN", 14);
    // The stepped knob gets both its position legends around it and its name in its scale's gap,
    // both anchored at the same bitmap and spot.
    k.positions(6041, 6, 110, {"SEP", "PAR", "SER"}, 22.0f);
    k.underKnob(6041, 6, 110, "MODE");
    k.underKnob(kEnvKnob, 3, 160, "TIME 2");
    k.after(kTrigJack, 17, 210, "IN", 14);
}

void noisePanel(PanelKit& k) {
    k.moduleFace(55, 237, "NOISE", 9, kFlavourVco);
    k.underKnob(kNoiseKnob, 6, 25, "LOW PASS");
    k.underKnob(kNoiseKnob, 6, 101, "HIGH PASS");
    // One full-width box holds both words, and the blanks push IN and OUT apart toward their two
    // sides.
    k.text(0, 95, 55, 6, "IN      OUT", 5.5f);
    k.text(0, 170, 55, 6, "IN      OUT", 5.5f);
    k.text(0, 205, 55, 6, "WHITE", 5.5f);
    k.text(0, 231, 55, 6, "PINK", 5.5f);
}

void ringModPanel(PanelKit& k) {
    k.moduleFace(55, 237, "RING MOD", 9, kFlavourVco);
    k.underKnob(kKnob, 6, 25, "FREQ");
    k.underKnob(kKnob, 6, 71, "DEPTH");
    k.after(kModJack, 18, 127, "FM", 16);
    k.after(kModJack, 18, 150, "DEP", 16);
    k.text(30, 174, 24, 7, "HQ", 6.0f);
    k.text(0, 200, 30, 6, "MULT", 5.5f);
    k.text(0, 231, 28, 6, "IN", 5.5f);
    k.text(28, 231, 27, 6, "OUT", 5.5f);
}

void followerPanel(PanelKit& k) {
    k.moduleFace(55, 237, "FOLLOWER", 9, kFlavourVco);
    // Two position legends are placed 21 from the stepped knob 6102.
    k.positions(6102, 5, 29, {"SHORT", "LONG"}, 21.0f);
    k.underKnob(kKnob, 6, 79, "THRESH");
    k.underKnob(kSmallKnob, 17, 124, "TIME");
    k.below(kJack, 4, 159, "IN", 5.5f);
    k.below(kJack, 33, 159, "OUT", 5.5f);
    k.below(kJack, 4, 194, "CTRL", 5.5f);
    // The gate legend anchors on bitmap 5000 at y 196, two rows lower than the jacks beside it.
    k.below(5000, 33, 196, "GATE", 5.5f);
}

void sampleHoldPanel(PanelKit& k) {
    k.moduleFace(55, 237, "S & H", 9, kFlavourVco);
    k.underKnob(kKnob, 6, 25, "RATE");
    k.text(0, 79, 55, 7, "TRIGGER", 6.0f);
    k.underKnob(kEnvKnob, 3, 135, "GLIDE");
    k.text(0, 231, 28, 6, "IN", 5.5f);
    k.text(28, 231, 27, 6, "OUT", 5.5f);
}

// ---------------------------------------------------------------- effect area of the sequencer page

/// Legends of the chorus or phaser controls, in sequencer page coordinates.
void effectLegends(PanelKit& k, bool phaser) {
    // Both branches place the title in the same 49-wide box at (905, 18).
    if (phaser) {
        k.text(905, 18, 49, 10, "PHASER", 8.5f, juce::Justification::centred, colours::title);
        k.underKnob(kKnob, 885, 69, "AMOUNT");
        k.underKnob(kKnob, 929, 69, "SWEEP");
        k.underKnob(kKnob, 885, 119, "RATE");
        k.text(930, 126, 44, 8, "12 STAGES", 6.0f);
        k.text(930, 152, 44, 8, "6 STAGES", 6.0f, juce::Justification::centred, colours::legendDim);
        k.underKnob(kKnob, 885, 169, "STEREO");
        k.underKnob(kKnob, 929, 169, "RESO");
        k.underKnob(kKnob, 929, 219, "WET");
    } else {
        k.text(905, 18, 49, 10, "CHORUS", 8.5f, juce::Justification::centred, colours::title);
        k.text(903, 60, 52, 7, "SIMPLE  MID  COMPLEX", 5.5f, juce::Justification::centred,
               colours::legendDim);
        k.underKnob(kKnob, 906, 69, "RATE");
        k.underKnob(kKnob, 884, 119, "DELAY");
        k.underKnob(kKnob, 928, 119, "DEPTH");
        k.underKnob(kKnob, 884, 169, "ST RATE");
        k.underKnob(kKnob, 928, 169, "ST DEPTH");
        k.underKnob(kKnob, 928, 219, "WET");
    }
    // DRY is common to both effects, so it is placed after the branch.
    k.underKnob(kKnob, 884, 219, "DRY");
}

// bitmap is the effect bitmap's own rectangle. The fill and grain draw straight into it, while
// PanelKit's calls use the origin (-897, -20) that paintPanel set beforehand.
void effectArea(PanelKit& k, const juce::Rectangle<int>& bitmap, bool phaser) {
    auto& g = k.graphics();
    g.setColour(colours::panel);
    g.fillRect(bitmap);
    drawGrain(g, bitmap, 2004, 0.035f);
    // This matches the section call in sequencerPage, so the effect bitmap draws the same frame at
    // the same page coordinates as the content bitmap.
    k.section(880, 14, 100, 294, "", kFlavourOther);
    effectLegends(k, phaser);
}

// ---------------------------------------------------------------- sequencer page (1002 x 323)

void sequencerPage(PanelKit& k) {
    k.section(11, 4, 70, 304, "CLOCK", kFlavourOther);
    // The clock rate knob uses bitmap 6050, the same one filterPanel uses for cutoff.
    k.underKnob(6050, 19, 36, "RATE");
    k.text(15, 124, 66, 6, "ON       OFF", 5.5f);
    k.text(15, 208, 66, 7, "FWD - BOTH", 5.5f, juce::Justification::centred, colours::legendDim);
    k.underKnob(kKnob, 25, 221, "GATE");
    k.text(15, 304, 66, 5, "NEXT", 5.0f);

    k.section(76, 4, 470, 304, "STEP SEQUENCER", kFlavourOther);
    for (int t = 0; t < 8; ++t) {
        // The eight step columns are 44 apart: step 1 at x 88 and step 8 at x 396.
        const float x = 88.0f + 44 * t;
        k.text(x, 21, 14, 17, String(t + 1), 9.0f, juce::Justification::centred, colours::title);
        k.text(x, 178, 34, 8, "LINK", 6.0f, juce::Justification::centredRight, colours::legendDim);
        k.text(x, 190, 14, 8, "WAIT", 5.0f, juce::Justification::centred, colours::legendDim);
        k.text(x + 34, 203, 10, 8, "RPT", 5.0f, juce::Justification::centredLeft, colours::legendDim);
        k.text(x - 2, 225, 16, 8, "NEXT", 5.0f, juce::Justification::centred, colours::legendDim);
        k.text(x - 7, 304, 50, 5, "TRIG     SET", 5.0f, juce::Justification::centred, colours::legendDim);
    }
    const char* lines[] = {"LINE 1", "LINE 2", "LINE 3"};
    for (int i = 0; i < 3; ++i) {
        // The line legends stack 45 apart at y 77, 122 and 167.
        k.text(445, 77.0f + 45 * i, 48, 8, lines[i], 6.5f, juce::Justification::centred, colours::legendDim);
    }
    k.text(443, 206, 28, 9, "ROW 4", 6.5f, juce::Justification::centredRight, colours::legendDim);
    k.text(495, 28, 44, 9, "GLIDE", 7.0f);
    for (int i = 0; i < 4; ++i) {
        // The knob rows come out at y 39, 85 (84 plus the extra 1), 129 and a fixed 188.
        k.underKnob(kKnob, 495, i == 3 ? 188.0f : 39.0f + 45 * i + (i == 1 ? 1.0f : 0.0f),
                    "ROW " + String(i + 1));
    }

    k.section(544, 4, 236, 304, "FILTER BANK", kFlavourOther);
    const char* bands[] = {"85", "125", "175", "250", "350", "500", "700",
                           "1k", "1k4", "2k",  "2k8", "4k",  "5k6", "8k"};
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 3; ++i) {
            // b runs column by column, three rows per column. Column 0 gives b 2, 3, 4, which are
            // "125", "175" and "250". Column 3's last row gives b 13, which is "5k6".
            const int b = 2 + 3 * j + i;
            // Each legend follows its small knob at x 587 + 44j and y 85 + 75i, in a 16-wide box.
            k.after(kSmallKnob, 587.0f + 44 * j, 85.0f + 75 * i, bands[b - 1], 16, 6.5f);
        }
    }
    k.below(kSmallKnob, 548, 128, "85", 6.0f);
    k.below(kSmallKnob, 755, 128, "8k", 6.0f);
    k.text(548, 28, 30, 8, "GAIN", 6.5f, juce::Justification::centredLeft, colours::legendDim);
    k.text(548, 95, 30, 8, "Q", 6.5f, juce::Justification::centredLeft, colours::legendDim);
    k.underKnob(kSmallKnob, 675, 282, "LEVEL");
    k.text(741, 286, 38, 8, "RESET", 6.5f, juce::Justification::centredLeft);

    k.section(784, 4, 96, 304, "DELAY", kFlavourOther);
    k.underKnob(kKnob, 789, 69, "TIME L");
    k.underKnob(kKnob, 833, 69, "TIME R");
    k.underKnob(kKnob, 789, 119, "FEEDB L");
    k.underKnob(kKnob, 833, 119, "FEEDB R");
    k.underKnob(kKnob, 789, 169, "CROSS L");
    k.underKnob(kKnob, 833, 169, "CROSS R");
    k.underKnob(kKnob, 789, 219, "DRY");
    k.underKnob(kKnob, 833, 219, "WET");
    // The effect area: the chorus or phaser bitmap covers it from x 897 on.
    k.section(880, 14, 100, 294, "", kFlavourOther);
    // The content bitmap always carries the chorus legends.
    effectLegends(k, false);
}

// ---------------------------------------------------------------- modules page (1013 x 681)

void rack(PanelKit& k, float x, float slots, float slotWidth) {
    auto& g = k.graphics();
    // The graphics context ignores PanelKit's origin, so the box is moved by the modules page
    // origin (3, 332) by hand. A rack at x 28 covers x 31 to 511.
    const auto box = juce::Rectangle<float>(x, 11.0f, 480.0f, 237.0f).translated(3.0f, 332.0f);
    g.setColour(juce::Colour(0xff0b0c0d));
    g.fillRect(box);
    // slots is truncated to an int. Both racks have 4 x 120 or 8 x 60 slots, filling the 480-wide
    // box.
    for (int s = 0; s < static_cast<int>(slots); ++s) {
        // Rails behind the gap that each panel leaves at its right.
        const float gap = box.getX() + slotWidth * (s + 1) - 5.0f;
        for (const float y : {box.getY() + 4.5f, box.getBottom() - 4.5f}) {
            drawScrew(g, {gap + 2.5f, y}, 1.8f);
        }
    }
}

void modulesPage(PanelKit& k) {
    // The 2U rack covers x 28 to 508 and the 1U rack covers 508 to 988, so the two meet with no
    // gap.
    rack(k, 28, 4, 120);
    rack(k, 508, 8, 60);
    const char* groups[] = {"OSCILLATORS 1 - 2 - 3", "OSCILLATORS 4 - 5 - 6", "OSCILLATORS 7 - 8 - 9"};
    const float tuneX[] = {89, 150, 210, 330, 390, 450, 570, 630, 690};
    // rangeX equals tuneX except for oscillators 2 and 3, which are one column to the left.
    const float rangeX[] = {89, 149, 209, 330, 390, 450, 570, 630, 690};
    const float outX[] = {116, 176, 236, 357, 417, 477, 597, 658, 718};
    for (int d = 0; d < 3; ++d) {
        // The three groups start at x 29, 270 and 510. The third is pulled back by 1.
        const float x = 29.0f + 241 * d - (d == 2 ? 1.0f : 0.0f);
        k.section(x - 6, 284, 240, 228, groups[d], kFlavourVco);
        k.underKnob(6010, x, 306, "FREQ");
        k.text(x - 5, 365, 12, 8, "5TH", 5.0f, juce::Justification::centred, colours::legendDim);
        k.text(x + 41, 365, 12, 8, "SEMI", 5.0f, juce::Justification::centred, colours::legendDim);
        k.underKnob(6003, x + 2, 386, "WIDTH");
        k.text(x - 5, 500, 11, 9, "KEY", 5.0f, juce::Justification::centred, colours::legendDim);
        k.text(x + 43, 500, 14, 9, "SEQ", 5.0f, juce::Justification::centred, colours::legendDim);
    }
    for (int n = 0; n < 9; ++n) {
        k.text(tuneX[n], 296, 50, 9, "OSC " + String(n + 1), 7.5f, juce::Justification::centred,
               colours::title);
        k.underKnob(6011, tuneX[n], 306, "TUNE");
        k.underKnob(6012, rangeX[n], 367, "RANGE");
        const char* shapes[] = {"sin", "tri", "saw", "sqr"};
        for (int w = 0; w < 4; ++w) {
            // The symbols lie 20 right of each output column at y 429, 450, 471 and 492, which is
            // 7 below each of the four jack rows.
            k.waveform(outX[n] + 20, 422.0f + 21 * w + 7, 8, 5, shapes[w]);
        }
    }

    k.section(748, 284, 118, 228, "LFO 2", kFlavourEnv);
    k.underKnob(6003, 814, 311, "RATE");
    k.text(760, 351, 44, 7, "LO   HI   BPM", 6.0f);
    k.underKnob(6001, 818, 372, "DELAY");
    k.below(kModJack, 772, 383, "FM");
    k.underKnob(6001, 771, 429, "WIDTH");
    k.underKnob(6001, 818, 429, "FADE");
    k.below(kModJack, 751, 442, "PWM");
    const char* shapes[] = {"sin", "tri", "saw", "sqr", "sh"};
    for (int i = 0; i < 5; ++i) {
        k.waveform(754.0f + 22 * i + 4.5f, 478.0f, 10.0f, 5.0f, shapes[i]);
    }

    for (int v = 0; v < 2; ++v) {
        const float dx = 61.0f * v - (v == 1 ? 0.0f : 0.0f);
        // The VCA sections are 59 wide and 61 apart, and run from y 284 to 617.
        k.section(868 + dx, 284, 59, 333, v == 0 ? "VCA 1" : "VCA 2", kFlavourVca);
        k.underKnob(6022, 871 + dx, 294, "ATTACK");
        k.underKnob(6022, 871 + dx, 337, "DECAY");
        k.underKnob(6022, 872 + dx, 380, "RELEASE");
        k.underKnob(6023, 874 + dx, 425, "SUSTAIN");
        k.underKnob(6024, 873 + dx, 468, "SLOPE");
        k.underKnob(6024, 899 + dx, 468, "LEVEL");
        k.below(kTrigJack, 875 + dx, 498, "TRIG", 5.5f);
        k.below(kJack, 902 + dx, 498, "OUT", 5.5f);
        k.below(4014, 878 + dx, 527, "CLIP", 5.5f);
        k.underKnob(6024, 899 + dx, 524, "PAN");
        k.text(870 + dx, 572, 26, 6, "AM", 5.0f, juce::Justification::centred, colours::legendDim);
        k.text(896 + dx, 572, 30, 6, "IN", 5.0f, juce::Justification::centred, colours::legendDim);
        k.underKnob(6022, 874 + dx, 569, "LEVEL");
    }

    k.section(17, 514, 851, 106, "MIXER", kFlavourVca);
    k.text(19, 516, 30, 9, "LINK", 6.0f, juce::Justification::centredRight, colours::legendDim);
    k.text(19, 532, 30, 9, "CLIP", 6.0f, juce::Justification::centredRight, colours::legendDim);
    k.text(19, 548, 30, 9, "INVERT", 6.0f, juce::Justification::centredRight, colours::legendDim);
    k.text(19, 565, 30, 9, "GAIN", 6.0f, juce::Justification::centredRight, colours::legendDim);
    k.text(19, 597, 30, 9, "AM", 6.0f, juce::Justification::centredRight, colours::legendDim);
    // The 16 mixer channels are 50 apart: channel 1's number box starts at x 52 and channel 16's
    // at x 802.
    for (int i = 0; i < 16; ++i) {
        const float x0 = 66.0f + 50 * i;
        k.text(x0 - 14, 528, 13, 19, String(i + 1), 8.0f, juce::Justification::centredRight, colours::title);
        k.text(x0 - 12, 611, 43, 7, "AM      OUT", 5.0f, juce::Justification::centred, colours::legendDim);
    }

    struct Group {
        float x, w;
        const char* caption;
    };
    const Group bottom[] = {{38, 126, "KEYBOARD"},   {196, 103, "KEY FOLLOW"}, {331, 123, "SEQUENCER"},
                            {496, 103, "JOYSTICKS"}, {604, 48, "A 440"},       {685, 112, "AUDIO IN"},
                            {885, 92, "OUTPUT"}};
    for (const auto& group : bottom) {
        // Seven sections share the bottom row at y 636, each 42 high.
        k.section(group.x, 636, group.w, 42, group.caption, kFlavourOther);
    }
    const std::pair<float, const char*> jacks[] = {
        {45, "VELO"}, {91, "AFTER"}, {137, "WHEEL"}, {203, "1"},    {226, "2"},    {249, "3"},   {272, "4"},
        {338, "1"},   {361, "2"},    {384, "3"},     {407, "4"},    {503, "1 X"},  {526, "1 Y"}, {549, "2 X"},
        {572, "2 Y"}, {692, "LEFT"}, {751, "RIGHT"}, {892, "LEFT"}, {951, "RIGHT"}};
    for (const auto& [x, name] : jacks) {
        // Each jack's legend is centred under it at the same y. The list pairs an x position with
        // a name.
        k.below(kJack, x, 646, name, 6.0f);
    }
    k.below(kModJack, 430, 646, "FM", 6.0f);
    k.text(604, 666, 48, 7, "ON", 6.0f);
}

// ---------------------------------------------------------------- keyboard page (1016 x 347)

void keyboardPage(PanelKit& k) {
    k.section(14, 6, 122, 150, "PLAY", kFlavourOther);
    k.underKnob(kKnob, 29, 31, "BEND OSC");
    k.underKnob(kKnob, 75, 31, "BEND FILT");
    k.text(44, 104, 58, 7, "MONO UNI POLY", 5.5f);
    k.text(97, 78, 26, 8, "VOICES", 5.5f);
    k.below(4012, 36, 124, "LEGATO", 5.5f);
    k.underKnob(kSmallKnob, 65, 123, "DETUNE");
    k.below(4012, 94, 124, "RETRIG", 5.5f);

    k.section(14, 178, 176, 100, "PERFORMANCE", kFlavourOther);
    k.underKnob(kKnob, 58, 191, "GLIDE");
    k.below(4008, 65, 250, "GLIDE ON", 5.5f);
    // These legends anchor on bitmap 6000 at the positions of the pitch and mod controls.
    k.below(6000, 115, 191, "PITCH", 6.0f);
    k.below(6000, 152, 191, "MOD", 6.0f);

    for (int f = 0; f < 4; ++f) {
        // The four follow sections are 69 apart from x 148. The last ends at 421, just before the
        // VCA ENVELOPES section at 424.
        const float x = 148.0f + 69 * f;
        k.section(x, 6, 66, 156, "FOLLOW " + String(f + 1), kFlavourOther);
        k.underKnob(kKnob, 155.0f + 69 * f, 18, "SLOPE");
        const float x0 = 168.0f + 69 * f;
        k.text(x0 - 19, 63, 18, 11, "PIVOT", 5.5f, juce::Justification::centredRight, colours::legendDim);
        k.text(x0 + 19, 63, 18, 11, "", 5.5f);
        k.text(x0 - 19, 75, 18, 11, "THRES", 5.5f, juce::Justification::centredRight, colours::legendDim);
        k.text(x0 - 14, 99, 46, 7, "TRIG LO - HI", 5.5f, juce::Justification::centred, colours::legendDim);
        k.below(4019, 151.0f + 69 * f, 114, "BEND", 5.5f);
        k.below(4018, 182.0f + 69 * f, 114, "GLIDE", 5.5f);
    }

    k.section(424, 6, 134, 148, "VCA ENVELOPES", kFlavourVca);
    const char* stages[] = {"A", "D", "S", "R"};
    for (int s = 0; s < 4; ++s) {
        const float x = 452.0f + 26 * s;
        k.text(x, 14, 26, 10, stages[s], 7.5f, juce::Justification::centred, colours::legendDim);
        for (const float y : {26.0f, 88.0f}) {
            // Each slot is 3 wide at x + 11.5, which centres it in its 26-wide column. The slots
            // are drawn for both rows, at y 26 and 88.
            k.faderSlot(x + 11.5f, y + 4.0f, 3.0f, 49.0f);
        }
    }
    k.text(428, 50, 22, 9, "1", 9.0f, juce::Justification::centred, colours::title);
    k.text(428, 112, 22, 9, "2", 9.0f, juce::Justification::centred, colours::title);

    k.section(570, 6, 70, 148, "MASTER", kFlavourOther);
    k.underKnob(kKnob, 586, 30, "VOLUME");
    k.underKnob(kKnob, 586, 89, "TUNE");

    for (int p = 0; p < 2; ++p) {
        const float x = 644.0f + 105 * p;
        // The two joystick sections are 105 apart, at x 644 and 749.
        k.section(x, 6, 96, 148, "JOYSTICK " + String(p + 1), kFlavourOther);
        k.text(x + 2, 18, 12, 11, "X", 7.0f, juce::Justification::centred, colours::legendDim);
        k.text(x + 2, 32, 12, 11, "Y", 7.0f, juce::Justification::centred, colours::legendDim);
    }

    k.section(842, 6, 138, 96, "FILTER CUTOFF", kFlavourVcf);
    for (int f = 0; f < 3; ++f) {
        // The three cutoff knobs are 44 apart and labelled only with their numbers 1 to 3.
        k.underKnob(kKnob, 844.0f + 44 * f, 48, String(f + 1));
    }
    k.text(845, 110, 130, 12, "FLUXGRID", 14.0f, juce::Justification::centred, colours::title);
    k.text(845, 124, 130, 8, "POLYPHONIC MODULAR SYNTHESIZER", 5.5f, juce::Justification::centred,
           colours::legendDim);

    // The keyboard's frame.
    auto& g = k.graphics();
    // The frame is the keyboard bitmap 7010's frame box at its control position, grown by 4 on
    // each side.
    const auto frame = k.boxOf(7010, 207, 167).expanded(4.0f, 4.0f);
    g.setColour(juce::Colour(0xff0b0c0d));
    g.fillRoundedRectangle(frame, 4.0f);
    g.setColour(colours::sectionEdge);
    // Shrinking by half a pixel makes the one-pixel stroke land inside the filled frame.
    g.drawRoundedRectangle(frame.reduced(0.5f), 4.0f, 1.0f);
}

// The content bitmap stacks three pages, and the seams at y 332 and 1013 match the y origins set
// below. PanelKit holds one origin, so each setOrigin must come right before its page.
void contentPanel(PanelKit& k, const BitmapEntry& entry) {
    auto& g = k.graphics();
    g.fillAll(colours::panel);
    drawGrain(g, {0, 0, entry.width, entry.frameHeight}, 2003, 0.035f);
    // Page seams.
    for (const int y : {332, 1013}) {
        g.setColour(juce::Colours::black.withAlpha(0.8f));
        // A dark row just above each seam and a faint light row on it mark the boundary between
        // pages.
        g.fillRect(0, y - 1, entry.width, 1);
        g.setColour(juce::Colours::white.withAlpha(0.07f));
        g.fillRect(0, y, entry.width, 1);
    }
    // The sequencer page sits 14 right of and 9 below the top left corner.
    k.setOrigin(14, 9);
    sequencerPage(k);
    k.setOrigin(3, 332);
    modulesPage(k);
    k.setOrigin(0, 1013);
    keyboardPage(k);
}

// ---------------------------------------------------------------- titles

/// Glyphs of 3 x 5 pixels for the titles that only have five rows.
const std::map<char, const char*>& tinyGlyphs() {
    // Each glyph string has 15 characters read in rows of three. Character p is pixel (p % 3, p /
    // 3) and is filled when it is '1'. Only the characters listed can be drawn.
    static const std::map<char, const char*> glyphs{{'F', "111100110100100"}, {'I', "111010010010111"},
                                                    {'L', "100100100100111"}, {'T', "111010010010010"},
                                                    {'E', "111100110100111"}, {'R', "110101110101101"},
                                                    {'1', "010110010010111"}, {'2', "110001010100111"},
                                                    {'3', "110001010001110"}, {' ', "000000000000000"}};
    return glyphs;
}

void paintTitle(Graphics& g, const BitmapEntry& entry) {
    const auto words = entry.list("text");
    // Two words are joined with a space. Any other count uses only the first word.
    const String text = words.size() == 2 ? String(words[0]) + " " + words[1] : String(words.at(0));
    g.fillAll(colours::panelDark);
    if (entry.kind == "tinytitle") {
        // Each character takes 4 columns (3 of glyph and 1 gap), less the final gap. Five
        // characters are 19 wide, so in a 55-wide bitmap x starts at 18.
        const int width = static_cast<int>(text.length()) * 4 - 1;
        int x = (entry.width - width) / 2;
        g.setColour(colours::title);
        for (const auto c : text) {
            const auto glyph = tinyGlyphs().find(static_cast<char>(c));
            if (glyph == tinyGlyphs().end()) {
                // A character with no glyph stops painting with an error that names the title,
                // rather than leaving a gap.
                throw std::runtime_error("no tiny glyph for a character of " + text.toStdString());
            }
            for (int p = 0; p < 15; ++p) {
                if (glyph->second[p] == '1') {
                    g.fillRect(x + p % 3, p / 3, 1, 1);
                }
            }
            x += 4;
        }
        return;
    }
    drawLegend(g, text, {0.0f, 0.5f, static_cast<float>(entry.width), static_cast<float>(entry.frameHeight)},
               Fonts::condensedBold(8.0f), colours::title);
}

} // namespace

juce::Image paintPanel(const BitmapEntry& entry, const std::vector<BitmapEntry>& table) {
    // The lambda ignores the frame number, so the drawing does not vary from frame to frame.
    return drawFrames(entry, [&](Graphics& g, int) {
        if (entry.kind == "title" || entry.kind == "tinytitle") {
            // Titles return before a PanelKit is built, since they need neither the table nor an
            // origin.
            return paintTitle(g, entry);
        }
        PanelKit kit(g, table);
        const auto panel = entry.param("panel");
        if (panel == "content") {
            contentPanel(kit, entry);
        } else if (panel == "chorus" || panel == "phaser") {
            // This origin maps page x 897 to the effect bitmap's column 0 and page y 20 to its row
            // 0.
            kit.setOrigin(-897, -20);
            effectArea(kit, {0, 0, entry.width, entry.frameHeight}, panel == "phaser");
        } else if (panel.rfind("filter", 0) == 0) {
            // The digit after "filter" is the type. For example, "filter3" gives the band-notch
            // layout.
            filterPanel(kit, panel.back() - '0');
        } else if (panel == "empty2u") {
            emptyPanel(kit, 115);
        } else if (panel == "empty1u") {
            emptyPanel(kit, 55);
        } else if (panel == "lfo") {
            lfoPanel(kit);
        } else if (panel == "bode") {
            bodePanel(kit);
        } else if (panel == "formant") {
            formantPanel(kit);
        } else if (panel == "envelope") {
            envelopePanel(kit);
        } else if (panel == "trig") {
            trigPanel(kit);
        } else if (panel == "noise") {
            noisePanel(kit);
        } else if (panel == "ringmod") {
            ringModPanel(kit);
        } else if (panel == "follower") {
            followerPanel(kit);
        } else if (panel == "sampleandhold") {
            sampleHoldPanel(kit);
        } else {
            // Any panel name not matched above stops painting with an error naming it.
            throw std::runtime_error("no panel " + panel);
        }
    });
}

} // namespace artwork
