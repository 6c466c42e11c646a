// CFormant: gains at each vowel's centres, cut against boost, vowel boundaries, modulation
// limits, filters switching off at 0 dB, coefficients set at note start and after a rate change,
// the 5 ms glide, silent voices and switching, failed Init.
#include "engine/CFormant.h"

#include "Mesures.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using mesures::kTaux;
using mesures::N;

// One band: centre in Hz, gain in dB, width.
struct Bande {
    double F, G, W;
};

// The five vowels, as the instrument defines them (filters 0..3).
const Bande kVoyelles[5][4] = {
    {{980, 18, 6}, {100, -12, 0.5}, {1500, 12, 40}, {2500, 6, 16}},
    {{410, 18, 9.4}, {580, -6, 1.4}, {1200, 11, 20}, {2180, 5, 20}},
    {{2430, 15, 12}, {500, -12, 1.4}, {3700, 11, 20}, {5000, 8, 20}},
    {{400, 18, 9.4}, {1500, -9, 1.4}, {840, 11, 20}, {2600, 8, 20}},
    {{150, 18, 9}, {460, -12, 1.4}, {1600, 18, 20}, {2050, 10, 16}},
};

// The magnitude response at f of one band at the rate fs, from the analog peaking filter
// (s^2 + k_n (w / W) s + w^2) / (s^2 + k_d (w / W) s + w^2), k = g for the boost's numerator and
// for the cut's denominator (g = 10^(|G| / 20)), evaluated where the prewarped bilinear transform
// puts f: s = j 2 fs tan(pi f / fs), w = 2 fs tan(pi F / fs).
double Reponse(const Bande& b, double f, double fs) {
    if (b.G == 0.0) {
        return 1.0;
    }
    const double w = 2.0 * fs * std::tan(std::numbers::pi * b.F / fs);
    const double o = 2.0 * fs * std::tan(std::numbers::pi * f / fs);
    const double g = std::pow(10.0, std::fabs(b.G) / 20.0);
    const double kn = b.G > 0.0 ? g : 1.0;
    const double kd = b.G > 0.0 ? 1.0 : g;
    const std::complex<double> num(w * w - o * o, kn * w * o / b.W);
    const std::complex<double> den(w * w - o * o, kd * w * o / b.W);
    return std::abs(num / den);
}

double Reponse(const std::vector<Bande>& bandes, double f, double fs) {
    double r = 1.0;
    for (const Bande& b : bandes) {
        r *= Reponse(b, f, fs);
    }
    return r;
}

// A repeatable white noise in -0.5 .. 0.5.
std::vector<float> Bruit(size_t n) {
    std::vector<float> x(n);
    uint32_t etat = 12345u;
    for (float& v : x) {
        etat = etat * 1664525u + 1013904223u;
        v = static_cast<float>(etat >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

// The formant filter as the engine wires it: Init at 44100 Hz with the engine's tables, then
// the rate; every output record taken, the audio input bound for every voice, the first `voix`
// voices sounding.
struct Formant {
    ParamFormant Param;
    CFormant F;
    banc::Source Audio;
    banc::Source Mod{kSignalEchantillons, 1};
    BufferAudio* Sorties[kNbrVoix] = {};
    float FreqEch;

    explicit Formant(float freqEch = 44100.0f, int64_t voix = 1) : FreqEch(freqEch) {
        const TablesFonctions& t = mesures::Tables();
        Param.NbrPolyphonie = voix;
        Param.TailleBloc = N;
        Param.TailleHistorique = kNbrEchGarde;
        Param.TablePuissance512 = t.Puissance512.Table;
        Param.TailleTablePuissance512 = t.Puissance512.Taille;
        Param.MinPuissance512 = t.Puissance512.Min;
        Param.MaxPuissance512 = t.Puissance512.Max;
        Param.TablePuissance10 = t.Puissance10.Table;
        Param.TailleTablePuissance10 = t.Puissance10.Taille;
        Param.MinPuissance10 = t.Puissance10.Min;
        Param.MaxPuissance10 = t.Puissance10.Max;
        Param.TableTan = t.Tan.Table;
        Param.TailleTableTan = t.Tan.Taille;
        Param.MinTan = t.Tan.Min;
        Param.MaxTan = t.Tan.Max;
        EXPECT_EQ(F.Init(Param, CFormant::kCodeNbrPolyphonie, 44100), 0);
        if (freqEch != 44100.0f) {
            F.ChgtFreq(freqEch);
        }
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            Sorties[v] = F.GetAdrOutput(CFormant::kLocalSortie, v);
            F.SetAdrBufferInput(CFormant::kLocalAudio, &Audio.Sortie[v], v);
        }
        for (int64_t v = 0; v < voix; ++v) {
            Etat(v, kEtatVoixSonne);
        }
    }
    void Etat(int64_t v, int64_t etat) {
        Param.Index = v;
        Param.EtatVoie = etat;
        F.Parametrage(Param, CFormant::kCodeEtatVoie);
    }
    void Filtre(int64_t i, const Bande& b) {
        Param.Index = i;
        Param.Frequence = static_cast<float>(b.F);
        Param.Gain = static_cast<float>(b.G);
        Param.Resonance = static_cast<float>(b.W);
        F.Parametrage(Param, CFormant::kCodeFiltre);
    }
    void Amounts(int64_t i, float frequence, float gain, float largeur) {
        Param.Index = i;
        Param.Amount[0] = frequence;
        Param.Amount[1] = gain;
        Param.Amount[2] = largeur;
        F.Parametrage(Param, CFormant::kCodeAmounts);
    }
    void Voyelle(float position, float amount = 0.0f) {
        Param.ValeurBrute = position;
        Param.Amount[3] = amount;
        F.Parametrage(Param, CFormant::kCodeVoyelle);
    }
    // Binds the modulation source (value m for every voice) to input `local`.
    void Module(int64_t local, float m) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            F.SetAdrBufferInput(local, &Mod.Sortie[v], v);
            Mod.Remplit(v, m);
        }
    }
    std::vector<float> Rend(const std::vector<float>& x, int64_t v = 0) {
        return mesures::Rend(x.size(), *Sorties[v], [&](size_t i) {
            mesures::Ecrit(x, i, Audio.Sortie[v]);
            F.GestionFormant();
        });
    }
    // Impulse response of voice 0 over `secondes`, the impulse on the first sample of the next
    // block.
    std::vector<float> Impulsion(double secondes = 1.0) {
        std::vector<float> x(static_cast<size_t>(secondes * FreqEch) / N * N, 0.0f);
        x[0] = 1.0f;
        return Rend(x);
    }
    // The current base values of filter i.
    Bande Lit(int64_t i) const {
        float f = 0.0f, g = 0.0f, w = 0.0f;
        F.GetFilter(i, &f, &g, &w);
        return {f, g, w};
    }
};

// Measured against predicted response (dB) at the frequencies fs.
void VerifieReponse(const std::vector<float>& h, const std::vector<Bande>& bandes,
                    const std::vector<double>& frequences, double fs, double toleranceDb) {
    for (double f : frequences) {
        SCOPED_TRACE(testing::Message() << "at " << f << " Hz");
        EXPECT_NEAR(mesures::Db(std::abs(mesures::Dft(h, f, fs))), mesures::Db(Reponse(bandes, f, fs)),
                    toleranceDb);
    }
}

// ---- Gains ----

// Each vowel's four filters in series: at each centre F_i the response is G_i dB (the filter's
// own peak) times the other three filters there. From the first block of a note, at every rate.
TEST(CFormant, VowelGainsAtTheirCentres) {
    for (float fs : kTaux) {
        for (int64_t n = 0; n < 5; ++n) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, vowel " << n);
            Formant f(fs);
            f.Voyelle((static_cast<float>(n) + 0.5f) / 5.0f);
            const std::vector<Bande> bandes(std::begin(kVoyelles[n]), std::end(kVoyelles[n]));
            std::vector<double> centres;
            for (const Bande& b : bandes) {
                centres.push_back(b.F);
            }
            VerifieReponse(f.Impulsion(), bandes, centres, fs, 0.01);
            // Each filter's own share at its centre is its gain.
            for (const Bande& b : bandes) {
                EXPECT_NEAR(mesures::Db(Reponse(b, b.F, fs)), b.G, 1e-9);
            }
        }
    }
}

// A cut of -G dB after a boost of +G dB at the same centre and width gives back the input (the
// cut is the exact inverse of the boost); alone, each reads +-G dB at the centre.
TEST(CFormant, CutIsTheExactInverseOfBoost) {
    const Bande cas[] = {{1000, 12, 4}, {250, 18, 1.4}, {4000, 6, 20}};
    for (float fs : kTaux) {
        for (const Bande& b : cas) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, " << b.F << " Hz " << b.G << " dB");
            const Bande coupe = {b.F, -b.G, b.W};
            for (const Bande& seule : {b, coupe}) {
                Formant f(fs);
                f.Filtre(2, seule);
                EXPECT_NEAR(mesures::Db(std::abs(mesures::Dft(f.Impulsion(), b.F, fs))), seule.G, 0.01);
            }
            Formant f(fs);
            f.Filtre(0, b);
            f.Filtre(1, coupe);
            const std::vector<float> x = Bruit(static_cast<size_t>(fs / 2.0f) / N * N);
            const std::vector<float> y = f.Rend(x);
            double ecart = 0.0;
            for (size_t i = 0; i < x.size(); ++i) {
                ecart = std::max(ecart, static_cast<double>(std::fabs(y[i] - x[i])));
            }
            EXPECT_LT(ecart, 2e-6);
        }
    }
}

// ---- Vowels ----

// Vowel trunc(5 x position): 0.19 is vowel 0, 0.2 vowel 1, 0.99 and 1.0 vowel 4; positions
// outside 0..1 select the nearest end. GetFilter reports the four bands.
TEST(CFormant, VowelBoundaries) {
    struct Cas {
        float Position;
        int64_t Voyelle;
    };
    const Cas cas[] = {{0.19f, 0}, {0.2f, 1},  {0.39f, 1}, {0.4f, 2}, {0.59f, 2}, {0.6f, 3}, {0.79f, 3},
                       {0.8f, 4},  {0.99f, 4}, {1.0f, 4},  {0.0f, 0}, {1.5f, 4},  {-0.3f, 0}};
    Formant f;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Position);
        f.Voyelle(c.Position);
        for (int64_t i = 0; i < 4; ++i) {
            const Bande b = f.Lit(i);
            const Bande& attendu = kVoyelles[c.Voyelle][i];
            EXPECT_FLOAT_EQ(static_cast<float>(b.F), static_cast<float>(attendu.F)) << "filter " << i;
            EXPECT_FLOAT_EQ(static_cast<float>(b.G), static_cast<float>(attendu.G)) << "filter " << i;
            EXPECT_FLOAT_EQ(static_cast<float>(b.W), static_cast<float>(attendu.W)) << "filter " << i;
        }
    }
    // The filter index of GetFilter is clamped.
    EXPECT_EQ(f.Lit(7).F, kVoyelles[0][3].F);
    EXPECT_EQ(f.Lit(-1).F, kVoyelles[0][0].F);
}

// The same position again only takes the new amount: a band set in between keeps its values.
TEST(CFormant, SamePositionKeepsTheBands) {
    Formant f;
    f.Voyelle(0.5f);
    f.Filtre(0, {700, 3, 2});
    f.Voyelle(0.5f, 0.7f);
    const Bande b = f.Lit(0);
    EXPECT_EQ(b.F, 700.0);
    EXPECT_EQ(b.G, 3.0);
    EXPECT_EQ(b.W, 2.0);
}

// The vowel input moves the position by 0.5 x amount x input, held to 0..1, and loads the vowel
// there into the bands (shared by every voice).
TEST(CFormant, VowelInputMovesThePosition) {
    struct Cas {
        float Entree;
        int64_t Voyelle;
    };
    const Cas cas[] = {{0.8f, 2}, {-1.0f, 0}, {3.0f, 4}, {0.4f, 1}};
    Formant f;
    f.Voyelle(0.1f, 1.0f);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Entree);
        f.Module(CFormant::kLocalVoyelle, c.Entree);
        f.Rend(std::vector<float>(N, 0.0f));
        EXPECT_EQ(f.Lit(0).F, kVoyelles[c.Voyelle][0].F);
        EXPECT_EQ(f.Lit(3).F, kVoyelles[c.Voyelle][3].F);
    }
}

// ---- Modulation ----

// Frequency 512^(amount x m) x base held to 30 .. 20000 Hz; gain 12 amount m + base, at most
// 30 dB; width 40 amount m + base held to 0.01 .. 40. Base 1000 Hz, 6 dB, width 4; responses
// around the modulated centre against the prediction for the held values.
TEST(CFormant, ModulationInputsAreHeld) {
    struct Cas {
        int64_t Local;
        float Amount, Entree;
        Bande Effectif;
    };
    const Cas cas[] = {
        {CFormant::kLocalFrequence, 1.0f, 1.0f, {20000, 6, 4}},
        {CFormant::kLocalFrequence, 1.0f, -1.0f, {30, 6, 4}},
        {CFormant::kLocalFrequence, 0.5f, 0.5f, {1000.0 * std::pow(512.0, 0.25), 6, 4}},
        {CFormant::kLocalGain, 1.0f, 0.5f, {1000, 12, 4}},
        {CFormant::kLocalGain, 1.0f, 3.0f, {1000, 30, 4}},
        {CFormant::kLocalGain, 1.0f, -1.0f, {1000, -6, 4}},
        {CFormant::kLocalLargeur, 1.0f, -1.0f, {1000, 6, 0.01}},
        {CFormant::kLocalLargeur, 0.5f, 0.25f, {1000, 6, 9}},
        {CFormant::kLocalLargeur, 1.0f, 2.0f, {1000, 6, 40}},
    };
    for (float fs : kTaux) {
        for (const Cas& c : cas) {
            SCOPED_TRACE(testing::Message()
                         << fs << " Hz, local " << c.Local << ", " << c.Amount << " x " << c.Entree);
            Formant f(fs);
            f.Filtre(1, {1000, 6, 4});
            f.Amounts(1, c.Local == CFormant::kLocalFrequence ? c.Amount : 0.0f,
                      c.Local == CFormant::kLocalGain ? c.Amount : 0.0f,
                      c.Local == CFormant::kLocalLargeur ? c.Amount : 0.0f);
            f.Module(c.Local + 1, c.Entree); // filter 1's input
            const double centre = c.Effectif.F;
            std::vector<double> frequences = {centre, centre / 1.5};
            if (centre * 1.5 < 0.45 * fs) {
                frequences.push_back(centre * 1.5);
            }
            VerifieReponse(f.Impulsion(), {c.Effectif}, frequences, fs, 0.02);
        }
    }
}

// A filter set to 0 dB turns off after its next block and stays off while its gain input
// moves; a setting with a non-zero gain turns it on again (the input then adds to it).
TEST(CFormant, ZeroDbFilterStaysOffUntilSetAgain) {
    Formant f;
    f.Filtre(0, {1000, 12, 4});
    const std::vector<float> x = Bruit(100 * N);
    f.Rend(x);
    f.Filtre(0, {1000, 0, 4});
    f.Rend(x);
    f.Amounts(0, 0.0f, 1.0f, 0.0f);
    f.Module(CFormant::kLocalGain, 1.0f); // +12 dB, were the filter on
    EXPECT_TRUE(f.Rend(x) == x);

    f.Filtre(0, {1000, 6, 4});
    f.Rend(std::vector<float>(static_cast<size_t>(0.2 * 44100) / N * N, 0.0f)); // glide and settle
    VerifieReponse(f.Impulsion(), {{1000, 18, 4}}, {1000.0, 700.0}, 44100.0, 0.02);
}

// ---- Coefficient changes ----

// Every note starts from filters set at once for the current values, with clear memories: a
// vowel changed between notes is there from the next note's first sample. A rate change sets
// them at once for the new rate, even in the middle of a note.
TEST(CFormant, NoteStartAndRateChangeSetTheFiltersAtOnce) {
    auto voyelle = [](int64_t n) {
        return std::vector<Bande>(std::begin(kVoyelles[n]), std::end(kVoyelles[n]));
    };
    auto centres = [](int64_t n) {
        std::vector<double> c;
        for (const Bande& b : kVoyelles[n]) {
            c.push_back(b.F);
        }
        return c;
    };
    {
        Formant f;
        f.Voyelle(0.1f);
        f.Rend(Bruit(100 * N));
        f.Etat(0, kEtatVoixSilence);
        f.Rend(std::vector<float>(N, 0.0f));
        f.Voyelle(0.5f);
        f.Etat(0, kEtatVoixSonne);
        VerifieReponse(f.Impulsion(), voyelle(2), centres(2), 44100.0, 0.01);
    }
    {
        Formant f;
        f.Voyelle(0.3f);
        f.Rend(Bruit(100 * N));
        f.F.ChgtFreq(96000.0f);
        f.FreqEch = 96000.0f;
        VerifieReponse(f.Impulsion(), voyelle(1), centres(1), 96000.0, 0.01);
    }
}

// A change in the middle of a note glides with a 5 ms time constant at every rate: a 12 dB peak
// moved from 1000 Hz to 3000 Hz brings a 3000 Hz sine from its old level up to +12 dB; the level
// passes half way (in dB) after the same time at every rate.
TEST(CFormant, ChangesGlideOverFiveMilliseconds) {
    std::vector<double> temps;
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        Formant f(fs);
        f.Filtre(0, {1000, 12, 2});
        const size_t n = static_cast<size_t>(0.1 * fs) / N * N;
        const std::vector<float> x = fluxtest::sine(3000.0, fs, 2 * n, 0.1);
        f.Rend({x.begin(), x.begin() + static_cast<long>(n)});
        const double avant = Reponse(Bande{1000, 12, 2}, 3000.0, fs);
        f.Filtre(0, {3000, 12, 2});
        const std::vector<float> y = f.Rend({x.begin() + static_cast<long>(n), x.end()});
        // Level over a sliding 1 ms window (three periods), stepping 0.1 ms.
        const auto fenetre = static_cast<size_t>(0.001 * fs);
        const auto pas = static_cast<size_t>(0.0001 * fs);
        const double milieu = std::sqrt(avant * 4.0) * 0.1; // half way in dB
        double t = -1.0;
        for (size_t i = 0; i + fenetre < y.size() && t < 0.0; i += pas) {
            const double niveau = fluxtest::peak(
                {y.begin() + static_cast<long>(i), y.begin() + static_cast<long>(i + fenetre)});
            if (niveau > milieu) {
                t = static_cast<double>(i) * 1000.0 / fs;
            }
        }
        EXPECT_GT(t, 1.0); // not at once
        EXPECT_LT(t, 15.0);
        EXPECT_NEAR(fluxtest::peak({y.end() - static_cast<long>(fenetre), y.end()}), 0.4, 0.015); // +12 dB
        temps.push_back(t);
    }
    EXPECT_NEAR(temps[1], temps[0], 0.3);
    EXPECT_NEAR(temps[2], temps[0], 0.3);
}

// ---- Voices and switching ----

// After Init every filter is at 0 dB: the input passes unchanged, on an output flagged as a
// varying signal. A silent voice, a voice without audio and a released module read zeros.
TEST(CFormant, PassesTheInputAndStopsCleanly) {
    auto zero = [](const BufferAudio* b) {
        return std::all_of(b->Echantillons - b->NbrEchGarde, b->Echantillons + b->NbrEchSynthese,
                           [](float x) { return x == 0.0f; });
    };
    Formant f(44100.0f, 2);
    EXPECT_EQ(f.Sorties[0]->Constante, 0);
    EXPECT_EQ(f.Sorties[0]->Globale, 0);
    const std::vector<float> x = Bruit(10 * N);
    EXPECT_TRUE(f.Rend(x) == x);

    f.Voyelle(0.5f);
    f.Audio.Remplit(1, 0.5f);
    f.Rend(x);
    ASSERT_FALSE(zero(f.Sorties[0]));
    ASSERT_FALSE(zero(f.Sorties[1]));
    f.Etat(0, kEtatVoixSilence);
    f.F.LibereAdrInput(CFormant::kLocalAudio, 1);
    f.Rend(x);
    EXPECT_TRUE(zero(f.Sorties[0]));
    EXPECT_TRUE(zero(f.Sorties[1]));

    f.Etat(0, kEtatVoixSonne);
    f.Rend(x);
    ASSERT_FALSE(zero(f.Sorties[0]));
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        f.F.LibereAdrOutput(CFormant::kLocalSortie, v);
    }
    EXPECT_EQ(f.F.OnOff(), 0);
    f.Rend(x);
    EXPECT_TRUE(zero(f.Sorties[0]));
}

// The voices' outputs over a sequence that moves the filters of each voice differently (per-voice
// frequency and gain inputs, a gain input that turns filter 1 off for every third voice, a vowel
// input loading a vowel for the voices after it, voices stopping and starting a note), with 12
// voices: one full group of voices filtered side by side and one partial. The hash was recorded
// from the plain code, one voice and one filter at a time.
TEST(CFormant, VoicesSoundAsTheyAlwaysDid) {
    constexpr int64_t kVoix = 12;
    Formant f(48000.0f, kVoix);
    banc::Source frequence, gain, voyelle;
    for (int64_t v = 0; v < kVoix; ++v) {
        f.F.SetAdrBufferInput(CFormant::kLocalFrequence, &frequence.Sortie[v], v);
        f.F.SetAdrBufferInput(CFormant::kLocalGain + 1, &gain.Sortie[v], v);
        gain.Remplit(v, v % 3 == 0 ? 1.0f : -0.3f);
    }
    f.Voyelle(0.3f); // vowel 1: filter 1 at -6 dB
    f.Amounts(0, 0.2f, 0.0f, 0.0f);
    f.Amounts(1, 0.0f, 0.5f, 0.0f); // 0.5 x 1 x 12 - 6 = 0 dB for every third voice
    const std::vector<float> x = Bruit(N * 400);
    uint64_t h = mesures::kEmpreinteVide;
    for (int64_t b = 0; b < 250; ++b) {
        if (b == 50 || b == 120) {
            f.Etat(4, b == 50 ? kEtatVoixSilence : kEtatVoixSonne);
            f.Etat(9, b == 50 ? kEtatVoixSilence : kEtatVoixSonne);
        }
        if (b == 100) {
            f.Voyelle(0.7f, 0.4f);
        }
        if (b == 150) {
            f.F.SetAdrBufferInput(CFormant::kLocalVoyelle, &voyelle.Sortie[5], 5);
        }
        if (b == 200) {
            f.Filtre(3, {3000.0, 0.0, 4.0}); // off after this block
        }
        for (int64_t v = 0; v < kVoix; ++v) {
            frequence.Remplit(v, 0.1f * std::sin(0.1f * static_cast<float>(b) + static_cast<float>(v)));
            voyelle.Remplit(v, b < 175 ? -1.0f : 1.0f);
            mesures::Ecrit(x, static_cast<size_t>((b + 13 * v) % 390) * N, f.Audio.Sortie[v]);
        }
        f.F.GestionFormant();
        for (int64_t v = 0; v < kVoix; ++v) {
            h = mesures::Empreinte(h, f.Sorties[v]->Echantillons, N);
        }
    }
    EXPECT_EQ(h, 0xf5f499fff8628a45ull);
}

// Every allocation of Init can fail: Init answers 1 having freed what it had, and rendering
// then does nothing.
TEST(CFormant, FailedInitFreesEverything) {
    ParamFormant p; // no tables: the module builds its own
    p.NbrPolyphonie = kNbrVoix;
    p.TailleBloc = N;
    p.TailleHistorique = kNbrEchGarde;
    const int64_t allocations = mesures::AllocationsInit<CFormant>(
        [&](CFormant& f) { return f.Init(p, CFormant::kCodeNbrPolyphonie, 44100); },
        [](CFormant& f) {
            f.GestionFormant();
            EXPECT_EQ(f.GetAdrOutput(CFormant::kLocalSortie, 31)->Echantillons, nullptr);
        });
    EXPECT_EQ(allocations, 33); // own tables, 32 outputs
}

} // namespace
