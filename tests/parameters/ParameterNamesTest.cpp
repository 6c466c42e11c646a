// Parameter names: the host's short names and label, the editor's long display names.

#include "parameters/ParameterNames.h"
#include "parameters/ParameterModel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

using namespace ParameterModel;

namespace {

// court is nullptr where the host has no short name and must fall back to "param N". long_ is ""
// where the editor has no long name.
struct Nom {
    int index;
    const char* court; // nullptr: the host sees "param %d"
    const char* long_;
};

// A representative set: the first and last of each group, the exceptions and the irregular ones.
const Nom kAttendus[] = {
    {0, "AtTiVca1", "AttackTime Vca1"},
    {7, "AmVca1", "Amount AM Vca1"},
    {11, "ReTiVca2", "ReleaseTime Vca2"},
    {15, "AmVca2", "Amount AM Vca2"},
    {16, "AtTiEnv1", "AttackTime Env1"},
    {39, "LeSuEnv6", "SustainLevel Env6"},
    {40, "CutFilt1", "CutOff Filter1"},
    {43, "Fm1Filt1", "Amount FM1 Filter1"},
    {44, "Fm2Filt1", "Amount FM2 Filter1"},
    {45, "Fm3Filt1", "Amount FM3 Filter1"},
    {46, "RmFilt1", "Amount RM1 Filter1"},
    {53, "RmFilt2", "Amount RM Filter2"},
    {56, "LevFilt3", "Gain Filter3"},
    {61, "Width1", "Width Osc1"},
    {63, "Master1", "Transpose Osc1-2-3"},
    {64, "Coars1", "Accord Osc1"},
    {74, "Master2", "Frequence Osc2"},
    {159, "Pwm2Osc9", "Amount PWM2 Osc9"},
    {160, "Porta", "Portamento"},
    {162, "PanVca2", "Panoramic Vca2"},
    {163, "LevBnd1", "Level Band1 FilterBank"},
    {176, "LevBnd14", "Level Band14 FilterBank"},
    {177, "ResBnd2", "Quality Band2 FilterBank"},
    {188, "ResBnd13", "Quality Band13 FilterBank"},
    {189, "LevAllB", "Volum FilterBank"},
    {190, "Lev1Vca", "Gain Mixer1"},
    {205, "Lev16Vca", "Gain Mixer16"},
    {221, "Am16Vca", "Amount AM Mixer16"},
    {222, "CutHigNo", "CutOff Noise HighPass"},
    {227, "FadeLfo1", "Fade In Lfo1"},
    {231, "WidtLfo2", "Width Lfo2"},
    {236, "RateLfoS", "Rate Sequencer"},
    {240, "Glide4S", "Glide4 Sequencer"},
    {241, "SustainS", "Sustain Time Sequencer"},
    {242, "FmRateS", "Amount FM Sequencer"},
    {243, "PitchBnd", "Pitch Bend Wheel"},
    {248, "Pad2Y", "Joystick2 Y"},
    {249, "Seq1Pas1", "Out1 Step1 Sequencer"},
    {253, "Seq2Pas2", "Out2 Step2 Sequencer"},
    {272, "Seq3Pas8", "Out3 Step8 Sequencer"},
    {278, "DelCrosR", "CrossFeedBackRight Delay"},
    {286, "ChoDry", "Dry Level Chorus/Phaser"},
    {291, "PhasWet", "Wet Level Phaser"},
    {300, "Follow4Time", "Time Follower4"},
    {301, "Follow4Thre", "Threshold Follower4"},
    {305, "S&H2Glide", "Glide S&H2"},
    {309, "RingModDamt", "Amount DM Ring Mod"},
    {311, "BodShiftDepth", "Mixture BodeShift"},
    {314, "BodShiftAmnt3", "Amount FM3 BodeShift"},
    {317, "FormantVM", "Amount Vowel FormantFilter"},
    {320, "Formant1Res", "Res  Formant1"},
    {327, "Formant4Freq", "Freq Formant4"},
    {341, "Formant4RM", "Amount RM Formant4"},
    {342, "GenVol", "General Volume"},
    {343, "GenTun", "General Tune"},
    {344, nullptr, "Osc. Coarse Bender"},
    {357, nullptr, "Portamento"},
    {360, nullptr, "Next Step1 Sequencer"},
    {368, nullptr, "Sequencer Raw 1"},
    {378, nullptr, "Sequencer Step 8"},
    {379, nullptr, "S&H 1 trigg out"},
    {387, nullptr, "Sequencer Forward/Backward"},
    {390, nullptr, "Ring Mod. HiQ"},
    {399, nullptr, "Transpose Osc9"},
    {408, nullptr, "Synchro On Osc9"},
    {411, nullptr, "Type Filter3"},
    {469, nullptr, "Keyb. Follow1"},
    {490, nullptr, "Keyb. Follow4"},
    {709, nullptr, "Trigg Delay Mode"},
    {761, nullptr, "Range Follower4"},
    {932, nullptr, "Range Osc1-2-3"},
    {933, nullptr, "Sel. Range Osc1-2-3"},
    {944, nullptr, "Amount PWM2 Osc1-2-3"},
    {975, nullptr, "Sel. Range Osc4-5-6"},
    {1018, nullptr, "Width Osc7-8-9"},
    {1028, nullptr, "Amount PWM2 Osc7-8-9"},
    // no long name
    {412, nullptr, ""},
    {468, nullptr, ""},
    {573, nullptr, ""},
    {798, nullptr, ""},
    {930, nullptr, ""},
    {935, nullptr, ""},
};

// The buffer is zero-filled and the string stops at the first NUL, so the result depends on
// getParameterName terminating within the given size.
std::string NomHote(int index) {
    std::array<char, kTailleNomCourt> texte{};
    getParameterName(index, texte.data(), texte.size());
    return texte.data();
}

// Pre-filling with 'x' stops a call that writes nothing from passing as an empty name. An expected
// "" therefore proves a terminator was written.
std::string NomLong(int index) {
    std::array<char, kTailleParamText> texte{};
    texte.fill('x');
    ParamName(index, texte.data(), texte.size());
    return texte.data();
}

} // namespace

TEST(ParameterNames, MatchTheVocabulary) {
    for (const Nom& n : kAttendus) {
        EXPECT_EQ(NomLong(n.index), n.long_) << "index " << n.index;
        // With no short name, index 344 expects "param 344".
        const std::string hote = n.court ? n.court : "param " + std::to_string(n.index);
        EXPECT_EQ(NomHote(n.index), hote) << "index " << n.index;
    }
}

// Every index up to kDernierIndexMidi needs a long name. Indices below kNbrParametresHote need a
// short name of 1 to kLongueurMaxNomCourt characters, and every other index must give nullptr.
TEST(ParameterNames, LengthRuleAndCoverage) {
    std::size_t plusLong = 0;
    int nommes = 0;
    for (int index = 0; index < kNbrIndices; ++index) {
        const std::size_t longueur = std::strlen(LongName(index));
        plusLong = std::max(plusLong, longueur);
        nommes += longueur > 0;
        if (index <= kDernierIndexMidi) {
            EXPECT_GT(longueur, 0u) << "index " << index;
        }
        if (index < kNbrParametresHote) {
            const std::size_t court = std::strlen(ShortName(index));
            EXPECT_GE(court, 1u) << "index " << index;
            EXPECT_LE(court, kLongueurMaxNomCourt) << "index " << index;
        } else {
            EXPECT_EQ(ShortName(index), nullptr);
        }
    }
    // These are the totals over the whole space. The longest name is "Sequencer Forward/Backward",
    // at 9 + 1 + 16 = 26 characters, and adding or dropping a long name moves the count.
    EXPECT_EQ(nommes, 447);
    EXPECT_EQ(plusLong, 26u);
}

TEST(ParameterNames, IndicesOutsideTheSpace) {
    // 344 is stored but not host-visible, so the host sees the fallback. -1 gets the same form,
    // and indices outside the space have an empty long name.
    EXPECT_EQ(NomHote(344), "param 344");
    EXPECT_EQ(NomHote(-1), "param -1");
    EXPECT_EQ(NomLong(1029), "");
    EXPECT_EQ(NomLong(-1), "");
    EXPECT_EQ(NomLong(5000), "");
}

TEST(ParameterNames, LabelIsBlankPercent) {
    // The label does not depend on the index, even one far outside the space.
    for (int index : {0, 343, 5000}) {
        std::array<char, 8> texte{};
        getParameterLabel(index, texte.data(), texte.size());
        EXPECT_STREQ(texte.data(), " %");
    }
}

TEST(ParameterNames, TextsAreCutToTheCallersBuffer) {
    // A short buffer gets a terminated prefix and nothing past its end.
    std::array<char, 16> texte{};
    texte.fill('#');
    // INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit an int. The full
    // "param -2147483648" is cut to 13 characters plus the terminator, and texte[14] must stay
    // untouched.
    getParameterName(-2147483647 - 1, texte.data(), kTailleNomCourt);
    EXPECT_STREQ(texte.data(), "param -214748");
    EXPECT_EQ(texte[14], '#');
    texte.fill('#');
    // A size of 5 keeps 4 characters and the NUL, and byte 5 must stay untouched.
    getParameterName(0, texte.data(), 5);
    EXPECT_STREQ(texte.data(), "AtTi");
    EXPECT_EQ(texte[5], '#');
    texte.fill('#');
    // A 16-byte buffer keeps the first 15 characters of the 26-character name.
    ParamName(387, texte.data(), texte.size());
    EXPECT_EQ(std::string(texte.data()), "Sequencer Forwa");
    texte.fill('#');
    // A size of 0 writes nothing, not even a terminator.
    ParamName(0, texte.data(), 0);
    EXPECT_EQ(texte[0], '#');
}
