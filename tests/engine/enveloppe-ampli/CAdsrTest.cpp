// CAdsr: state sequences from gate patterns, segment time constants over sample rates, peak
// targets, retrigger, hold, counters, switching and allocation failure.
#include "engine/CAdsr.h"
#include "../NiveauxEssai.h"
#include "engine/ReglagesEssai.h"

#include "Banc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int64_t R = CAdsr::ETAT_REPOS;
constexpr int64_t A = CAdsr::ETAT_ATTAQUE;
constexpr int64_t SL = CAdsr::ETAT_SLOP;
constexpr int64_t D = CAdsr::ETAT_DECAY;
constexpr int64_t SU = CAdsr::ETAT_SUSTAIN;
constexpr int64_t RE = CAdsr::ETAT_RELEASE;
constexpr int64_t FR = CAdsr::ETAT_FIN_RELEASE;

struct Reglages {
    float Attaque = 1.0f, Slop = 1.0f, Decay = 1.0f, Release = 10.0f; // ms
    float NiveauSlop = 0.7f, NiveauSustain = 0.5f;
    int64_t Bouclage = 0, Retrigg = 0, Maintien = 0;
};

// One envelope as the engine drives it: Init at 44100 Hz, optional rate change, settings, a
// trigger source bound to every voice and one reference on every voice's output.
struct Enveloppe {
    ParamAdsr Param;
    CAdsr Adsr;
    banc::Source Gates{kSignalTrigg};
    BufferAudio* Sorties[kNbrVoix] = {};

    explicit Enveloppe(const Reglages& r = {}, int64_t voix = 4, float freqEch = 44100.0f, int64_t mode = 2) {
        Param.NbrPolyphonie = voix;
        Param.TailleBloc = kNbrEchSynthese;
        Param.TailleHistorique = kNbrEchGarde;
        Param.ModeTrigg = mode;
        EXPECT_EQ(Adsr.Init(Param, CAdsr::kCodeNbrPolyphonie, 44100), 0);
        if (freqEch != 44100.0f) {
            Adsr.ChgtFreq(freqEch);
        }
        Regle(r);
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            Adsr.SetAdrBufferTrigg(&Gates.Sortie[v], v);
            Sorties[v] = Adsr.GetAdrOutput(CAdsr::kLocalSortie, v);
        }
    }
    void Regle(const Reglages& r) {
        Param.TempsAttaque = r.Attaque;
        Param.TempsSlop = r.Slop;
        Param.TempsDecay = r.Decay;
        Param.TempsRelease = r.Release;
        Param.NiveauSlop = r.NiveauSlop;
        Param.NiveauSustain = r.NiveauSustain;
        Param.Bouclage = r.Bouclage;
        Param.RetriggEnveloppe = r.Retrigg;
        Param.Etat = r.Maintien;
        Adsr.Parametrage(Param, CAdsr::kCodeReglages);
        Adsr.Parametrage(Param, CAdsr::kCodeMaintienRelease);
    }
    void Gate(int64_t v, int64_t gate, int64_t impulsion = 0) {
        Gates.Sortie[v].Trigg[kCelluleGate] = gate;
        Gates.Sortie[v].Trigg[kCelluleRetrigg] = impulsion;
    }
    // One block; the pulse lasts that block only, as the engine clears it.
    void Bloc() {
        Adsr.GestionAdsr();
        for (BufferAudio& b : Gates.Sortie) {
            b.Trigg[kCelluleRetrigg] = 0;
        }
    }
    void Repos(int64_t v) {
        Param.Voie = v;
        Adsr.Parametrage(Param, CAdsr::kCodeRepos);
    }
    const float* S(int64_t v) const { return Sorties[v]->Echantillons; }
    float Dernier(int64_t v) const { return S(v)[kNbrEchSynthese - 1]; }
    int64_t Etat(int64_t v = 0) const { return Adsr.SortieEtat(v); }
};

// ---- State sequences ----

struct Etape {
    int64_t Gate, Impulsion, Blocs;
};

struct CasGate {
    const char* Nom;
    Reglages R;
    std::vector<Etape> Etapes;
    std::vector<int64_t> Etats; // the states seen after each block, repeats collapsed, from rest
};

// Default timing at 44100 Hz: attack ~7 blocks, slope ~6, decay ~6, release ~86.
const std::vector<CasGate> kCasGate = {
    {"AttackSlopeDecaySustainRelease", {}, {{1, 0, 40}, {0, 0, 120}}, {R, A, SL, D, SU, RE, FR}},
    {"SlopeLevelOneSkipsSlope", {.NiveauSlop = 1.0f}, {{1, 0, 40}, {0, 0, 120}}, {R, A, D, SU, RE, FR}},
    // The fall block ends in attack (RetriggerFallsWithPoint2MsThenAttacksToOne looks inside it).
    {"RetriggerOn", {.Retrigg = 1}, {{1, 0, 40}, {0, 0, 120}}, {R, A, SL, D, SU, RE, FR}},
    {"GateOffDuringAttack", {.Attaque = 50.0f}, {{1, 0, 3}, {0, 0, 200}}, {R, A, RE, FR}},
    {"PulseWithGateUpRestartsAttack",
     {},
     {{1, 0, 40}, {1, 1, 1}, {1, 0, 40}},
     {R, A, SL, D, SU, A, SL, D, SU}},
    {"GateTwoIsIgnoredButRemembered",
     {},
     {{2, 0, 5}, {1, 0, 40}, {2, 0, 10}, {1, 0, 40}},
     {R, A, SL, D, SU, A, SL, D, SU}},
    // A pulse with the gate down is a gate-off: from rest, a release from 0 that ends at once.
    {"PulseWithGateDownFromRest", {}, {{0, 1, 1}, {0, 0, 5}}, {R, FR}},
    {"LoopCyclesWhileGateUp",
     {.Bouclage = 1},
     {{1, 0, 120}, {0, 0, 120}},
     {R, A, SL, D, SU, RE, A, SL, D, RE, FR}},
    {"HoldKeepsReleasedVoiceAtSustain",
     {.Attaque = 50.0f, .Maintien = 1},
     {{1, 0, 3}, {0, 0, 300}},
     {R, A, RE}},
};

void PrintTo(const CasGate& c, std::ostream* os) {
    *os << c.Nom;
}

class SequenceEtats : public testing::TestWithParam<CasGate> {};

TEST_P(SequenceEtats, GatePatternGivesStateSequence) {
    const CasGate& c = GetParam();
    Enveloppe e(c.R);
    std::vector<int64_t> etats = {e.Etat()};
    for (const Etape& etape : c.Etapes) {
        for (int64_t b = 0; b < etape.Blocs; ++b) {
            e.Gate(0, etape.Gate, etape.Impulsion);
            e.Bloc();
            if (etats.back() != e.Etat()) {
                etats.push_back(e.Etat());
            }
        }
    }
    EXPECT_EQ(etats, c.Etats);
}

INSTANTIATE_TEST_SUITE_P(CAdsr, SequenceEtats, testing::ValuesIn(kCasGate),
                         [](const testing::TestParamInfo<CasGate>& i) { return std::string(i.param.Nom); });

// ---- Segment time constants ----

struct CasSegment {
    int64_t Segment; // the state whose full blocks are measured
    Reglages R;
    float TempsEffectif; // ms
};

// Slope measured with slope level 0.3 toward sustain 0.1; decay with the slope skipped.
const std::vector<CasSegment> kCasSegment = {
    {A, {.Attaque = 20.0f}, 20.0f},
    {A, {.Attaque = 0.0f}, 0.3f},
    {SL, {.Attaque = 0.0f, .Slop = 30.0f, .NiveauSlop = 0.3f, .NiveauSustain = 0.1f}, 30.0f},
    {SL, {.Attaque = 0.0f, .Slop = 0.5f, .NiveauSlop = 0.3f, .NiveauSustain = 0.1f}, 1.0f},
    {D, {.Attaque = 0.0f, .Decay = 50.0f, .NiveauSlop = 1.0f, .NiveauSustain = 0.2f}, 50.0f},
    {D, {.Attaque = 0.0f, .Decay = 0.2f, .NiveauSlop = 1.0f, .NiveauSustain = 0.2f}, 1.0f},
    {RE, {.Attaque = 0.0f, .Release = 100.0f, .NiveauSlop = 1.0f, .NiveauSustain = 1.0f}, 100.0f},
    {RE, {.Attaque = 0.0f, .Release = 3.0f, .NiveauSlop = 1.0f, .NiveauSustain = 1.0f}, 10.0f},
};

// Per-sample ratio of the distance to the segment's target, over samples 3..43 of the first
// block that starts and ends in the segment: 1 - k.
TEST(CAdsr, SegmentTimeConstantsMatchOneMinusExpOverRates) {
    for (float freqEch : {44100.0f, 48000.0f, 96000.0f}) {
        for (const CasSegment& c : kCasSegment) {
            SCOPED_TRACE(testing::Message()
                         << freqEch << " Hz, state " << c.Segment << ", T " << c.TempsEffectif);
            Enveloppe e(c.R, 1, freqEch);
            const double cible = c.Segment == A    ? 1.0
                                 : c.Segment == SL ? c.R.NiveauSlop
                                 : c.Segment == D  ? c.R.NiveauSustain
                                                   : 0.0;
            e.Gate(0, 1);
            bool mesure = false;
            for (int64_t b = 0; b < 400 && !mesure; ++b) {
                if (c.Segment == RE && e.Etat() == SU) {
                    e.Gate(0, 0);
                }
                const int64_t avant = (c.Segment == A && b == 0) ? A : e.Etat();
                e.Bloc();
                if (avant != c.Segment || e.Etat() != c.Segment) {
                    continue;
                }
                const double rapport = (e.S(0)[43] - cible) / (e.S(0)[3] - cible);
                const double k = 1.0 - std::pow(rapport, 1.0 / 40.0);
                const double attendu = 1.0 - std::exp(-1.0 / (freqEch / 1000.0 * c.TempsEffectif));
                EXPECT_NEAR(k / attendu, 1.0, 2e-3);
                mesure = true;
            }
            EXPECT_TRUE(mesure);
        }
    }
}

// ---- Peak targets and retrigger ----

TEST(CAdsr, PeakTargetIsOnePlusLevelAtGateOnCappedAt105) {
    // Gate rises again during the release (level ~0.03) and from the sustain (0.5, by a pulse).
    Enveloppe e({.Release = 30.0f, .NiveauSlop = 1.0f});
    e.Gate(0, 1);
    for (int b = 0; b < 40; ++b) {
        e.Bloc();
    }
    e.Gate(0, 0);
    while (e.Dernier(0) > 0.03f) {
        e.Bloc();
    }
    const float niveau = e.Dernier(0);
    ASSERT_GT(niveau, 0.02f);

    auto pic = [&e](int64_t impulsion) {
        e.Gate(0, 1, impulsion);
        float m = 0.0f;
        for (int b = 0; b < 40; ++b) {
            e.Bloc();
            m = std::max(m, *std::max_element(e.S(0), e.S(0) + kNbrEchSynthese));
        }
        return m;
    };
    // The attack hands over within 0.001 of the target.
    EXPECT_NEAR(pic(0), 1.0f + niveau, 0.0015f);
    EXPECT_NEAR(e.Dernier(0), 0.5f, 1e-3f);
    EXPECT_NEAR(pic(1), 1.05f, 0.0015f);
}

TEST(CAdsr, RetriggerFallsWithPoint2MsThenAttacksToOne) {
    Enveloppe e({.NiveauSlop = 1.0f, .NiveauSustain = 1.0f, .Retrigg = 1});
    e.Gate(0, 1);
    for (int b = 0; b < 40; ++b) {
        e.Bloc();
    }
    const float depart = e.Dernier(0);
    ASSERT_NEAR(depart, 1.0f, 1e-3f);
    e.Gate(0, 1, 1);
    e.Bloc();
    EXPECT_EQ(e.Etat(), A);
    const double kChute = 1.0 - std::exp(-1.0 / (0.2 * 44.1));                      // 0.1071875
    EXPECT_NEAR(e.Dernier(0) / (depart * std::pow(1.0 - kChute, 44.0)), 1.0, 1e-3); // ~0.007 left
    float m = 0.0f;
    for (int b = 0; b < 40; ++b) {
        e.Bloc();
        m = std::max(m, *std::max_element(e.S(0), e.S(0) + kNbrEchSynthese));
    }
    EXPECT_NEAR(m, 1.0f, 0.0015f);
}

// ---- Hold, loop, counters ----

TEST(CAdsr, HoldGlidesReleasedVoiceToSustainAndCountsRelease) {
    Enveloppe e({.Attaque = 50.0f, .NiveauSustain = 0.4f, .Maintien = 1});
    e.Gate(0, 1);
    for (int b = 0; b < 3; ++b) {
        e.Bloc();
    }
    e.Gate(0, 0);
    for (int b = 0; b < 500; ++b) {
        e.Bloc();
    }
    EXPECT_EQ(e.Etat(), RE);
    EXPECT_NEAR(e.Dernier(0), 0.4f, 1e-4f);
    EXPECT_EQ(e.Adsr.SortieCompteurRelease(0), 500);
    EXPECT_EQ(e.Adsr.SortieCompteurActif(0), 503);
}

TEST(CAdsr, LoopWithLongDecayStillLoops) {
    // The decay must reach the sustain hand-over however slow it is.
    // 1 s decay to 0.9: the per-sample step falls below half a float step before 0.901.
    Enveloppe e({.Decay = 1000.0f, .NiveauSlop = 1.0f, .NiveauSustain = 0.9f, .Bouclage = 1});
    e.Gate(0, 1);
    int64_t attaques = 0;
    int64_t precedent = e.Etat();
    for (int b = 0; b < 15000; ++b) {
        e.Bloc();
        if (e.Etat() == A && precedent != A) {
            ++attaques;
        }
        precedent = e.Etat();
    }
    EXPECT_GE(attaques, 3);
}

TEST(CAdsr, CountersFollowGateOnAndRelease) {
    Enveloppe e;
    e.Gate(0, 1);
    for (int b = 0; b < 30; ++b) {
        e.Bloc();
    }
    EXPECT_EQ(e.Adsr.SortieCompteurActif(0), 30);
    EXPECT_EQ(e.Adsr.SortieCompteurRelease(0), 0);
    e.Gate(0, 0);
    int64_t blocsRelease = 0;
    for (int b = 0; b < 150; ++b) {
        blocsRelease += (e.Etat() == RE || b == 0) ? 1 : 0; // the gate-off block renders in release
        e.Bloc();
    }
    EXPECT_EQ(e.Etat(), FR);
    EXPECT_EQ(e.Adsr.SortieCompteurActif(0), 180); // 72 counts as rendered
    EXPECT_EQ(e.Adsr.SortieCompteurRelease(0), blocsRelease);
    // A pulse with the gate down restarts the release: one more release block.
    e.Gate(0, 0, 1);
    e.Bloc();
    EXPECT_EQ(e.Etat(), FR);
    EXPECT_EQ(e.Adsr.SortieCompteurRelease(0), blocsRelease + 1);
    EXPECT_EQ(e.Adsr.SortieCompteurActif(0), 181);
    // Neither rest nor 72 resets them; a gate-on does.
    e.Repos(0);
    EXPECT_EQ(e.Adsr.SortieCompteurActif(0), 181);
    e.Gate(0, 1);
    e.Bloc();
    EXPECT_EQ(e.Adsr.SortieCompteurActif(0), 1);
    EXPECT_EQ(e.Adsr.SortieCompteurRelease(0), 0);
}

// ---- End of release, rest, switching ----

TEST(CAdsr, FinishedVoiceRepeatsItsBlockUntilPutToRest) {
    Enveloppe e;
    e.Gate(0, 1);
    for (int b = 0; b < 30; ++b) {
        e.Bloc();
    }
    e.Gate(0, 0);
    while (e.Etat() != FR) {
        e.Bloc();
    }
    e.Bloc();
    const std::vector<float> dernier(e.S(0) - kNbrEchGarde, e.S(0) + kNbrEchSynthese);
    e.Bloc();
    EXPECT_EQ(std::vector<float>(e.S(0) - kNbrEchGarde, e.S(0) + kNbrEchSynthese), dernier);
    EXPECT_LT(dernier.back(), 1e-4f);
    EXPECT_GT(dernier.back(), 0.0f);
    e.Repos(0);
    EXPECT_EQ(e.Etat(), R);
    e.Bloc();
    EXPECT_TRUE(
        std::all_of(e.S(0) - kNbrEchGarde, e.S(0) + kNbrEchSynthese, [](float x) { return x == 0.0f; }));
}

TEST(CAdsr, UnreferencedEnvelopeRestsAndClearsOnce) {
    Enveloppe e({}, 2);
    e.Gate(0, 1);
    e.Gate(1, 1);
    for (int b = 0; b < 10; ++b) {
        e.Bloc();
    }
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        e.Adsr.LibereAdrOutput(CAdsr::kLocalSortie, v);
    }
    EXPECT_EQ(e.Adsr.OnOff(), 0);
    EXPECT_EQ(e.Etat(0), R); // answered while off
    e.Bloc();
    for (int64_t v = 0; v < 2; ++v) {
        EXPECT_TRUE(
            std::all_of(e.S(v) - kNbrEchGarde, e.S(v) + kNbrEchSynthese, [](float x) { return x == 0.0f; }));
    }

    // Over-released: the count goes below 0; the next take switches on, the next release off.
    e.Adsr.LibereAdrOutput(CAdsr::kLocalSortie, 0);
    e.Adsr.GetAdrOutput(CAdsr::kLocalSortie, 0);
    EXPECT_EQ(e.Adsr.OnOff(), 1);
    EXPECT_EQ(e.Etat(0), R); // the clearing block put the voices to rest
    e.Adsr.LibereAdrOutput(CAdsr::kLocalSortie, 0);
    EXPECT_EQ(e.Adsr.OnOff(), 0);
}

TEST(CAdsr, LoweredVoiceCountLetsHigherVoicesFinish) {
    Enveloppe e({}, 4);
    for (int64_t v = 0; v < 4; ++v) {
        e.Gate(v, 1);
    }
    for (int b = 0; b < 20; ++b) {
        e.Bloc();
    }
    e.Param.NbrPolyphonie = 1;
    e.Adsr.Parametrage(e.Param, CAdsr::kCodeNbrPolyphonie);
    for (int b = 0; b < 10; ++b) {
        e.Bloc();
    }
    EXPECT_EQ(e.Etat(3), SU);
    EXPECT_EQ(e.Adsr.SortieCompteurActif(3), 30);
    for (int64_t v = 0; v < 4; ++v) {
        e.Gate(v, 0);
    }
    for (int b = 0; b < 150; ++b) {
        e.Bloc();
    }
    EXPECT_EQ(e.Etat(3), FR);
    const int64_t actif3 = e.Adsr.SortieCompteurActif(3);
    const int64_t actif0 = e.Adsr.SortieCompteurActif(0);
    e.Bloc();
    EXPECT_EQ(e.Adsr.SortieCompteurActif(3), actif3); // no longer visited
    EXPECT_EQ(e.Adsr.SortieCompteurActif(0), actif0 + 1);
}

TEST(CAdsr, RestSubCommandClampsVoiceIndex) {
    Enveloppe e({}, 4);
    e.Gate(3, 1);
    e.Bloc();
    e.Repos(99); // voice 3
    EXPECT_EQ(e.Etat(3), R);
    e.Gate(0, 1);
    e.Bloc();
    e.Repos(-5); // voice 0
    EXPECT_EQ(e.Etat(0), R);
}

TEST(CAdsr, TriggerModeOneFollowsGlobalSourceThroughVoiceZero) {
    for (int64_t mode : {1, 2}) {
        Enveloppe e({}, 4, 44100.0f, mode);
        e.Gates.Sortie[3].Globale = 1;
        e.Gate(0, 1);
        e.Bloc();
        EXPECT_EQ(e.Etat(3), mode == 1 ? A : R) << "mode " << mode;
    }
}

TEST(CAdsr, OtherSignalKindsLeaveTheVoiceAlone) {
    Enveloppe e;
    e.Gates.Sortie[0].TypeSignal = kSignalSync;
    e.Gate(0, 1);
    e.Bloc();
    EXPECT_EQ(e.Etat(), R);
    e.Adsr.LibereAdrTrigg(0);
    e.Gates.Sortie[0].TypeSignal = kSignalTrigg;
    e.Bloc();
    EXPECT_EQ(e.Etat(), R);
}

// ---- Voices side by side ----

// Every block of every voice and its state, as bits, for staggered gates over `voix` voices: the
// voices start, stop, pulse and hand over at different blocks, so the groups of voices run side
// by side are partial and mix attack, slope, decay and held release.
std::vector<uint32_t> RenduEtage(const Reglages& r, int64_t voix) {
    Enveloppe e(r, voix);
    std::vector<uint32_t> bits;
    for (int64_t b = 0; b < 160; ++b) {
        for (int64_t v = 0; v < voix; ++v) {
            const int64_t debut = (v * 3) % 17;
            const int64_t fin = debut + 12 + (v * 7) % 70;
            e.Gate(v, b >= debut && b < fin ? 1 : 0, b == debut + 20 + v % 5 ? 1 : 0);
        }
        e.Bloc();
        for (int64_t v = 0; v < voix; ++v) {
            for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
                bits.push_back(std::bit_cast<uint32_t>(e.S(v)[i]));
            }
            bits.push_back(static_cast<uint32_t>(e.Etat(v)));
        }
    }
    return bits;
}

class CAdsrParNiveau : public niveaux::ParNiveau {};

TEST_P(CAdsrParNiveau, VoicesSideBySideGiveTheBitsOfVoicesAlone) {
    const std::vector<Reglages> reglages = {
        {},
        {.Attaque = 20.0f, .Decay = 3000.0f, .NiveauSlop = 1.0f, .NiveauSustain = 0.8f},
        {.Attaque = 4.0f, .Slop = 30.0f, .Decay = 40.0f, .Release = 30.0f, .NiveauSlop = 0.3f, .Bouclage = 1},
        {.Attaque = 50.0f, .Decay = 200.0f, .NiveauSustain = 0.4f, .Maintien = 1},
        {.Attaque = 0.3f, .Decay = 500.0f, .NiveauSlop = 1.2f, .Retrigg = 1},
    };
    for (size_t n = 0; n < reglages.size(); ++n) {
        for (int64_t voix : {3, 11, 32}) {
            std::vector<uint32_t> seules;
            {
                GardeEssai garde;
                sEssai.AdsrVoieParVoie = true;
                seules = RenduEtage(reglages[n], voix);
            }
            EXPECT_TRUE(RenduEtage(reglages[n], voix) == seules)
                << "settings " << n << ", " << voix << " voices";
        }
    }
}

NIVEAUX_INSTANCIE(CAdsrParNiveau);

// ---- Allocation failure ----

TEST(CAdsr, InitAnswersOneWhenAnyBufferAllocationFails) {
    GardeEssai garde;
    sEssai.RefuseAllocation = banc::Refuse;
    ParamAdsr p;
    p.NbrPolyphonie = 8;
    p.TailleBloc = kNbrEchSynthese;
    p.TailleHistorique = kNbrEchGarde;
    p.ModeTrigg = 2;
    for (int64_t n : {0, 1, 17, 31}) {
        CAdsr a;
        banc::Refus = n;
        EXPECT_EQ(a.Init(p, CAdsr::kCodeNbrPolyphonie, 44100), 1) << n;
        // Nothing was kept (the leak checker sees the rest), and a block does not fault.
        EXPECT_EQ(a.GetAdrOutput(CAdsr::kLocalSortie, 0)->Echantillons, nullptr);
        a.GestionAdsr();
        // A later Init that gets its memory succeeds.
        EXPECT_EQ(a.Init(p, CAdsr::kCodeNbrPolyphonie, 44100), 0);
        EXPECT_NE(a.GetAdrOutput(CAdsr::kLocalSortie, 31)->Echantillons, nullptr);
    }
    banc::Refus = -1;
}

} // namespace
