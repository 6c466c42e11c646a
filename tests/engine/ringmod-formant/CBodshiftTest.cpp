// CBodshift: up and down shifts with the opposite sideband suppressed, zero shift, the glide,
// FM ranges, per-voice shifts, fast FM, the mix, silent voices, failed Init.
#include "engine/CBodshift.h"
#include "../NiveauxEssai.h"
#include "engine/ReglagesEssai.h"

#include "Mesures.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using mesures::kTaux;
using mesures::N;

// The three outputs of one voice.
struct Sorties {
    std::vector<float> A, B, M;
};

// The shifter as the engine wires it: Init at 44100 Hz with the engine's sine table, then the
// rate; every output record taken, the audio input plugged for every voice, the first `voix`
// voices sounding.
struct Decaleur {
    ParamBodshift Param;
    CBodshift Shift;
    banc::Source Audio;
    banc::Source Fm[3] = {banc::Source{kSignalEchantillons, 1}, banc::Source{kSignalEchantillons, 1},
                          banc::Source{kSignalEchantillons, 1}};
    BufferAudio* Sortie[3][kNbrVoix] = {};
    float FreqEch;

    explicit Decaleur(float freqEch = 44100.0f, int64_t voix = 1) : FreqEch(freqEch) {
        Param.NbrEchSynthese = N;
        Param.NbrEchGarde = kNbrEchGarde;
        Param.NbrPolyphonie = voix;
        Param.TableSinus = mesures::Tables().Sinus.Table;
        Param.TailleTableSinus = mesures::Tables().Sinus.Taille;
        EXPECT_EQ(Shift.Init(Param, CBodshift::kCodeNbrPolyphonie, 44100.0f), 0);
        if (freqEch != 44100.0f) {
            Shift.ChgtFreq(freqEch);
        }
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            for (int64_t s = 0; s < 3; ++s) {
                Sortie[s][v] = Shift.GetAdrOutput(CBodshift::kLocalSortieA + s, v);
            }
            Shift.SetAdrBufferInput(CBodshift::kLocalAudio, &Audio.Sortie[v], v);
        }
        for (int64_t v = 0; v < voix; ++v) {
            Etat(v, kEtatVoixSonne);
        }
    }
    void Etat(int64_t v, int64_t etat) {
        Param.Voie = v;
        Param.Etat = etat;
        Shift.Parametrage(Param, CBodshift::kCodeEtatVoie);
    }
    void Reglages(float rate, int64_t range = CBodshift::kRangeExponentiel, float mix = 0.5f) {
        Param.Rate = rate;
        Param.Range = range;
        Param.Niveau = mix;
        Shift.Parametrage(Param, CBodshift::kCodeReglages);
    }
    void Amounts(float a1, float a2, float a3) {
        Param.Amount[0] = a1;
        Param.Amount[1] = a2;
        Param.Amount[2] = a3;
        Shift.Parametrage(Param, CBodshift::kCodeAmounts);
    }
    void PlugFm(int64_t n) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            Shift.SetAdrBufferInput(CBodshift::kLocalFm1 + n, &Fm[n].Sortie[v], v);
        }
    }
    // Voice v's three outputs for the input x (fed to every voice).
    Sorties Rend(const std::vector<float>& x, int64_t v = 0) {
        Sorties s;
        for (size_t i = 0; i + N <= x.size(); i += N) {
            for (int64_t w = 0; w < kNbrVoix; ++w) {
                mesures::Ecrit(x, i, Audio.Sortie[w]);
            }
            Shift.GestionBodshift();
            s.A.insert(s.A.end(), Sortie[0][v]->Echantillons, Sortie[0][v]->Echantillons + N);
            s.B.insert(s.B.end(), Sortie[1][v]->Echantillons, Sortie[1][v]->Echantillons + N);
            s.M.insert(s.M.end(), Sortie[2][v]->Echantillons, Sortie[2][v]->Echantillons + N);
        }
        return s;
    }
    void Blocs(int64_t n) {
        for (int64_t b = 0; b < n; ++b) {
            Shift.GestionBodshift();
        }
    }
    int64_t BlocsParSeconde(double s) const {
        return static_cast<int64_t>(s * FreqEch / static_cast<float>(N));
    }
};

// Shift frequency read from the outputs for a constant (DC) input. The all-pass chains give DC
// as p = q, so A = p (cos w + sin w) and B = p (cos w - sin w): the oscillator phase is
// w = atan2(A - B, A + B), and its step between samples i - 1 and i is 2 pi f / fs.
double FrequenceEntre(const Sorties& s, size_t i, double fs) {
    auto phase = [&](size_t k) {
        return std::atan2(static_cast<double>(s.A[k]) - s.B[k], static_cast<double>(s.A[k]) + s.B[k]);
    };
    double d = phase(i) - phase(i - 1);
    d = std::remainder(d, 2.0 * std::numbers::pi);
    return d * fs / (2.0 * std::numbers::pi);
}

// The shift frequency over the block that starts at sample i0 (mean of the steps inside it).
double FrequenceBloc(const Sorties& s, size_t i0, double fs) {
    double somme = 0.0;
    for (size_t i = i0 + 1; i < i0 + N; ++i) {
        somme += FrequenceEntre(s, i, fs);
    }
    return somme / static_cast<double>(N - 1);
}

// A DC input long enough for the all-pass chains to settle (their slowest pole is 0.998 at
// 44100 Hz, rescaled with the rate), then `blocs` more blocks.
Sorties RendContinu(Decaleur& d, int64_t blocs) {
    const std::vector<float> dc(static_cast<size_t>(blocs) * N, -1.0f);
    return d.Rend(dc);
}

// ---- Shifting ----

// A sine at f comes out of A at f + shift and of B at f - shift, at the input level; the
// opposite sideband is at least 44 dB down for inputs from 40 Hz to 15 kHz, at every rate (the
// network's 90 degrees within 0.6 degrees leave it at -45.6 dB).
TEST(CBodshift, ShiftsUpOnAAndDownOnB) {
    constexpr double kSuppressionDb = 44.0;
    const double entrees[] = {40.0, 100.0, 1000.0, 5000.0, 10000.0, 15000.0};
    for (float fs : kTaux) {
        for (double f : entrees) {
            const double decalage = f <= 4000.0 ? f / 4.0 : 1000.0;
            SCOPED_TRACE(testing::Message() << fs << " Hz, input " << f << " Hz, shift " << decalage);
            Decaleur d(fs);
            d.Reglages(static_cast<float>(decalage));
            const size_t n = 1 << 17;
            const size_t debut = static_cast<size_t>(fs / 2.0f) / N * N;
            // One block more than needed: Rend renders whole blocks, and the analysis reads n.
            const Sorties s = d.Rend(fluxtest::sine(f, fs, debut + n + N, 0.5));
            const fluxtest::Spectrum a = fluxtest::spectrum(s.A.data() + debut, n, fs);
            const fluxtest::Spectrum b = fluxtest::spectrum(s.B.data() + debut, n, fs);
            const double largeur = std::min(5.0, decalage / 2.0);
            const double haut = f + decalage;
            const double bas = f - decalage;
            EXPECT_NEAR(a.amplitudeNear(haut, largeur), 0.5, 0.002);
            EXPECT_NEAR(b.amplitudeNear(bas, largeur), 0.5, 0.002);
            EXPECT_GT(mesures::Db(a.amplitudeNear(haut, largeur) / a.amplitudeNear(bas, largeur)),
                      kSuppressionDb);
            EXPECT_GT(mesures::Db(b.amplitudeNear(bas, largeur) / b.amplitudeNear(haut, largeur)),
                      kSuppressionDb);
        }
    }
}

// With the setting at 0 Hz and no FM the shift settles to exactly 0: A, B and M are all the
// input after the low-pass and the first all-pass chain, at the input level. Before that the
// shift glides down from the 100 Hz the base starts at after Init: A and B differ.
TEST(CBodshift, ZeroShiftGivesTheFilteredInputOnEveryOutput) {
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        Decaleur d(fs);
        d.Reglages(0.0f);
        const size_t n = 1 << 15;
        const size_t debut = static_cast<size_t>(fs) / N * N;
        const Sorties s = d.Rend(fluxtest::sine(1000.0, fs, debut + n + N, 0.5)); // whole blocks past n
        EXPECT_FALSE(std::equal(s.A.begin() + N, s.A.begin() + 2 * N, s.B.begin() + N));
        for (size_t i = debut; i < s.A.size(); ++i) {
            ASSERT_EQ(s.A[i], s.B[i]) << i;
            ASSERT_EQ(s.A[i], s.M[i]) << i;
        }
        EXPECT_NEAR(fluxtest::spectrum(s.A.data() + debut, n, fs).amplitudeNear(1000.0, 5.0), 0.5, 0.001);
    }
}

// ---- Glide ----

// A new setting is reached through two one-pole steps per block, base then shift, each with
// c = 1 - exp(-1 / (0.6e-4 fs)): a time constant of 2.6 ms at every rate. The shift measured in
// each block follows that sequence.
TEST(CBodshift, GlideFollowsTheSettingInMilliseconds) {
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        Decaleur d(fs);
        d.Reglages(0.0f);
        RendContinu(d, d.BlocsParSeconde(1.0));

        d.Reglages(1000.0f);
        const int64_t blocs = d.BlocsParSeconde(0.02);
        const Sorties s = RendContinu(d, blocs);
        const double c = 1.0 - std::exp(-1.0 / (0.6e-4 * fs));
        double base = 0.0;
        double f = 0.0;
        double tempsMoitie = 0.0; // ms until the shift passes 500 Hz
        for (int64_t b = 0; b < blocs; ++b) {
            base -= (base - 1000.0) * c;
            f -= (f - base) * c;
            const double mesure = FrequenceBloc(s, static_cast<size_t>(b) * N, fs);
            ASSERT_NEAR(mesure, f, 0.02) << "block " << b;
            if (tempsMoitie == 0.0 && mesure > 500.0) { // ms at the start of the block
                tempsMoitie = static_cast<double>(b * N) * 1000.0 / fs;
            }
        }
        // Two cascaded 2.64 ms poles pass half way after 4.4 ms when continuous; stepped once per
        // block they pass after 3 ms at 44100 Hz (1 ms blocks) and 4.1 ms at 96000 Hz (0.46 ms
        // blocks); a coefficient kept from 44100 Hz would give 1.4 ms at 96000 Hz.
        EXPECT_NEAR(tempsMoitie, 3.6, 0.7);
    }
}

// ---- FM ----

// The FM sum x = amount1 fm1 + amount2 fm2 + amount3 fm3 moves the shift by range; read from a
// DC input once the glides have settled. Amounts 1, 0.5 and 0.25.
TEST(CBodshift, RangesMoveTheShift) {
    struct Cas {
        int64_t Range;
        float Base;
        float Fm[3];
        double Attendu; // Hz
    };
    const Cas cas[] = {
        {1, 100.0f, {0.0f, 0.0f, 0.0f}, 100.0},    // x = 0: the setting
        {1, 4.0f, {1.0f, 0.0f, 0.0f}, 4096.0},     // x 1024^x
        {1, 100.0f, {0.5f, 1.0f, 0.0f}, 5000.0},   // 102400 held to 5000
        {1, 1000.0f, {0.0f, -1.0f, 0.0f}, 31.25},  // 1024^-0.5
        {2, 100.0f, {10.0f, 0.0f, 0.0f}, 150.0},   // + 5 x
        {3, 100.0f, {0.0f, 0.0f, -4.0f}, 50.0},    // + 50 x
        {4, 100.0f, {1.0f, 2.0f, 0.0f}, 1100.0},   // + 500 x
        {5, 100.0f, {0.5f, 0.0f, 0.0f}, 2600.0},   // + 5000 x
        {5, 100.0f, {-2.0f, 0.0f, 0.0f}, -5000.0}, // held to -5000: runs backward
        {0, 300.0f, {0.0f, 0.0f, 0.0f}, 300.0},    // range 0, x = 0: the setting
        {0, 300.0f, {0.2f, 0.0f, 0.0f}, 0.0},      // range 0, x != 0: toward 0 Hz
    };
    for (float fs : kTaux) {
        for (const Cas& c : cas) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, range " << c.Range << ", base " << c.Base);
            Decaleur d(fs);
            d.Reglages(c.Base, c.Range);
            d.Amounts(1.0f, 0.5f, 0.25f);
            for (int64_t n = 0; n < 3; ++n) {
                d.PlugFm(n);
                d.Fm[n].Remplit(0, c.Fm[n]);
            }
            RendContinu(d, d.BlocsParSeconde(1.0));
            const Sorties s = RendContinu(d, 1);
            if (c.Attendu == 0.0) {
                EXPECT_TRUE(s.A == s.B);
            } else {
                EXPECT_NEAR(FrequenceBloc(s, 0, fs) / c.Attendu, 1.0, 1e-5);
            }
        }
    }
}

// Each voice keeps its own shift: two voices with different FM values sound their own
// frequencies.
TEST(CBodshift, EachVoiceHasItsOwnShift) {
    Decaleur d(44100.0f, 2);
    d.Reglages(300.0f, 4);
    d.PlugFm(0);
    d.Fm[0].Remplit(0, 0.0f);
    d.Fm[0].Remplit(1, 2.0f);
    const std::vector<float> dc(static_cast<size_t>(d.BlocsParSeconde(1.0)) * N, -1.0f);
    d.Rend(dc);
    const Sorties v1 = d.Rend({dc.begin(), dc.begin() + N}, 1);
    const Sorties v0b = d.Rend({dc.begin(), dc.begin() + N}, 0);
    EXPECT_NEAR(FrequenceBloc(v0b, 0, 44100.0), 300.0, 0.01);
    EXPECT_NEAR(FrequenceBloc(v1, 0, 44100.0), 1300.0, 0.01);
}

// An FM input not flagged constant is read sample by sample, and the shift follows it within
// the block (per-sample glide, 2.6 samples at 44100 Hz); flagged constant, only its first sample
// counts.
TEST(CBodshift, FastFmFollowsWithinTheBlock) {
    for (int64_t constante : {0, 1}) {
        SCOPED_TRACE(constante);
        Decaleur d(44100.0f);
        d.Reglages(300.0f, 4);
        d.PlugFm(0);
        d.Fm[0].Sortie[0].Constante = constante;
        for (int64_t i = 0; i < N; ++i) {
            d.Fm[0].Sortie[0].Echantillons[i] = i < N / 2 ? 0.0f : 1.0f;
        }
        RendContinu(d, d.BlocsParSeconde(1.0));
        const Sorties s = RendContinu(d, 1);
        EXPECT_NEAR(FrequenceEntre(s, N / 2 - 2, 44100.0), 300.0, 1.0);
        EXPECT_NEAR(FrequenceEntre(s, N - 1, 44100.0), constante != 0 ? 300.0 : 800.0, 1.0);
    }
}

// ---- Mix ----

// M = (1 - mix) A + mix B: A at mix 0, B at mix 1.
TEST(CBodshift, MixBlendsAAndB) {
    for (float mix : {0.0f, 0.25f, 1.0f}) {
        SCOPED_TRACE(mix);
        Decaleur d;
        d.Reglages(250.0f, 1, mix);
        const Sorties s = d.Rend(fluxtest::sine(1000.0, 44100.0, 50 * N, 0.5));
        for (size_t i = 0; i < s.M.size(); ++i) {
            ASSERT_EQ(s.M[i], (1.0f - mix) * s.A[i] + mix * s.B[i]) << i;
        }
        EXPECT_GT(fluxtest::rms(s.A), 0.2);
    }
}

// ---- Voices and switching ----

// A silent voice, a voice without audio and a released module leave zeros on all three outputs
// (history too).
TEST(CBodshift, StoppedVoicesReadZero) {
    auto zero = [](const Decaleur& d, int64_t v) {
        for (int64_t s = 0; s < 3; ++s) {
            const BufferAudio* b = d.Sortie[s][v];
            if (!std::all_of(b->Echantillons - b->NbrEchGarde, b->Echantillons + b->NbrEchSynthese,
                             [](float x) { return x == 0.0f; })) {
                return false;
            }
        }
        return true;
    };
    Decaleur d(44100.0f, 2);
    d.Reglages(250.0f);
    const std::vector<float> x = fluxtest::sine(1000.0, 44100.0, 4 * N, 0.5);
    d.Rend(x);
    ASSERT_FALSE(zero(d, 0));
    ASSERT_FALSE(zero(d, 1));

    d.Etat(0, kEtatVoixSilence);
    d.Shift.LibereAdrInput(CBodshift::kLocalAudio, 1);
    d.Rend(x);
    EXPECT_TRUE(zero(d, 0));
    EXPECT_TRUE(zero(d, 1));

    d.Etat(0, kEtatVoixSonne);
    d.Rend(x);
    ASSERT_FALSE(zero(d, 0));
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        for (int64_t s = 0; s < 3; ++s) {
            d.Shift.LibereAdrOutput(CBodshift::kLocalSortieA + s, v);
        }
    }
    EXPECT_EQ(d.Shift.OnOff(), 0);
    d.Rend(x);
    EXPECT_TRUE(zero(d, 0));
}

// The hash of the voices' outputs over a sequence where the voices differ: slow (constant) FM
// on even voices and FM varying within the block on odd ones, a voice without audio (not
// rendered) among them, a voice stopping and restarting, a change of range; 11 voices: one full
// group of voices run side by side and one partial.
uint64_t EmpreinteVoix(float rate, int64_t range) {
    constexpr int64_t kVoix = 11;
    Decaleur d(44100.0f, kVoix);
    banc::Source lente{kSignalEchantillons, 1}, rapide{kSignalEchantillons, 0};
    for (int64_t v = 0; v < kVoix; ++v) {
        d.Shift.SetAdrBufferInput(CBodshift::kLocalFm1, v % 2 == 0 ? &lente.Sortie[v] : &rapide.Sortie[v], v);
    }
    d.Shift.LibereAdrInput(CBodshift::kLocalAudio, 3);
    d.Reglages(rate, range, 0.3f);
    d.Amounts(0.8f, 0.0f, 0.0f);
    std::vector<float> x(N * 300);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] =
            0.5f * std::sin(0.05f * static_cast<float>(i)) + 0.25f * std::sin(0.31f * static_cast<float>(i));
    }
    uint64_t h = mesures::kEmpreinteVide;
    for (int64_t b = 0; b < 200; ++b) {
        if (b == 40 || b == 90) {
            d.Etat(6, b == 40 ? kEtatVoixSilence : kEtatVoixSonne);
        }
        if (b == 100) {
            d.Reglages(rate, CBodshift::kRangeExponentiel, 0.3f);
        }
        for (int64_t v = 0; v < kVoix; ++v) {
            lente.Remplit(v, 0.1f * static_cast<float>(v) - 0.4f);
            for (int64_t i = 0; i < N; ++i) {
                rapide.Sortie[v].Echantillons[i] = 0.01f * static_cast<float>((b * N + i) % 97) - 0.3f;
            }
            mesures::Ecrit(x, static_cast<size_t>((b + 7 * v) % 290) * N, d.Audio.Sortie[v]);
        }
        d.Shift.GestionBodshift();
        for (int64_t v = 0; v < kVoix; ++v) {
            for (int64_t s = 0; s < 3; ++s) {
                h = mesures::Empreinte(h, d.Sortie[s][v]->Echantillons, N);
            }
        }
    }
    return h;
}

// The hash was recorded from the plain code, one voice at a time.
TEST(CBodshift, VoicesSoundAsTheyAlwaysDid) {
    EXPECT_EQ(EmpreinteVoix(150.0f, 3), 0x4ef0f0ff485e2a14ull);
}

// The oscillators of a group's voices side by side give the bits of each voice alone, on every
// instruction set: shifts up and down (phases wrapping both ways), voices at 0 Hz among moving
// ones, and a base shift so high that one step moves a phase by more than half the table.
class CBodshiftParNiveau : public niveaux::ParNiveau {};

TEST_P(CBodshiftParNiveau, VoicesSideBySideGiveTheBitsOfVoicesAlone) {
    struct Cas {
        float Rate;
        int64_t Range;
    };
    for (const Cas c : {Cas{150.0f, 3}, Cas{-700.0f, 4}, Cas{0.0f, 0}, Cas{300.0f, 0}, Cas{30000.0f, 5}}) {
        uint64_t seules = 0;
        {
            GardeEssai garde;
            sEssai.BodshiftVoieParVoie = true;
            seules = EmpreinteVoix(c.Rate, c.Range);
        }
        EXPECT_EQ(EmpreinteVoix(c.Rate, c.Range), seules) << c.Rate << " Hz, range " << c.Range;
    }
}

NIVEAUX_INSTANCIE(CBodshiftParNiveau);

// Every allocation of Init can fail: Init answers 1 having freed what it had (the sanitizer
// checks for leaks), and rendering then does nothing.
TEST(CBodshift, FailedInitFreesEverything) {
    ParamBodshift p; // no sine table: the module builds its own
    p.NbrEchSynthese = N;
    p.NbrEchGarde = kNbrEchGarde;
    p.NbrPolyphonie = kNbrVoix;
    const int64_t allocations = mesures::AllocationsInit<CBodshift>(
        [&](CBodshift& d) { return d.Init(p, CBodshift::kCodeNbrPolyphonie, 44100.0f); },
        [](CBodshift& d) {
            d.GestionBodshift();
            EXPECT_EQ(d.GetAdrOutput(CBodshift::kLocalSortieM, 31)->Echantillons, nullptr);
        });
    EXPECT_EQ(allocations, 98); // own sine table, the modulation buffer, 3 x 32 outputs
}

} // namespace
