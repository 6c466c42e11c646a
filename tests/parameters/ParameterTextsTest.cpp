// Value texts: every unit, the row bounds of the conversions, the switches that pick a unit,
// the ganged indices, and values from outside 0..1.

#include "parameters/ParameterTexts.h"
#include "parameters/ParameterModel.h"
#include "parameters/ParameterNames.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace ParameterModel;

namespace {

// A Reglage is one value to store before the text is asked for.
struct Reglage {
    int index;
    float valeur;
};

struct Cas {
    int index;                     // the index whose text is asked
    std::vector<Reglage> reglages; // stored values; the others are 0
    const char* attendu;
};

// Values sit at the bounds of the conversion rows and of the unit switches. For example, index 18
// at 0, 0.2, 0.7 and 1.0 gives 2, 300, 5000 and 70000 ms. Many cases also set a second index, such
// as 385 or 453, that changes the unit or the choice.
const Cas kCas[] = {
    // times
    {0, {{0, 0.5f}}, "195.00 ms"},
    {0, {{0, 0.25f}}, "13.00 ms"},
    {37, {{37, 0.0f}}, "0.00 ms"},
    {305, {{305, 1.0f}}, "38415.00 ms"},
    {3, {{3, 1.0f}}, "Note Hold"},
    {11, {{11, 0.05f}}, "30.00 ms"},
    {18, {{18, 0.0f}}, "2.00 ms"},
    {18, {{18, 0.2f}}, "300.00 ms"},
    {18, {{18, 0.7f}}, "5000.00 ms"},
    {18, {{18, 1.0f}}, "70000.00 ms"},
    {226, {{226, 0.1f}}, "100.00 ms"},
    {232, {{232, 0.2f}}, "500.00 ms"},
    {707, {{707, 0.7f}}, "1000.00 ms"},
    {708, {{708, 1.0f}}, "3000.00 ms"},
    {241, {{241, 0.5f}}, "125.00 ms"},
    {241, {{241, 1.0f}}, "1250.00 ms"},
    {282, {{282, 0.3f}}, "1.00 ms"},
    {282, {{282, 0.5f}}, "5.00 ms"},
    {282, {{282, 1.0f}}, "30.00 ms"},
    {294, {{294, 1.0f}, {758, 1.0f}}, "300.00 ms"},
    {294, {{294, 1.0f}, {758, 0.0f}}, "30.00 ms"},
    {300, {{300, 0.2f}, {761, 0.5f}}, "30.00 ms"},
    {298, {{298, 0.2f}, {761, 0.5f}}, "3.00 ms"},
    // plain values
    {4, {{4, 0.5f}}, "0.50"},
    {316, {{316, 0.126f}}, "0.13"},
    {345, {{345, 0.5f}}, "0.5000"},
    {292, {{292, 0.25f}}, "0.25 "},
    {243, {{243, 0.75f}}, "0.50"},
    {243, {{243, 0.0f}}, "-1.00"},
    // levels
    {6, {{6, 0.0f}}, "-100.00 dB"},
    {6, {{6, 0.05f}}, "-80.00 dB"},
    {6, {{6, 0.5f}}, "-12.00 dB"},
    {301, {{301, 1.0f}}, "12.00 dB"},
    {42, {{42, 0.0f}}, "-60.00 dB"},
    {42, {{42, 0.2f}}, "-20.00 dB"},
    {42, {{42, 0.5f}}, "0.00 dB"},
    {163, {{163, 0.8f}}, "6.00 dB"},
    {342, {{342, 1.0f}}, "24.00 dB"},
    // bipolar amounts
    {7, {{7, 0.5f}}, "0.0000"},
    {46, {{46, 0.52f}}, "0.0000"},
    {65, {{65, 0.8f}}, "0.2500"},
    {159, {{159, 1.0f}}, "1.0000"},
    {341, {{341, 0.2f}}, "-0.2500"},
    {242, {{242, 0.0f}}, "-1.0000"},
    // frequencies
    {40, {{40, 0.0f}}, "20.00 Hz"},
    {47, {{47, 0.05f}}, "40.00 Hz"},
    {54, {{54, 0.2f}}, "200.00 Hz"},
    {40, {{40, 0.3f}}, "1000.00 Hz"},
    {327, {{327, 1.0f}}, "22045.00 Hz"},
    {41, {{41, 0.1f}}, "4.00"},
    {48, {{48, 0.5f}}, "18.00"},
    {329, {{329, 1.0f}}, "20.00"},
    {306, {{306, 0.05f}}, "5.00 Hz"},
    {306, {{306, 1.0f}}, "5000.00 Hz"},
    {302, {{302, 1.0f}}, "200.00 Hz"},
    {283, {{283, 0.3f}}, "5.00 Hz"},
    {290, {{290, 0.01f}}, "0.10 Hz"},
    {284, {{284, 1.0f}}, "1.50 Hz"},
    // rates with their tempo-sync switch
    {224, {{224, 1.0f}, {385, 0.0f}}, "1.0000 Hz"},
    {224, {{224, 0.3f}, {385, 0.5f}}, "1.00 Hz"},
    {224, {{224, 0.0f}, {385, 1.0f}}, "Tempo/8"},
    {224, {{224, 0.45f}, {385, 1.0f}}, "Tempo*1"},
    {230, {{230, 1.0f}, {386, 0.7f}}, "Tempo*9"},
    {230, {{230, 1.0f}, {385, 1.0f}}, "1.0000 Hz"},
    {236, {{236, 0.0f}, {388, 0.0f}}, "Tempo/8"},
    {236, {{236, 0.3f}, {388, 0.5f}}, "1.00 Hz"},
    {273, {{273, 0.0f}, {384, 0.0f}}, "Tempo*8"},
    {274, {{274, 0.5f}, {384, 0.0f}}, "Tempo/2"},
    {274, {{274, 1.0f}, {384, 1.0f}}, "3000.00 ms"},
    {310, {{310, 0.5f}, {389, 0.0f}}, "45.25 Hz"},
    {310, {{310, 1.0f}, {389, 0.2f}}, "5.00 Hz"},
    {310, {{310, 0.25f}, {389, 0.5f}}, "-25.00 Hz"},
    {310, {{310, 0.0f}, {389, 0.7f}}, "-500.00 Hz"},
    {310, {{310, 1.0f}, {389, 1.0f}}, "5000.00 Hz"},
    // oscillators and tuning
    {61, {{61, 0.1f}}, "0.01"},
    {72, {{72, 0.5f}}, "0.25"},
    {225, {{225, 0.9f}}, "0.49"},
    {231, {{231, 1.0f}}, "0.50"},
    {62, {{62, 0.5f}}, "1.0000"},
    {150, {{150, 1.0f}}, "1.0595"},
    {343, {{343, 0.0f}}, "0.9405"},
    {64, {{64, 0.5f}}, "+0 semi-tones"},
    {64, {{64, 1.0f}}, "+12 semi-tones"},
    {152, {{152, 0.0f}}, "-12 semi-tones"},
    {249, {{249, 0.5f}}, "0 semi-tones"},
    {272, {{272, 1.0f}}, "12 semi-tones"},
    {260, {{260, 0.0f}}, "-12 semi-tones"},
    {344, {{344, 0.0f}}, "1 semi-tone"},
    {344, {{344, 0.05f}}, "3 semi-tones"},
    {344, {{344, 0.5f}}, "2 octaves"},
    {344, {{344, 1.0f}}, "4 octaves"},
    {469, {{469, 0.17f}}, "0.5000"},
    {490, {{490, 0.6f}}, "2.4000"},
    {161, {{161, 0.25f}}, "R:0.25  L:0.75"},
    // choices
    {348, {{348, 0.0f}}, "Simple"},
    {348, {{348, 0.5f}}, "Middle"},
    {348, {{348, 1.0f}}, "Complex"},
    {349, {{349, 0.49f}}, "6-stages"},
    {349, {{349, 0.5f}}, "12-stages"},
    {360, {{360, 0.05f}}, "Stop"},
    {361, {{361, 0.15f}}, "Step 1"},
    {367, {{367, 0.85f}}, "Step 8"},
    {367, {{367, 0.95f}}, "Random"},
    {389, {{389, 0.0f}}, "1"},
    {389, {{389, 0.5f}}, "3"},
    {389, {{389, 1.0f}}, "5"},
    {391, {{391, 0.0f}}, "Low: 10 octaves below"},
    {392, {{392, 0.2f}}, "2 octaves below"},
    {395, {{395, 0.5f}}, "Tuned"},
    {399, {{399, 1.0f}}, "2 octaves above"},
    {409, {{409, 0.5f}, {453, 0.3f}}, "Zalk Vcf"},
    {409, {{409, 0.5f}, {453, 0.0f}}, "HighPass 12dB"},
    {410, {{410, 0.0f}, {457, 0.2f}}, "LowPass 12dB"},
    {410, {{410, 0.2f}}, "BandPass 12dB"},
    {411, {{411, 0.3f}}, "Notch"},
    {411, {{411, 0.6f}}, "LowShelf 12dB"},
    {411, {{411, 0.8f}}, "HighShelf 12dB"},
    {411, {{411, 1.0f}}, "Bell 12dB"},
    {411, {{411, 1.0f}, {461, 0.25f}}, "Zalk Vcf"},
    {709, {{709, 0.0f}}, "separate"},
    {709, {{709, 0.5f}}, "parallel"},
    {709, {{709, 1.0f}}, "series"},
    {758, {{758, 0.4f}}, "short"},
    {761, {{761, 0.5f}}, "long"},
    // ganged controls read the first oscillator of their group
    {932, {{63, 0.5f}}, "+0 octaves"},
    {932, {{63, 0.55f}}, "+0 octaves + fifth"},
    {932, {{63, 0.46f}}, "-1 octaves + fifth"},
    {932, {{63, 0.0f}}, "-6 octaves"},
    {932, {{63, 1.0f}}, "+6 octaves"},
    {932, {{63, 0.5f}, {498, 1.0f}}, "+0 semi-tones"},
    {974, {{96, 0.55f}, {498, 1.0f}}, "+0 octaves + fifth"},
    {974, {{96, 0.75f}, {507, 1.0f}}, "+6 semi-tones"},
    {1016, {{129, 0.46f}, {516, 0.0f}}, "-1 octaves + fifth"},
    {933, {{498, 0.0f}}, "octave-fifth"},
    {975, {{507, 1.0f}}, "semi-tones"},
    {1017, {{498, 1.0f}}, "octave-fifth"},
    {934, {{61, 0.5f}}, "0.25"},
    {976, {{94, 1.0f}}, "0.50"},
    {1018, {{127, 0.1f}, {61, 1.0f}}, "0.01"},
    {940, {{65, 1.0f}}, "1.0000"},
    {944, {{71, 0.0f}}, "-1.0000"},
    {986, {{104, 0.8f}}, "0.2500"},
    {1026, {{133, 0.2f}}, "-0.2500"},
    {1028, {{137, 1.0f}, {159, 0.0f}}, "1.0000"},
    // no text
    {63, {{63, 0.5f}}, ""},
    {245, {{245, 0.5f}}, ""},
    {798, {{798, 0.5f}}, ""},
    {412, {{412, 1.0f}}, ""},
    {600, {{600, 3.0f}}, ""},
    {930, {{496, 0.5f}}, ""},
    {1029, {}, ""},
    {5000, {}, ""},
    {-1, {}, ""},
};

// The buffer is pre-filled with 'x' as in the names test, so an empty expected text proves a
// terminator was written.
std::string Texte(const PatchRecord& record, int index) {
    std::array<char, kTailleParamText> texte{};
    texte.fill('x');
    ParamToValue(record, index, texte.data(), texte.size());
    return texte.data();
}

} // namespace

TEST(ParameterTexts, EveryUnit) {
    for (const Cas& c : kCas) {
        // A fresh zeroed record per case keeps one case's switches out of the next.
        auto record = std::make_unique<PatchRecord>();
        for (const Reglage& r : c.reglages) {
            // Every index set here is stored, so a failed store would void the text check.
            ASSERT_TRUE(SetParameter(*record, r.index, r.valeur));
        }
        EXPECT_EQ(Texte(*record, c.index), c.attendu) << "index " << c.index;
    }
}

TEST(ParameterTexts, GangedTextsFollowTheirOscillator) {
    auto record = std::make_unique<PatchRecord>();
    for (int index = 0; index < kNbrParametresStockes; ++index) {
        // Every stored index gets a different value, so a ganged text that read the wrong member
        // would differ.
        SetParameter(*record, index, 0.001f * static_cast<float>(index % 997));
    }
    for (int groupe = 0; groupe < 3; ++groupe) {
        const int g = kPremierIndexGange[static_cast<std::size_t>(groupe)];
        // These offsets give the same text as the group's first oscillator. For example, 930 + 4 =
        // 934 reads member 61.
        for (int m : {4, 10, 11, 12, 13, 14}) {
            std::array<int, 3> membres{};
            ASSERT_TRUE(MembresGanges(g + m, membres));
            EXPECT_EQ(Texte(*record, g + m), Texte(*record, membres[0])) << "index " << g + m;
        }
        // The ganged index itself is not stored, so it reads 0 even though member 61 holds 0.061.
        EXPECT_EQ(GetParameter(*record, g + 4), 0.0f);
    }
}

TEST(ParameterTexts, NotANumberReadsAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto zero = std::make_unique<PatchRecord>();
    auto record = std::make_unique<PatchRecord>();
    for (int index = 0; index < kNbrParametresStockes; ++index) {
        SetParameter(*record, index, nan);
    }
    for (int index = 0; index < kNbrIndices; ++index) {
        // A NaN anywhere must produce the same text as the all-zero record, for every index
        // including ganged ones.
        EXPECT_EQ(Texte(*record, index), Texte(*zero, index)) << "index " << index;
    }
}

TEST(ParameterTexts, ExtremeValuesStayInsideTheBuffer) {
    // Values a host, a chunk or a preset file may hold, for every index, every switch set alike:
    // the text is defined, terminated and never runs past the caller's buffer.
    const float extremes[] = {1e30f,
                              -1e30f,
                              FLT_MAX,
                              -FLT_MAX,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              2.0f,
                              -1.0f};
    // The 14-byte call must return the first 13 characters of the full text. The 4 guard bytes
    // after it must keep their '#'.
    constexpr std::size_t kPetit = 14;
    for (float v : extremes) {
        auto record = std::make_unique<PatchRecord>();
        for (int index = 0; index < kNbrParametresStockes; ++index) {
            SetParameter(*record, index, v);
        }
        for (int index = 0; index < kNbrIndices; ++index) {
            const std::string complet = Texte(*record, index);
            // Even infinity and FLT_MAX must give a text shorter than 100 characters.
            EXPECT_LT(complet.size(), 100u) << "index " << index << " value " << v;
            std::array<char, kPetit + 4> texte{};
            texte.fill('#');
            ParamToValue(*record, index, texte.data(), kPetit);
            EXPECT_EQ(std::string(texte.data()), complet.substr(0, kPetit - 1)) << "index " << index;
            EXPECT_EQ(std::memcmp(texte.data() + kPetit, "####", 4), 0) << "index " << index;
        }
    }
    auto record = std::make_unique<PatchRecord>();
    // The coarse-tune text keeps its form even far past ±12 semi-tones.
    SetParameter(*record, 64, 1e30f);
    EXPECT_EQ(Texte(*record, 64), "+999999988 semi-tones");
}

TEST(ParameterTexts, HostDisplayPrintsTheStoredValue) {
    auto record = std::make_unique<PatchRecord>();
    SetParameter(*record, 0, 0.25f);
    SetParameter(*record, 600, -1.0f);
    std::array<char, 32> texte{};
    // The host display prints the raw stored value with four decimals and no unit or clamping. For
    // example, -1 at 600 gives "-1.0000", and the unstored 932 gives "0.0000".
    getParameterDisplay(*record, 0, texte.data(), texte.size());
    EXPECT_STREQ(texte.data(), "0.2500");
    getParameterDisplay(*record, 600, texte.data(), texte.size());
    EXPECT_STREQ(texte.data(), "-1.0000");
    getParameterDisplay(*record, 932, texte.data(), texte.size());
    EXPECT_STREQ(texte.data(), "0.0000");
    SetParameter(*record, 1, 1e30f);
    // In an 8-byte buffer, the text for 1e30 keeps its first 7 characters.
    getParameterDisplay(*record, 1, texte.data(), 8);
    EXPECT_STREQ(texte.data(), "1000000");
}
