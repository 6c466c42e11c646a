// The module handlers of CDuziraz seen through a recording engine: an instance whose engine
// commands are logged with the command record as it was sent (and then run by the engine as
// usual). Tables of (stored values, index, value) against the commands and the fields sent, module
// group by module group, with the boundary values of every choice and the thresholds where the
// nearest float to a bound lies below or above it; the vowel's write-back, the sequencer buttons'
// latches, a resonator band change on both buses, every module index reaching the engine, and the
// tempo-synchronised modules following the host tempo.
#include "InstanceTestSupport.h"
#include "engine/ParamModZalk.h"
#include "parameters/ParameterConversions.h"
#include "parameters/ParameterModel.h"
#include "platform/vst2/FakeHost.h"
#include "plugin/CDuziraz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using C = ParameterConversions;
using fluxtest::FakeHost;

namespace {

// One command as the engine received it.
struct Envoi {
    int64_t code;
    ParamModZalk champs;
};

// The instance with its engine commands logged.
class InstanceEnregistreuse final : public CDuziraz {
public:
    explicit InstanceEnregistreuse(audioMasterCallback hote) : CDuziraz(hote) {}

    std::vector<Envoi> envois;

    void TempoHote(double tempo) { hostTempo = tempo; }
    int64_t Latch(int i) const { return sequencerButtonLatch[i].load(); }
    void Formant(int bande, float& frequence, float& gain, float& largeur) const {
        moteur.GetFormantFilter(bande, &frequence, &gain, &largeur);
    }
    std::vector<int64_t> Codes() const {
        std::vector<int64_t> codes;
        for (const Envoi& e : envois) {
            codes.push_back(e.code);
        }
        return codes;
    }

protected:
    void Commande(int64_t code) override {
        envois.push_back({code, param});
        CDuziraz::Commande(code);
    }
};

using Enregistreuse = std::unique_ptr<InstanceEnregistreuse>;

// A field of the command record, read as a double.
struct Champ {
    const char* nom;
    double (*lire)(const ParamModZalk&);
};
#define CHAMP(f)                                                                                             \
    Champ {                                                                                                  \
        #f, [](const ParamModZalk& p) { return static_cast<double>(p.f); }                                   \
    }

// Field `champ` of the command at position `envoi` of those sent.
struct Valeur {
    int envoi;
    Champ champ;
    double attendu;
};

struct Cas {
    std::vector<std::pair<int, float>> avant; // stored first, their commands not looked at
    int index;
    float valeur;
    std::vector<int64_t> commandes;
    std::vector<Valeur> champs;
    std::vector<std::pair<int, float>> stockes = {}; // stored values afterwards
};

// Shorthands for thresholds: the float nearest to a fraction, and the float next to it.
float F(double x) {
    return static_cast<float>(x);
}
float Dessous(float x) {
    return std::nextafter(x, -1.0f);
}
float Dessus(float x) {
    return std::nextafter(x, 2.0f);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kTempoTest = 97.5;

class ModuleHandlersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fluxtest::DossierDonneesTemporaire(); }
    void SetUp() override {
        CDuziraz::InstalleFabriqueEditeur(nullptr);
        CDuziraz::InstalleFabriqueCartes(nullptr);
        fluxtest::Journal() = {};
    }
    void TearDown() override { CDuziraz::InstalleFabriqueEditeur(nullptr); }

    Enregistreuse Cree() {
        Enregistreuse i(new InstanceEnregistreuse(FakeHost::callback));
        i->TempoHote(kTempoTest);
        i->envois.clear();
        return i;
    }

    // Runs each case on one instance, in order.
    void Verifie(const std::vector<Cas>& cas) {
        auto i = Cree();
        for (const Cas& c : cas) {
            for (const auto& [index, valeur] : c.avant) {
                i->setParameter(index, valeur);
            }
            i->envois.clear();
            i->setParameter(c.index, c.valeur);
            const std::string quoi =
                "index " + std::to_string(c.index) + " value " + std::to_string(c.valeur);
            ASSERT_EQ(i->Codes(), c.commandes) << quoi;
            for (const Valeur& v : c.champs) {
                const double lu = v.champ.lire(i->envois[static_cast<std::size_t>(v.envoi)].champs);
                EXPECT_NEAR(lu, v.attendu, 1e-6 * std::max(1.0, std::fabs(v.attendu)))
                    << quoi << ", command " << v.envoi << ", " << v.champ.nom;
            }
            for (const auto& [index, valeur] : c.stockes) {
                EXPECT_EQ(i->getParameter(index), valeur) << quoi << ", stored " << index;
            }
        }
    }

    FakeHost hote;
};

// The thresholds below rely on these roundings: the nearest floats to 1/6, 1/3, 2/3, 1/12, 11/12,
// 0.1, 0.2, 0.3 and 0.4 lie above their fractions, those to 5/6, 5/12, 7/12, 0.7 and 0.9 below.
TEST(ModuleThresholds, NearestFloatsLieWhereTheTablesExpect) {
    for (double x : {1.0 / 6, 1.0 / 3, 2.0 / 3, 1.0 / 12, 11.0 / 12, 0.1, 0.2, 0.3, 0.4}) {
        EXPECT_GT(static_cast<double>(F(x)), x);
    }
    for (double x : {5.0 / 6, 5.0 / 12, 7.0 / 12, 0.7, 0.9}) {
        EXPECT_LT(static_cast<double>(F(x)), x);
    }
}

// ---- Envelopes and amplifiers ----

TEST_F(ModuleHandlersTest, EnvelopesAndAmplifiers) {
    const std::vector<std::pair<int, float>> vca1 = {{0, 0.1f}, {1, 0.2f},   {2, 0.3f},  {4, 0.6f},
                                                     {5, 0.7f}, {425, 0.5f}, {426, 0.5f}};
    const std::vector<std::pair<int, float>> aux3 = {{24, 0.25f}, {25, 0.35f}, {26, 0.45f},
                                                     {27, 0.55f}, {439, 0.2f}, {440, 0.8f}};
    Verifie({
        // VCA1 envelope: every field from its stored values; a release of exactly 1 holds.
        {vca1,
         3,
         1.0f,
         {2},
         {{0, CHAMP(TempsAttaque), C::ParamToMilliSec(0.1f)},
          {0, CHAMP(TempsSlop), C::ParamToMilliSec(0.2f)},
          {0, CHAMP(TempsDecay), C::ParamToMilliSec(0.3f)},
          {0, CHAMP(TempsRelease), 70000.0},
          {0, CHAMP(NiveauSlop), 0.6f},
          {0, CHAMP(NiveauSustain), 0.7f},
          {0, CHAMP(ModeEnveloppe), 1},
          {0, CHAMP(Bouclage), 0},         // loop at exactly 0.5 is off
          {0, CHAMP(RetriggEnveloppe), 1}, // retrigger at exactly 0.5 is on
          {0, CHAMP(Etat), 1}}},
        {{},
         3,
         0.999f,
         {2},
         {{0, CHAMP(Etat), 0}, {0, CHAMP(TempsRelease), C::ParamToMilliSecRelease(0.999f)}}},
        {{}, 425, 0.49f, {2}, {{0, CHAMP(Bouclage), 1}}},
        {{}, 426, 0.49f, {2}, {{0, CHAMP(RetriggEnveloppe), 0}}},
        // VCA2 envelope.
        {{{8, 0.15f}, {11, 0.4f}, {427, 1.0f}, {428, 1.0f}},
         12,
         0.3f,
         {3},
         {{0, CHAMP(TempsAttaque), C::ParamToMilliSec(0.15f)},
          {0, CHAMP(TempsRelease), C::ParamToMilliSecRelease(0.4f)},
          {0, CHAMP(NiveauSlop), 0.3f},
          {0, CHAMP(Bouclage), 0},
          {0, CHAMP(RetriggEnveloppe), 1},
          {0, CHAMP(Etat), 0}}},
        // Auxiliary envelope 3: its slope time and level are overwritten with 0 and 1.
        {aux3,
         437,
         0.7f,
         {6},
         {{0, CHAMP(TempsAttaque), C::ParamToMilliSec(0.25f)},
          {0, CHAMP(TempsSlop), 0.0},
          {0, CHAMP(TempsDecay), C::ParamToMilliSec(0.35f)},
          {0, CHAMP(TempsRelease), C::ParamToMilliSecRelease(0.45f)},
          {0, CHAMP(Seuil), 0.0},
          {0, CHAMP(NiveauPic), 1.0},
          {0, CHAMP(NiveauSlop), 1.0},
          {0, CHAMP(NiveauSustain), 0.55f},
          {0, CHAMP(NiveauFin), 0.0},
          {0, CHAMP(ModeEnveloppe), 1},
          {0, CHAMP(Bouclage), 1},
          {0, CHAMP(RetriggEnveloppe), 1}},
         {{437, 0.0f}, {438, 1.0f}}},
        {{{437, 0.4f}, {438, 0.3f}}, 26, 0.5f, {6}, {{0, CHAMP(TempsSlop), 0.0}}, {{437, 0.0f}, {438, 1.0f}}},
        {{}, 16, 0.5f, {4}, {}, {{429, 0.0f}, {430, 1.0f}}},
        {{}, 39, 0.5f, {9}, {}, {{449, 0.0f}, {450, 1.0f}}},
        {{}, 452, 0.5f, {9}, {{0, CHAMP(RetriggEnveloppe), 1}}},
        // VCA1 level with the resonator on its bus (volume 0.5 is -12 dB), then without.
        {{{352, 0.0f}, {189, 0.5f}, {354, 1.0f}, {7, 0.75f}},
         6,
         0.8f,
         {66, 48},
         {{0, CHAMP(Volume), C::ParamTodBVol(0.8f) + C::ParamTodBVol(0.5f)},
          {0, CHAMP(Clip), 0},
          {1, CHAMP(Amount[0]), C::ParamToNiveau(0.75f)}}},
        {{{352, 1.0f}}, 6, 0.8f, {66, 48}, {{0, CHAMP(Volume), C::ParamTodBVol(0.8f)}}},
        {{{354, 0.0f}},
         7,
         0.25f,
         {66, 48},
         {{0, CHAMP(Clip), 1}, {1, CHAMP(Amount[0]), C::ParamToNiveau(0.25f)}}},
        // VCA2 soft clip: on at 0, off at 1.
        {{{14, 0.5f}, {353, 1.0f}}, 355, 0.0f, {67, 49}, {{0, CHAMP(Clip), 1}, {0, CHAMP(Volume), -12.0}}},
        {{}, 355, 1.0f, {67, 49}, {{0, CHAMP(Clip), 0}}},
        {{}, 15, 1.0f, {67, 49}, {{1, CHAMP(Amount[0]), 1.0}}},
    });
}

// ---- Oscillators ----

TEST_F(ModuleHandlersTest, Oscillators) {
    const std::vector<std::pair<int, float>> osc1 = {{61, 0.5f},  {62, 0.7f},  {63, 0.5f}, {64, 0.25f},
                                                     {498, 1.0f}, {400, 1.0f}, {496, 0.5f}};
    const auto range = [](float r, int64_t attendu) {
        return Cas{{}, 391, r, {16}, {{0, CHAMP(Range), static_cast<double>(attendu)}}};
    };
    const auto clavier = [](float q, int64_t attendu) {
        return Cas{{},
                   505,
                   q,
                   {16},
                   {{0, CHAMP(SuiviClavier), 1}, {0, CHAMP(ChoixKeyb), static_cast<double>(attendu)}}};
    };
    const auto seq = [](float s, int64_t attendu) {
        return Cas{
            {}, 497, s, {100}, {{0, CHAMP(Index), 0}, {0, CHAMP(ChoixSeq), static_cast<double>(attendu)}}};
    };
    Verifie({
        // The lowest footage gives range 0 and the LFO tune factor; the next one the fine tune.
        {osc1,
         391,
         0.1f,
         {16},
         {{0, CHAMP(Index), 0},
          {0, CHAMP(Range), 0},
          {0, CHAMP(Tune), C::ParamToFineTuneLfo(0.7f)},
          {0, CHAMP(Width), 0.25},
          {0, CHAMP(Transpose), 0.5},
          {0, CHAMP(Accord), 0.25},
          {0, CHAMP(RangeAccord), 0},
          {0, CHAMP(SyncOn), 1},
          {0, CHAMP(SuiviClavier), 1},
          {0, CHAMP(ChoixKeyb), 2}}},
        {{}, 391, 0.2f, {16}, {{0, CHAMP(Range), 1}, {0, CHAMP(Tune), C::ParamToFineTune(0.7f)}}},
        // Footage by sixths, the stored float widened to double.
        range(Dessous(F(1.0 / 6)), 0),
        range(F(1.0 / 6), 1),
        range(F(1.0 / 3), 2),
        range(0.5f, 3),
        range(F(2.0 / 3), 4),
        range(F(5.0 / 6), 4),
        range(Dessus(F(5.0 / 6)), 5),
        range(1.0f, 5),
        range(-3.0f, 0),
        range(kNaN, 0), // no number keeps the value before it (-3 stored as 0)
        // Each oscillator reads its own footage.
        {{{395, 1.0f}}, 396, 0.1f, {16}, {{0, CHAMP(Index), 5}, {0, CHAMP(Range), 0}}},
        // Keyboard choice: the lowest sixth turns tracking off and keeps the previous follower.
        {{{505, 1.0f}},
         505,
         0.0f,
         {16},
         {{0, CHAMP(Index), 3}, {0, CHAMP(SuiviClavier), 0}, {0, CHAMP(ChoixKeyb), 4}}},
        clavier(1.0f, 4),
        clavier(F(5.0 / 6), 3),
        clavier(0.5f, 2),
        clavier(F(1.0 / 3), 1),
        clavier(F(1.0 / 6), 0),
        // Hard sync, coarse-tune table.
        {{}, 401, 0.0f, {16}, {{0, CHAMP(Index), 1}, {0, CHAMP(SyncOn), 2}}},
        {{}, 401, 1.0f, {16}, {{0, CHAMP(SyncOn), 1}}},
        {{}, 498, 0.0f, {16}, {{0, CHAMP(RangeAccord), 1}}},
        // Frequency and coarse tune are table positions: held within 0..1; no number keeps the
        // value before it.
        {{}, 63, 1.5f, {16}, {{0, CHAMP(Transpose), 1.0}}},
        {{}, 63, -0.25f, {16}, {{0, CHAMP(Transpose), 0.0}}},
        {{}, 63, kNaN, {16}, {{0, CHAMP(Transpose), 0.0}}},
        {{}, 64, 2.0f, {16}, {{0, CHAMP(Accord), 1.0}}},
        {{}, 64, 1.0f, {16}, {{0, CHAMP(Accord), 1.0}}},
        // FM of oscillator 2, PWM of oscillator 9.
        {{{76, 0.1f}, {77, 0.3f}, {79, 0.7f}, {80, 0.9f}},
         78,
         0.5f,
         {46},
         {{0, CHAMP(Index), 1},
          {0, CHAMP(Amount[0]), C::ParamToNiveau(0.1f)},
          {0, CHAMP(Amount[1]), C::ParamToNiveau(0.3f)},
          {0, CHAMP(Amount[2]), 0.0},
          {0, CHAMP(Amount[3]), C::ParamToNiveau(0.7f)},
          {0, CHAMP(Amount[4]), C::ParamToNiveau(0.9f)}}},
        {{{158, 0.2f}},
         159,
         0.8f,
         {47},
         {{0, CHAMP(Index), 8},
          {0, CHAMP(Amount[0]), C::ParamToNiveau(0.2f)},
          {0, CHAMP(Amount[1]), C::ParamToNiveau(0.8f)}}},
        // Sequencer row by fifths.
        seq(0.0f, 0),
        seq(Dessous(0.2f), 0),
        seq(0.2f, 1),
        seq(0.4f, 2),
        seq(0.6f, 3),
        seq(0.8f, 4),
        seq(1.0f, 4),
        {{}, 515, 0.5f, {100}, {{0, CHAMP(Index), 6}, {0, CHAMP(ChoixSeq), 2}}},
    });
}

// ---- Filters and keyboard followers ----

TEST_F(ModuleHandlersTest, FiltersAndKeyboardFollowers) {
    const auto type = [](float famille, float t, int64_t attendu) {
        return Cas{{{453, famille}}, 409, t, {17}, {{0, CHAMP(TypeFiltre), static_cast<double>(attendu)}}};
    };
    const auto bend2 = [](float x, int64_t attendu) {
        return Cas{{}, 481, x, {28}, {{0, CHAMP(PitchBendSuivi), static_cast<double>(attendu)}}};
    };
    Verifie({
        {{{40, 0.3f}, {41, 0.5f}, {42, 0.6f}, {454, 0.5f}, {453, 0.0f}},
         409,
         0.0f,
         {17},
         {{0, CHAMP(TypeFiltre), 6},
          {0, CHAMP(Frequence), C::ParamToFreq(0.3f)},
          {0, CHAMP(Resonance), C::ParamToResonnance(0.5f)},
          {0, CHAMP(ValeurBrute), 0.5},
          {0, CHAMP(Gain), C::ParamTodBGain(0.6f)},
          {0, CHAMP(ChoixKeyb), 2}}},
        // First family: the type by sevenths; last family: by halves; the others fixed.
        type(0.0f, 1.0f, 4),
        type(0.0f, Dessous(F(1.0 / 7)), 6),
        type(0.0f, F(1.0 / 7), 7),
        type(0.0f, F(3.0 / 7), 5),
        type(0.0f, Dessous(F(6.0 / 7)), 8),
        type(0.0f, F(6.0 / 7), 4),
        type(Dessous(0.25f), 0.5f, 5),
        type(1.0f, 0.0f, 15),
        type(1.0f, 1.0f, 14),
        type(0.75f, Dessous(0.5f), 15),
        {{{410, 1.0f}}, 457, 0.25f, {18}, {{0, CHAMP(TypeFiltre), 12}}},
        {{}, 457, 0.5f, {18}, {{0, CHAMP(TypeFiltre), 13}}},
        {{}, 457, Dessous(0.75f), {18}, {{0, CHAMP(TypeFiltre), 13}}},
        // Keyboard follower choice by fifths.
        {{}, 462, 1.0f, {19}, {{0, CHAMP(ChoixKeyb), 4}}},
        {{}, 462, 0.0f, {19}, {{0, CHAMP(ChoixKeyb), 0}}},
        {{}, 54, 0.05f, {19}, {{0, CHAMP(Frequence), C::ParamToFreq(0.05f)}}},
        // The spare amount sends the five amounts again.
        {{{43, 0.1f}, {44, 0.2f}, {45, 0.3f}, {46, 0.4f}},
         456,
         0.9f,
         {42},
         {{0, CHAMP(Amount[0]), C::ParamToNiveau(0.1f)},
          {0, CHAMP(Amount[1]), C::ParamToNiveau(0.2f)},
          {0, CHAMP(Amount[2]), C::ParamToNiveau(0.3f)},
          {0, CHAMP(Amount[3]), C::ParamToNiveau(0.9f)},
          {0, CHAMP(Amount[4]), C::ParamToNiveau(0.4f)}}},
        {{}, 53, 0.5f, {43}, {}},
        {{}, 464, 0.5f, {44}, {}},
        // Sequencer rows.
        {{}, 455, 0.4f, {96}, {{0, CHAMP(ChoixSeq), 2}}},
        {{}, 459, 0.0f, {97}, {{0, CHAMP(ChoixSeq), 0}}},
        {{}, 463, 1.0f, {98}, {{0, CHAMP(ChoixSeq), 4}}},
        // Keyboard followers: notes, slope, and glide and bend tracking by thirds.
        {{{468, 0.5f}, {469, 0.25f}, {471, 0.0f}, {472, 1.0f}},
         470,
         1.0f,
         {27},
         {{0, CHAMP(PivotSuivi), 127},
          {0, CHAMP(SeuilSuivi), 64},
          {0, CHAMP(PenteSuivi), 1.0},
          {0, CHAMP(SeuilInfTrig), 0},
          {0, CHAMP(SeuilSupTrig), 127}}},
        {{}, 470, 0.0f, {27}, {{0, CHAMP(PivotSuivi), 0}}},
        bend2(0.0f, 1),
        bend2(Dessous(F(1.0 / 3)), 1),
        bend2(F(1.0 / 3), 2),
        bend2(0.5f, 2),
        bend2(F(2.0 / 3), 0),
        bend2(1.0f, 0),
        {{}, 494, 0.4f, {30}, {{0, CHAMP(PortamentoSuivi), 2}}},
        {{}, 480, 0.0f, {28}, {{0, CHAMP(PortamentoSuivi), 1}}},
    });
}

// ---- Mixer, noise, sample-and-hold, ring modulator, frequency shifter, formant filter ----

TEST_F(ModuleHandlersTest, MixerAndModulators) {
    const auto bod = [](float frequence, float range, int64_t r, double rate) {
        return Cas{{{310, frequence}},
                   389,
                   range,
                   {130},
                   {{0, CHAMP(Range), static_cast<double>(r)}, {0, CHAMP(Rate), rate}}};
    };
    Verifie({
        // Changing only the invert switch of channel 3 sends its three commands with everything.
        {{{192, 0.5f}, {208, 0.75f}, {543, 1.0f}, {527, 0.0f}},
         559,
         0.0f,
         {21, 22, 23},
         {{0, CHAMP(Canal), 2},
          {0, CHAMP(Niveau), -12.0},
          {0, CHAMP(Clip), 0},
          {0, CHAMP(Etat), 1},
          {1, CHAMP(Canal), 2},
          {1, CHAMP(Niveau), C::ParamToNiveau(0.75f)},
          {2, CHAMP(Canal), 2},
          {2, CHAMP(Clip), 1}}},
        {{}, 543, 0.0f, {21, 22, 23}, {{0, CHAMP(Clip), 1}, {0, CHAMP(Etat), 1}}},
        {{}, 526, 0.0f, {21, 22, 23}, {{2, CHAMP(Canal), 1}, {2, CHAMP(Clip), 1}}},
        {{}, 526, 1.0f, {21, 22, 23}, {{2, CHAMP(Clip), 0}}},
        // Channel 1 has no link.
        {{}, 190, 0.3f, {21, 22, 23}, {{0, CHAMP(Canal), 0}, {2, CHAMP(Canal), 0}, {2, CHAMP(Clip), 0}}},
        {{}, 557, 1.0f, {21, 22, 23}, {{0, CHAMP(Canal), 0}, {0, CHAMP(Etat), 0}}},
        {{}, 205, 0.3f, {21, 22, 23}, {{0, CHAMP(Canal), 15}}},
        {{}, 540, 0.3f, {21, 22, 23}, {{2, CHAMP(Canal), 15}}},
        {{}, 572, 0.3f, {21, 22, 23}, {{0, CHAMP(Canal), 15}}},
        // Noise.
        {{{223, 0.2f}},
         222,
         0.05f,
         {70},
         {{0, CHAMP(FreqPasseHaut), C::ParamToFreq(0.05f)}, {0, CHAMP(FreqPasseBas), C::ParamToFreq(0.2f)}}},
        // Sample-and-hold: its rate-modulation depth is fixed, whatever a pad left in the record.
        {{{304, 0.3f}, {305, 0.5f}, {245, 0.2f}},
         380,
         0.0f,
         {119},
         {{0, CHAMP(Clip), 1},
          {0, CHAMP(Rate), 10.0f * C::ParamToLowFreq(0.3f)},
          {0, CHAMP(Portamento), C::ParamToMilliSec(0.5f)},
          {0, CHAMP(Amount[0]), 1.0}}},
        {{{379, 1.0f}, {245, 0.2f}},
         302,
         0.0f,
         {118},
         {{0, CHAMP(Clip), 0}, {0, CHAMP(Rate), 0.0625}, {0, CHAMP(Amount[0]), 1.0}}},
        // Ring modulator.
        {{{306, 0.3f}, {307, 0.4f}, {308, 0.9f}, {309, 0.1f}},
         390,
         0.0f,
         {120},
         {{0, CHAMP(Rate), C::ParamToFreqRing(0.3f)},
          {0, CHAMP(Niveau), 0.4f},
          {0, CHAMP(Amount[0]), C::ParamToNiveau(0.9f)},
          {0, CHAMP(Amount[1]), C::ParamToNiveau(0.1f)},
          {0, CHAMP(Etat), 1}}},
        {{}, 390, 1.0f, {120}, {{0, CHAMP(Etat), 0}}},
        // Frequency shifter: range by fifths, the rate by range.
        bod(1.0f, 0.1f, 1, 1024.0),
        bod(0.5f, 1.0f, 5, 0.0),
        bod(0.0f, 1.0f, 5, -5000.0),
        bod(0.0f, Dessous(0.2f), 1, 2.0),
        bod(0.0f, 0.2f, 2, -5.0),
        bod(0.0f, 0.5f, 3, -50.0),
        bod(0.0f, 0.6f, 4, -500.0),
        {{{311, 0.3f}, {312, 0.2f}, {313, 0.8f}, {314, 0.5f}},
         310,
         1.0f,
         {130},
         {{0, CHAMP(Niveau), 0.3f},
          {0, CHAMP(Amount[0]), C::ParamToNiveau(0.2f)},
          {0, CHAMP(Amount[1]), C::ParamToNiveau(0.8f)},
          {0, CHAMP(Amount[2]), 0.0}}},
        // Formant bands.
        {{{321, 0.3f}, {323, 0.5f}, {333, 0.1f}, {334, 0.9f}, {335, 0.7f}},
         322,
         0.6f,
         {129},
         {{0, CHAMP(Canal), 1},
          {0, CHAMP(Frequence), C::ParamToFreq(0.3f)},
          {0, CHAMP(Gain), C::ParamTodBGain(0.6f)},
          {0, CHAMP(Resonance), C::ParamToResonnance(0.5f)},
          {0, CHAMP(Amount[0]), C::ParamToNiveau(0.1f)},
          {0, CHAMP(Amount[1]), C::ParamToNiveau(0.9f)},
          {0, CHAMP(Amount[2]), C::ParamToNiveau(0.7f)}}},
        {{}, 318, 0.5f, {129}, {{0, CHAMP(Canal), 0}}},
        {{}, 330, 0.5f, {129}, {{0, CHAMP(Canal), 0}}},
        {{}, 327, 0.5f, {129}, {{0, CHAMP(Canal), 3}}},
        {{}, 341, 0.5f, {129}, {{0, CHAMP(Canal), 3}}},
    });
}

// ---- LFOs, sequencer, trigger delay, envelope followers ----

TEST_F(ModuleHandlersTest, LfosSequencerTriggerDelayFollowers) {
    const std::vector<std::pair<int, float>> lfo2 = {{230, 0.0f}, {231, 0.5f},  {232, 0.1f},
                                                     {233, 0.5f}, {234, 0.75f}, {235, 0.25f}};
    const std::vector<std::pair<int, float>> horloge = {{236, 0.3f}, {237, 0.1f}, {238, 0.2f},
                                                        {239, 0.3f}, {240, 0.4f}, {241, 0.5f},
                                                        {242, 0.9f}, {387, 0.0f}, {718, 0.0f}};
    const auto sortie4 = [](float x, int64_t attendu) {
        return Cas{{}, 718, x, {86}, {{0, CHAMP(TypeSortie4), static_cast<double>(attendu)}}};
    };
    const auto suivant3 = [](float x, int64_t attendu) {
        return Cas{
            {}, 362, x, {85}, {{0, CHAMP(Pas), 2}, {0, CHAMP(SuivantPas), static_cast<double>(attendu)}}};
    };
    const auto attente1 = [](float x, int64_t attendu) {
        return Cas{
            {}, 722, x, {85}, {{0, CHAMP(Pas), 0}, {0, CHAMP(AttentePas), static_cast<double>(attendu)}}};
    };
    Verifie({
        // LFO 2 on the host tempo: ratio code of the rate, the host's tempo.
        {lfo2,
         386,
         1.0f,
         {84},
         {{0, CHAMP(RatioSync[0]), -8},
          {0, CHAMP(Tempo), kTempoTest},
          {0, CHAMP(SyncTempo), 1},
          {0, CHAMP(Rate), 0.00625},
          {0, CHAMP(WidthLfo), C::ParamToWidth(0.5f)},
          {0, CHAMP(DelaiLfo), C::ParamToMilliSecDelai(0.1f)},
          {0, CHAMP(FadeLfo), C::ParamToMilliSec(0.5f)},
          {0, CHAMP(Amount[0]), C::ParamToNiveau(0.75f)},
          {0, CHAMP(Amount[1]), C::ParamToNiveau(0.25f)}}},
        // Slow, normal, and the thirds' bounds.
        {{},
         386,
         0.0f,
         {84},
         {{0, CHAMP(Rate), 0.05 * 0.00625}, {0, CHAMP(Tempo), 120.0}, {0, CHAMP(SyncTempo), 0}}},
        {{},
         386,
         0.5f,
         {84},
         {{0, CHAMP(Rate), 0.00625}, {0, CHAMP(Tempo), 120.0}, {0, CHAMP(SyncTempo), 0}}},
        {{}, 386, F(1.0 / 3), {84}, {{0, CHAMP(Rate), 0.00625}, {0, CHAMP(SyncTempo), 0}}},
        {{}, 386, Dessous(F(1.0 / 3)), {84}, {{0, CHAMP(Rate), 0.05 * 0.00625}}},
        {{}, 386, F(2.0 / 3), {84}, {{0, CHAMP(SyncTempo), 1}}},
        {{}, 386, Dessous(F(2.0 / 3)), {84}, {{0, CHAMP(SyncTempo), 0}}},
        {{{385, 1.0f}},
         224,
         1.0f,
         {83},
         {{0, CHAMP(RatioSync[0]), 9}, {0, CHAMP(Rate), C::ParamToLowFreq(1.0f)}}},
        // Sequencer clock: on the host tempo below 0.5, free above.
        {horloge,
         388,
         0.0f,
         {86},
         {{0, CHAMP(SyncTempo), 1},
          {0, CHAMP(Tempo), kTempoTest},
          {0, CHAMP(RatioSync[0]), -4},
          {0, CHAMP(Rate), C::ParamToLowFreq(0.3f)},
          {0, CHAMP(Amount[0]), C::ParamToNiveau(0.9f)},
          {0, CHAMP(Lissage[0]), C::ParamToMilliSec(0.1f)},
          {0, CHAMP(Lissage[1]), C::ParamToMilliSec(0.2f)},
          {0, CHAMP(Lissage[2]), C::ParamToMilliSec(0.3f)},
          {0, CHAMP(Lissage[3]), C::ParamToMilliSec(0.4f)},
          {0, CHAMP(TempsSustain), 0.25f * C::ParamToMilliSecDelaiSte(0.5f)},
          {0, CHAMP(TypeSortie4), 0},
          {0, CHAMP(Progression), 0}}},
        {{}, 388, 1.0f, {86}, {{0, CHAMP(Tempo), 120.0}, {0, CHAMP(SyncTempo), 0}}},
        {{}, 387, 0.5f, {86}, {{0, CHAMP(Progression), 1}}},
        {{}, 387, Dessous(0.5f), {86}, {{0, CHAMP(Progression), 0}}},
        // What row 4 outputs, by twelfths.
        sortie4(Dessous(F(1.0 / 12)), 0),
        sortie4(F(1.0 / 12), 1),
        sortie4(0.25f, 3),
        sortie4(F(5.0 / 12), 4),
        sortie4(0.5f, 6),
        sortie4(F(7.0 / 12), 6),
        sortie4(0.75f, 9),
        sortie4(F(10.0 / 12), 9),
        sortie4(F(11.0 / 12), 11),
        sortie4(1.0f, 11),
        // Steps: next step by tenths (-1 the following one, 8 a random one).
        suivant3(0.05f, -1),
        suivant3(0.1f, 0),
        suivant3(0.3f, 2),
        suivant3(Dessous(0.5f), 3),
        suivant3(0.5f, 4),
        suivant3(0.7f, 5),
        suivant3(0.9f, 7),
        suivant3(Dessus(0.9f), 8),
        suivant3(0.95f, 8),
        attente1(0.0f, 1),
        attente1(0.5f, 5),
        attente1(1.0f, 8),
        attente1(kNaN, 8), // no number keeps the value before it
        {{{250, 0.0f}, {251, 1.0f}, {723, 0.0f}},
         249,
         0.75f,
         {85},
         {{0, CHAMP(SortiePas[0]), 0.5},
          {0, CHAMP(SortiePas[1]), -1.0},
          {0, CHAMP(SortiePas[2]), 1.0},
          {0, CHAMP(LiaisonPas), 1}}},
        {{}, 724, 1.0f, {85}, {{0, CHAMP(RepetPas), 0}}},
        {{}, 724, 0.0f, {85}, {{0, CHAMP(RepetPas), 1}}},
        {{}, 272, 0.5f, {85}, {{0, CHAMP(Pas), 7}}},
        {{}, 367, 0.5f, {85}, {{0, CHAMP(Pas), 7}}},
        {{}, 752, 0.5f, {85}, {{0, CHAMP(Pas), 7}}},
        // Trigger delay: mode by thirds.
        {{{707, 0.1f}, {708, 0.2f}},
         709,
         0.5f,
         {68},
         {{0, CHAMP(ModeDelaiTrigg), 1},
          {0, CHAMP(TempsDelaiTrigg[0]), C::ParamToMilliSecDelai(0.1f)},
          {0, CHAMP(TempsDelaiTrigg[1]), C::ParamToMilliSecDelai(0.2f)}}},
        {{}, 709, Dessous(F(1.0 / 3)), {68}, {{0, CHAMP(ModeDelaiTrigg), 0}}},
        {{}, 709, F(2.0 / 3), {68}, {{0, CHAMP(ModeDelaiTrigg), 2}}},
        // Envelope followers: the short range divides the time by ten.
        {{{296, 0.1f}, {297, 0.5f}},
         759,
         0.0f,
         {115},
         {{0, CHAMP(Etat), 0},
          {0, CHAMP(TempsAttaque), 0.1f * C::ParamToMilliSecSuiveur(0.1f)},
          {0, CHAMP(Seuil), -12.0}}},
        {{},
         759,
         1.0f,
         {115},
         {{0, CHAMP(Etat), 1}, {0, CHAMP(TempsAttaque), C::ParamToMilliSecSuiveur(0.1f)}}},
        {{}, 294, 0.5f, {114}, {}},
        {{}, 301, 0.5f, {117}, {}},
        {{}, 761, 0.5f, {117}, {}},
    });
}

// ---- Output effects ----

TEST_F(ModuleHandlersTest, OutputEffects) {
    const std::vector<std::pair<int, float>> delai = {{273, 0.3f}, {274, 0.9f}, {275, 0.5f}, {276, 0.6f},
                                                      {277, 0.7f}, {278, 0.8f}, {279, 0.2f}, {280, 0.4f},
                                                      {350, 0.0f}, {351, 1.0f}};
    const auto chorus = [](float t, int64_t attendu) {
        return Cas{
            {},
            348,
            t,
            {81, 82},
            {{0, CHAMP(Type), static_cast<double>(attendu)}, {1, CHAMP(Type), static_cast<double>(attendu)}}};
    };
    Verifie({
        {{{161, 0.25f}},
         162,
         0.75f,
         {61, 60},
         {{0, CHAMP(GainGauche), 0.25},
          {0, CHAMP(GainDroite), 0.75},
          {1, CHAMP(GainGauche), 0.75},
          {1, CHAMP(GainDroite), 0.25}}},
        // The resonator's volume goes only to the buses whose resonator is on.
        {{{352, 1.0f}, {353, 1.0f}}, 189, 0.5f, {}, {}},
        {{{352, 0.0f}, {6, 0.5f}}, 189, 0.5f, {66}, {{0, CHAMP(Volume), -24.0}}},
        {{{352, 1.0f}, {353, 0.0f}}, 189, 0.5f, {67}, {}},
        {{{352, 0.0f}}, 189, 0.5f, {66, 67}, {}},
        // Delay on the host tempo: ratio codes of both times.
        {delai,
         384,
         0.0f,
         {73, 80},
         {{0, CHAMP(RoutageVca), 1},
          {0, CHAMP(TempsDelai[0]), C::ParamToMilliSecDelaiSte(0.3f)},
          {0, CHAMP(TempsDelai[1]), C::ParamToMilliSecDelaiSte(0.9f)},
          {0, CHAMP(NiveauDelai[0]), -12.0},
          {0, CHAMP(NiveauDelai[1]), C::ParamTodBVol(0.6f)},
          {0, CHAMP(CrossDelai[0]), C::ParamTodBVol(0.7f)},
          {0, CHAMP(CrossDelai[1]), C::ParamTodBVol(0.8f)},
          {0, CHAMP(Wet), C::ParamTodBVol(0.4f)},
          {0, CHAMP(Dry), C::ParamTodBVol(0.2f)},
          {0, CHAMP(RatioSync[0]), -4},
          {0, CHAMP(RatioSync[1]), 8},
          {0, CHAMP(Tempo), kTempoTest},
          {0, CHAMP(SyncTempo), 1},
          {1, CHAMP(RoutageVca), 0}}},
        // Free: tempo 120 and the ratio codes left as they were.
        {{},
         384,
         1.0f,
         {73, 80},
         {{0, CHAMP(Tempo), 120.0},
          {0, CHAMP(SyncTempo), 0},
          {0, CHAMP(RatioSync[0]), -4},
          {0, CHAMP(RatioSync[1]), 8}}},
        // Chorus type by thirds; both buses get the same settings.
        {{{281, 0.4f}, {282, 0.5f}, {283, 0.3f}, {284, 0.1f}, {285, 0.6f}, {287, 0.7f}},
         348,
         0.5f,
         {81, 82},
         {{0, CHAMP(Type), 1},
          {0, CHAMP(Profondeur), 0.4f},
          {0, CHAMP(Sweep), C::ParamToMilliSecDelaiChor(0.5f)},
          {0, CHAMP(RateEffet), C::ParamToLowFreqChor(0.3f)},
          {0, CHAMP(RateStereo), 0.1f * C::ParamToLowFreqChor(0.1f)},
          {0, CHAMP(ProfStereo), 0.6f},
          {0, CHAMP(Wet), C::ParamTodBVol(0.7f)},
          {1, CHAMP(Sweep), C::ParamToMilliSecDelaiChor(0.5f)}}},
        chorus(0.0f, 0),
        chorus(Dessous(F(1.0 / 3)), 0),
        chorus(F(1.0 / 3), 1),
        chorus(F(2.0 / 3), 2),
        // Phaser: 6 stages below 0.5, 12 from 0.5.
        {{{288, 0.3f}, {289, 0.4f}, {290, 0.1f}, {291, 0.5f}, {292, 0.6f}, {293, 0.7f}},
         349,
         0.5f,
         {131, 132},
         {{0, CHAMP(Type), 12},
          {0, CHAMP(Wet), -12.0},
          {0, CHAMP(Sweep), C::ParamToFreq(0.3f)},
          {0, CHAMP(Profondeur), 0.6f},
          {0, CHAMP(RateEffet), C::ParamToLowFreqChor(0.1f)},
          {0, CHAMP(ProfStereo), 0.7f},
          {0, CHAMP(Resonance), 0.4f},
          {1, CHAMP(Type), 12}}},
        {{}, 349, Dessous(0.5f), {131, 132}, {{0, CHAMP(Type), 6}}},
        // The chorus-or-phaser dry level and bus switches, and the choice between them.
        {{{346, 0.0f}, {347, 1.0f}},
         286,
         0.5f,
         {134, 135},
         {{0, CHAMP(RoutageVca), 1},
          {0, CHAMP(Dry), -12.0},
          {1, CHAMP(RoutageVca), 0},
          {1, CHAMP(Dry), -12.0}}},
        {{}, 424, 0.0f, {133}, {{0, CHAMP(Etat), 1}}},
        {{}, 424, 1.0f, {133}, {{0, CHAMP(Etat), 0}}},
    });
}

// ---- Play mode and performance ----

TEST_F(ModuleHandlersTest, PlayModeAndPerformance) {
    const auto mode = [](float p, std::vector<int64_t> commandes, int64_t attendu) {
        return Cas{{{315, 0.3f}},
                   381,
                   p,
                   std::move(commandes),
                   {{0, CHAMP(Tune), 0.3f},
                    {1, CHAMP(Tune), 0.1f},
                    {2, CHAMP(Polyphonie), static_cast<double>(attendu)}}};
    };
    Verifie({
        // Mono: the detune to the drift (128), 0.1 to the spread (121); unison and poly swapped.
        mode(0.0f, {128, 121, 24}, 0),
        mode(Dessous(F(1.0 / 3)), {128, 121, 24}, 0),
        mode(F(1.0 / 3), {121, 128, 24}, 1),
        mode(0.5f, {121, 128, 24}, 1),
        mode(F(2.0 / 3), {121, 128, 24}, 2),
        mode(1.0f, {121, 128, 24}, 2),
        // The detune alone: the same two commands, no play mode.
        {{{381, 0.0f}}, 315, 0.6f, {128, 121}, {{0, CHAMP(Tune), 0.6f}, {1, CHAMP(Tune), 0.1f}}},
        {{{381, 1.0f}}, 315, 0.6f, {121, 128}, {{0, CHAMP(Tune), 0.6f}, {1, CHAMP(Tune), 0.1f}}},
        // Wheels and pads.
        {{}, 243, 0.5f, {36}, {{0, CHAMP(PitchBend), 0.0}}},
        {{}, 243, 0.0f, {36}, {{0, CHAMP(PitchBend), -1.0}}},
        {{}, 243, 1.0f, {36}, {{0, CHAMP(PitchBend), 1.0}}},
        {{}, 244, 0.3f, {37}, {{0, CHAMP(Molette), 0.3f}}},
        {{{245, 0.1f}, {246, 0.2f}, {247, 0.3f}},
         248,
         0.4f,
         {38},
         {{0, CHAMP(Amount[0]), 0.1f},
          {0, CHAMP(Amount[1]), 0.2f},
          {0, CHAMP(Amount[2]), 0.3f},
          {0, CHAMP(Amount[3]), 0.4f}}},
        // Bend ranges.
        {{{344, 0.5f}}, 345, 1.0f, {34}, {{0, CHAMP(BenderOsc), 0.5}, {0, CHAMP(BenderFiltre), 16.0}}},
        {{}, 345, 0.0f, {34}, {{0, CHAMP(BenderFiltre), 1.0}}},
        // Reference tone: sounds while 356 holds 0.
        {{}, 356, 0.0f, {105}, {{0, CHAMP(Etat), 1}}},
        {{}, 356, 1.0f, {105}, {{0, CHAMP(Etat), 0}}},
        // Glide and keyboard: glide on and retrigger at 0.5 and above, legato below.
        {{{382, 1.0f}, {383, 0.5f}, {160, 0.5f}},
         357,
         1.0f,
         {31},
         {{0, CHAMP(RoutageVca), 1},
          {0, CHAMP(Legato), 0},
          {0, CHAMP(RetriggClavier), 1},
          {0, CHAMP(Portamento), C::ParamToMilliSec(0.5f)}}},
        {{}, 382, 0.0f, {31}, {{0, CHAMP(Legato), 1}}},
        {{}, 357, Dessous(0.5f), {31}, {{0, CHAMP(RoutageVca), 0}}},
        {{}, 383, Dessous(0.5f), {31}, {{0, CHAMP(RetriggClavier), 0}}},
        // General tune and volume.
        {{{343, 1.0f}},
         342,
         0.5f,
         {136},
         {{0, CHAMP(Tune), C::ParamToFineTune(1.0f)}, {0, CHAMP(Niveau), 0.0}}},
    });
}

// ---- The resonator bank ----

TEST_F(ModuleHandlersTest, BandChangeSendsEveryBandToBothBusesThenBothAmplifiers) {
    auto i = Cree();
    for (int b = 0; b < 14; ++b) {
        i->setParameter(163 + b, 0.05f * static_cast<float>(b));
    }
    const int qualites[14] = {524, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 525};
    for (int b = 0; b < 14; ++b) {
        i->setParameter(qualites[b], 0.9f - 0.05f * static_cast<float>(b));
    }
    i->setParameter(352, 0.0f); // the resonator on bus 1 only
    i->setParameter(353, 1.0f);
    i->setParameter(189, 0.5f);
    i->setParameter(6, 0.8f);
    i->setParameter(14, 0.8f);
    i->envois.clear();

    i->setParameter(165, 0.8f);
    ASSERT_EQ(i->envois.size(), 30u);
    for (int bus = 0; bus < 2; ++bus) {
        for (int b = 0; b < 14; ++b) {
            const ParamModZalk& p = i->envois[static_cast<std::size_t>(14 * bus + b)].champs;
            EXPECT_EQ(i->envois[static_cast<std::size_t>(14 * bus + b)].code, 64 + bus);
            EXPECT_EQ(p.Index, b);
            EXPECT_EQ(p.RoutageVca, bus == 0 ? 1 : 0);
            EXPECT_FLOAT_EQ(p.QualBande, 0.9f - 0.05f * static_cast<float>(b)) << bus << " " << b;
            EXPECT_FLOAT_EQ(p.GainBande, C::ParamTodBGain(b == 2 ? 0.8f : 0.05f * static_cast<float>(b)))
                << bus << " " << b;
        }
    }
    EXPECT_EQ(i->envois[28].code, 66);
    EXPECT_FLOAT_EQ(i->envois[28].champs.Volume, C::ParamTodBVol(0.8f) + C::ParamTodBVol(0.5f));
    EXPECT_EQ(i->envois[29].code, 67);
    EXPECT_FLOAT_EQ(i->envois[29].champs.Volume, C::ParamTodBVol(0.8f));

    // A bus switch and a quality run the same thirty commands.
    for (int index : {353, 524, 525, 188}) {
        i->envois.clear();
        i->setParameter(index, i->getParameter(index));
        EXPECT_EQ(i->envois.size(), 30u) << index;
    }
}

// ---- The vowel ----

TEST_F(ModuleHandlersTest, VowelWritesTheEnginesBandsBackAndTellsTheEditor) {
    CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
    auto i = Cree();
    ASSERT_NE(i->Editeur(), nullptr);
    i->setParameter(317, 0.75f);
    std::vector<float> avant;
    for (int index = 318; index <= 329; ++index) {
        avant.push_back(i->getParameter(index));
    }
    i->envois.clear();
    fluxtest::Journal() = {};

    i->setParameter(316, 0.9f);
    ASSERT_EQ(i->Codes(), std::vector<int64_t>{137});
    const ParamModZalk& p = i->envois[0].champs;
    EXPECT_EQ(p.Etat, 1);
    EXPECT_FLOAT_EQ(p.ValeurBrute, 0.9f);
    EXPECT_FLOAT_EQ(p.Amount[3], C::ParamToNiveau(0.75f));

    // The stored bands are the engine's, converted back.
    bool change = false;
    for (int b = 0; b < 4; ++b) {
        float frequence = 0.0f, gain = 0.0f, largeur = 0.0f;
        i->Formant(b, frequence, gain, largeur);
        EXPECT_FLOAT_EQ(i->getParameter(318 + 3 * b), C::FreqToParam(frequence)) << b;
        EXPECT_FLOAT_EQ(i->getParameter(319 + 3 * b), C::dBGainToParam(gain)) << b;
        EXPECT_FLOAT_EQ(i->getParameter(320 + 3 * b), C::ResonnanceToParam(largeur)) << b;
        for (int k = 0; k < 3; ++k) {
            change = change || i->getParameter(318 + 3 * b + k) != avant[static_cast<std::size_t>(3 * b + k)];
        }
    }
    EXPECT_TRUE(change) << "another vowel gives other bands";

    // The editor hears the frequencies, the gains, the widths, then the vowel.
    const int ordre[] = {318, 321, 324, 327, 319, 322, 325, 328, 320, 323, 326, 329};
    const auto& notes = fluxtest::Journal().parametres;
    ASSERT_EQ(notes.size(), 13u);
    for (std::size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(notes[k].first, ordre[k]);
        EXPECT_EQ(notes[k].second, i->getParameter(ordre[k])) << ordre[k];
    }
    EXPECT_EQ(notes[12], std::make_pair(316, 0.9f));

    // The vowel modulation amount runs the same handler.
    fluxtest::Journal() = {};
    i->envois.clear();
    i->setParameter(317, 0.25f);
    EXPECT_EQ(i->Codes(), std::vector<int64_t>{137});
    EXPECT_EQ(fluxtest::Journal().parametres.size(), 13u);
}

TEST_F(ModuleHandlersTest, VowelWithoutAnEditorOnlyRewrites) {
    auto i = Cree();
    ASSERT_EQ(i->Editeur(), nullptr);
    for (int index = 318; index <= 329; ++index) {
        i->setParameter(index, -7.0f);
    }
    i->envois.clear();
    i->setParameter(316, 0.0f);
    EXPECT_EQ(i->Codes(), std::vector<int64_t>{137});
    for (int b = 0; b < 4; ++b) {
        float frequence = 0.0f, gain = 0.0f, largeur = 0.0f;
        i->Formant(b, frequence, gain, largeur);
        EXPECT_FLOAT_EQ(i->getParameter(318 + 3 * b), C::FreqToParam(frequence)) << b;
        EXPECT_FLOAT_EQ(i->getParameter(319 + 3 * b), C::dBGainToParam(gain)) << b;
        EXPECT_FLOAT_EQ(i->getParameter(320 + 3 * b), C::ResonnanceToParam(largeur)) << b;
    }
    EXPECT_TRUE(fluxtest::Journal().parametres.empty());
}

// Bands set by hand after the vowel come back from a chunk as they were saved: the vowel applied
// first does not overwrite them, and the engine ends with them. A vowel moved afterwards writes
// back again.
TEST_F(ModuleHandlersTest, ChunkKeepsBandsSetByHandAfterTheVowel) {
    CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
    auto a = Cree();
    a->setParameter(316, 0.9f);
    for (int index = 318; index <= 329; ++index) {
        a->setParameter(index, 0.2f + 0.05f * static_cast<float>(index - 318));
    }
    void* donnees = nullptr;
    ASSERT_EQ(a->getChunk(&donnees, false), 3392);
    std::vector<unsigned char> chunk(static_cast<unsigned char*>(donnees),
                                     static_cast<unsigned char*>(donnees) + 3392);

    auto b = Cree();
    b->setParameter(316, 0.1f); // another vowel in the engine before the load
    b->envois.clear();
    fluxtest::Journal() = {};
    b->setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()));

    for (int index = 318; index <= 329; ++index) {
        EXPECT_EQ(b->getParameter(index), a->getParameter(index)) << index;
        const auto& notes = fluxtest::Journal().parametres;
        EXPECT_EQ(std::count_if(notes.begin(), notes.end(), [&](const auto& n) { return n.first == index; }),
                  1)
            << index;
    }
    // The vowel first, then each band with its stored settings.
    const auto codes = b->Codes();
    const auto voyelle = std::find(codes.begin(), codes.end(), 137);
    ASSERT_NE(voyelle, codes.end());
    EXPECT_NE(std::find(voyelle, codes.end(), 129), codes.end());
    EXPECT_EQ(std::find(codes.begin(), voyelle, 129), voyelle);
    for (int bande = 0; bande < 4; ++bande) {
        float frequence = 0.0f, gain = 0.0f, largeur = 0.0f;
        b->Formant(bande, frequence, gain, largeur);
        EXPECT_FLOAT_EQ(frequence, C::ParamToFreq(a->getParameter(318 + 3 * bande))) << bande;
        EXPECT_FLOAT_EQ(gain, C::ParamTodBGain(a->getParameter(319 + 3 * bande))) << bande;
        EXPECT_FLOAT_EQ(largeur, C::ParamToResonnance(a->getParameter(320 + 3 * bande))) << bande;
    }

    b->setParameter(316, 0.1f);
    float frequence = 0.0f, gain = 0.0f, largeur = 0.0f;
    b->Formant(0, frequence, gain, largeur);
    EXPECT_NE(frequence, C::ParamToFreq(a->getParameter(318)));
    EXPECT_FLOAT_EQ(b->getParameter(318), C::FreqToParam(frequence));
}

// ---- The sequencer's buttons ----

TEST_F(ModuleHandlersTest, ButtonsActOnceOnPressAndOnceOnRelease) {
    struct Pas {
        int index;
        float valeur;
        std::vector<int64_t> commandes;
        float stocke;     // stored afterwards
        int64_t pas = -1; // Pas of the command, when one is sent to a step or row
        int64_t canal = -1;
    };
    const Pas pas[] = {
        // On: 1, 1, 0 from a zero latch acts twice; its stored value is its own.
        {358, 1.0f, {87}, 1.0f},
        {358, 1.0f, {}, 1.0f},
        {358, 0.0f, {87}, 0.0f},
        {358, 0.5f, {}, 0.5f},
        // Off: each act stores 1; exactly 0.5 never acts.
        {359, 1.0f, {88}, 1.0f},
        {359, 0.5f, {}, 0.5f},
        {359, 0.0f, {88}, 1.0f},
        {359, 0.5f, {}, 0.5f},
        {359, kNaN, {}, 0.5f}, // no number keeps the value before it
        // Set step before any row was chosen: row 0.
        {372, 1.0f, {89}, 1.0f, 1, 0},
        // Set row 2, then a step selects it again, also after a mixer channel wrote the record.
        {369, 0.7f, {90}, 1.0f, 1},
        {374, 0.7f, {89}, 1.0f, 3, 1},
        {195, 0.5f, {21, 22, 23}, 0.5f},
        {371, 1.0f, {89}, 1.0f, 0, 1},
        {370, 1.0f, {90}, 1.0f, 2},
        // The release of set step 4 (its stored 1 set to 0) acts again with the new row.
        {374, 0.0f, {89}, 1.0f, 3, 2},
        {374, 0.3f, {}, 0.3f},
        {368, 1.0f, {90}, 1.0f, 0},
        {378, 1.0f, {89}, 1.0f, 7, 0},
    };
    auto i = Cree();
    for (const Pas& p : pas) {
        i->envois.clear();
        i->setParameter(p.index, p.valeur);
        const std::string quoi = std::to_string(p.index) + " <- " + std::to_string(p.valeur);
        ASSERT_EQ(i->Codes(), p.commandes) << quoi;
        if (std::isnan(p.stocke)) {
            EXPECT_TRUE(std::isnan(i->getParameter(p.index))) << quoi;
        } else {
            EXPECT_EQ(i->getParameter(p.index), p.stocke) << quoi;
        }
        if (p.pas >= 0) {
            EXPECT_EQ(i->envois.back().champs.Pas, p.pas) << quoi;
        }
        if (p.canal >= 0) {
            EXPECT_EQ(i->envois.back().champs.Canal, p.canal) << quoi;
        }
    }
    EXPECT_EQ(i->Latch(0), 0); // 358 last seen below 0.5
    EXPECT_EQ(i->Latch(1), 0);
    EXPECT_EQ(i->Latch(374 - 366), 0);
    EXPECT_EQ(i->Latch(378 - 366), 1);
}

// ---- Every module index reaches the engine ----

TEST_F(ModuleHandlersTest, EveryStoredModuleParameterSendsItsModule) {
    auto i = Cree();
    i->setParameter(352, 0.0f); // so that the resonator's volume has a bus to go to
    for (int index = 0; index < ParameterModel::kNbrParametresStockes; ++index) {
        const bool autre =
            CDuziraz::GetIndexEntree(index) >= 0 || (index >= 696 && index <= 698) ||
            index == ParameterModel::kIndexPolyphonie ||
            (index >= ParameterModel::kPremierIndexRack && index <= ParameterModel::kDernierIndexRack) ||
            (index >= 465 && index <= 467) || index == 523;
        if (autre) {
            continue;
        }
        i->envois.clear();
        i->setParameter(index, 0.7f); // buttons: a press from their zero latch
        EXPECT_FALSE(i->envois.empty()) << index;
    }
}

// ---- The host tempo ----

TEST_F(ModuleHandlersTest, TempoSynchronisedModulesFollowTheHostTempo) {
    auto i = Cree();
    i->setParameter(386, 1.0f); // LFO 2 on the tempo
    i->setParameter(385, 0.5f); // LFO 1 free
    i->setParameter(388, 0.0f); // sequencer on the tempo
    i->setParameter(384, 0.0f); // delay on the tempo
    VstTimeInfo temps{};
    temps.tempo = 140.0;
    temps.sampleRate = 44100.0;
    temps.flags = kVstTempoValid;
    hote.timeInfo = &temps;
    i->envois.clear();

    std::vector<float> g(64), d(64);
    float* sorties[2] = {g.data(), d.data()};
    i->processReplacing(nullptr, sorties, 64);
    const auto tempo = [&](int64_t code) {
        for (const Envoi& e : i->envois) {
            if (e.code == code) {
                return static_cast<double>(e.champs.Tempo);
            }
        }
        return -1.0;
    };
    EXPECT_EQ(tempo(73), 140.0);
    EXPECT_EQ(tempo(80), 140.0);
    EXPECT_EQ(tempo(84), 140.0);
    EXPECT_EQ(tempo(86), 140.0);
    EXPECT_EQ(tempo(83), 120.0);

    // The same tempo again sends nothing more.
    i->envois.clear();
    i->processReplacing(nullptr, sorties, 64);
    EXPECT_EQ(tempo(84), -1.0);
}

} // namespace
