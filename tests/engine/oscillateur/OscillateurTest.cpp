// COscillateur measured from its outputs: width and PWM, frequency clamps and FM, hard sync,
// sine and triangle, the gate, voices, reference counting and sample-rate change.
#include "BancOscillateur.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using bancosc::Banc;
using bancosc::Source;

using std::numbers::pi;

double FrequenceMesuree(const std::vector<float>& x, double rate, double attendue) {
    return fluxtest::spectrum(x, rate).peakFrequency(0.8 * attendue, 1.2 * attendue);
}

// ---- Width ----

// The pulse is high for width x period: the width sent by the engine plus half the summed PWM
// inputs (each times its amount), limited to 0..0.95.
TEST(Oscillateur, LargeurDonneLeRapportCyclique) {
    struct Cas {
        float Width;
        float Pwm1, Pwm2;       // constant PWM input values (0 = unplugged)
        float Amount1, Amount2; // PWM amounts
        double Rapport;         // expected duty
    };
    const Cas cas[] = {
        {0.1f, 0, 0, 1, 1, 0.1},     {0.25f, 0, 0, 1, 1, 0.25},   {0.4f, 0, 0, 1, 1, 0.4},
        {0.5f, 0, 0, 1, 1, 0.5},     {0.2f, 0.4f, 0, 1, 1, 0.4},  {0.3f, 0.4f, 0.2f, 1, 0.5f, 0.55},
        {0.5f, 1.0f, 0, 1, 1, 0.95}, {0.1f, -1.0f, 0, 1, 1, 0.0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << "width " << c.Width << " pwm " << c.Pwm1 << ", " << c.Pwm2);
        Banc banc(44100);
        banc.Amounts({c.Amount1, c.Amount2}, COscillateur::kCmdAmountsPwm);
        auto pwm1 = Source::Modulation(c.Pwm1);
        auto pwm2 = Source::Modulation(c.Pwm2);
        if (c.Pwm1 != 0.0f) {
            banc.Osc.SetAdrBufferModulation(COscillateur::kEntreePwm1, &pwm1->Record, 0);
        }
        if (c.Pwm2 != 0.0f) {
            banc.Osc.SetAdrBufferModulation(COscillateur::kEntreePwm2, &pwm2->Record, 0);
        }
        banc.Voies[0].Frequence = 441.0f; // 100 samples per period
        banc.Voies[0].Width = c.Width;
        const std::vector<float> x = banc.Rend(banc.Osc.GetAdrOutput(COscillateur::kSortieCarre, 0), 44100);
        EXPECT_NEAR(bancosc::Rapport(x), c.Rapport, 0.01);
        EXPECT_NEAR(fluxtest::mean(x), c.Rapport - 0.5, 0.01); // levels -0.5 and +0.5
        EXPECT_LT(fluxtest::peak(x), 0.62);                    // band-limited overshoot only
    }
}

// The step heights are jittered slightly below 1500 Hz; the pulse still keeps its levels
// -0.5 and +0.5 after a minute of edges (its plateaus and its mean do not wander).
TEST(Oscillateur, ImpulsionGardeSesNiveaux) {
    Banc banc(44100);
    banc.Voies[0].Frequence = 31.0f; // the strongest jitter, below 32 Hz
    banc.Voies[0].Width = 0.5f;
    const std::vector<float> x =
        banc.Rend(banc.Osc.GetAdrOutput(COscillateur::kSortieCarre, 0), 44100, 60 * 1002);
    std::vector<float> hauts, bas;
    for (float v : x) {
        (v > 0.0f ? hauts : bas).push_back(v);
    }
    auto mediane = [](std::vector<float>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    EXPECT_NEAR(mediane(hauts), 0.5f, 0.007f);
    EXPECT_NEAR(mediane(bas), -0.5f, 0.007f);
    EXPECT_NEAR(fluxtest::mean(x), 0.0, 0.01);
}

// Width 0.5 gives the ramp two equal teeth per period: its fundamental is twice the frequency.
TEST(Oscillateur, RampeADeuxDentsALargeurDemi) {
    Banc banc(48000);
    banc.Voies[0].Frequence = 300.0f;
    banc.Voies[0].Width = 0.5f;
    const std::vector<float> x = banc.Rend(banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 0), 32768);
    const fluxtest::Spectrum sp = fluxtest::spectrum(x, 48000.0);
    EXPECT_NEAR(sp.amplitudeNear(600.0, 5.0), 1.0 / pi, 0.003);
    EXPECT_LT(sp.amplitudeNear(300.0, 5.0), 1e-3);
    EXPECT_LT(sp.amplitudeNear(900.0, 5.0), 1e-3);
}

// ---- Frequency ----

// f = base x 16^(sum of amount x exponential FM) + 10000 Hz x amount x linear FM, then limited to
// 0.0107..20000 Hz; an exponential sum at or beyond +-3 saturates at the 16^x table's ends.
// Checked on the rendered saw and on the sync output, which carries frequency and period.
TEST(Oscillateur, FmEtBornesDeFrequence) {
    struct Cas {
        float Base;
        float Fm[5]; // constant values on FM1..FM5 (0 = unplugged); FM3 is the linear one
        float Amounts[5];
        double Attendue;
    };
    const float seize3 = static_cast<float>(std::pow(16.0, 3.0 - 6.0 / 8192.0));
    const Cas cas[] = {
        {220.0f, {0.25f, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, 440.0},
        {220.0f, {0, 0.25f, 0, 0, 0}, {1, 0.5f, 1, 1, 1}, 220.0 * std::pow(16.0, 0.125)},
        {220.0f, {0, 0, 0, 0.5f, -0.25f}, {1, 1, 1, 1, 1}, 440.0},
        {220.0f, {0, 0, 0.05f, 0, 0}, {1, 1, 1, 1, 1}, 720.0},
        {220.0f, {0, 0, 0.05f, 0, 0}, {1, 1, 0.5f, 1, 1}, 470.0},
        {500.0f, {0.25f, 0, -0.01f, 0, 0}, {1, 1, 1, 1, 1}, 900.0},
        {100.0f, {0, 0, 1.0f, 0, 0}, {1, 1, 1, 1, 1}, 10100.0},
        {1.0f, {5.0f, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, seize3},
        {30000.0f, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, 20000.0},
        {15000.0f, {0, 0, 1.0f, 0, 0}, {1, 1, 1, 1, 1}, 20000.0},
        {0.001f, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, 0.0107},
        {440.0f, {-5.0f, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, 440.0 / 4096.0},
    };
    const int64_t entrees[5] = {COscillateur::kEntreeFm1, COscillateur::kEntreeFm2, COscillateur::kEntreeFm3,
                                COscillateur::kEntreeFm4, COscillateur::kEntreeFm5};
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << "base " << c.Base << " Hz, expected " << c.Attendue << " Hz");
        Banc banc(96000);
        banc.Amounts(std::vector<float>(std::begin(c.Amounts), std::end(c.Amounts)),
                     COscillateur::kCmdAmountsFm);
        std::vector<std::unique_ptr<Source>> sources;
        for (int i = 0; i < 5; ++i) {
            if (c.Fm[i] == 0.0f) {
                continue;
            }
            sources.push_back(Source::Modulation(c.Fm[i]));
            banc.Osc.SetAdrBufferModulation(entrees[i], &sources.back()->Record, 0);
        }
        banc.Voies[0].Frequence = c.Base;
        const BufferAudio* sync = banc.Osc.GetAdrOutput(COscillateur::kSortieSynchro, 0);
        const std::vector<float> x = banc.Rend(banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 0), 65536);
        EXPECT_NEAR(sync->FreqEch / c.Attendue, 1.0, 1e-4);
        EXPECT_NEAR(sync->TempsTrigg * c.Attendue, 1.0, 1e-4);
        if (c.Attendue > 20.0) {
            EXPECT_NEAR(FrequenceMesuree(x, 96000.0, c.Attendue) / c.Attendue, 1.0, 0.003);
        }
    }
}

// A note at exactly 1 Hz, the frequency a voice is left with when it stops, starts like any
// other.
TEST(Oscillateur, NoteAUnHertz) {
    Banc banc(44100);
    banc.Voies[0].Frequence = 1.0f;
    const BufferAudio* scie = banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 0);
    banc.Rend(scie, 4400, 0);
    banc.Voies[0].Etat = kEtatVoixSilence;
    banc.Bloc();
    banc.Voies[0].Etat = kEtatVoixSonne;
    const std::vector<float> x = banc.Rend(scie, 3 * 44100, 0);
    EXPECT_LT(fluxtest::peak(x), 0.6f);
    EXPECT_NEAR(fluxtest::zeroCrossingFrequency(x, 44100.0), 1.0, 0.01);
}

// With an FM input that varies within the block, the pitch follows it sample by sample: a step
// from 0 to 0.25 in the middle of a block doubles the sine's frequency from that sample on.
// The instantaneous frequency of a sine s comes from cos(w) = (s[n-1] + s[n+1]) / (2 s[n]).
TEST(Oscillateur, FmRapideSuitChaqueEchantillon) {
    constexpr double kRate = 48000.0;
    constexpr int64_t kSaut = 1000; // step at this sample, in the middle of a block
    Banc banc(static_cast<int64_t>(kRate));
    auto fm = Source::Modulation(0.0f, 0);
    banc.Osc.SetAdrBufferModulation(COscillateur::kEntreeFm1, &fm->Record, 0);
    banc.Voies[0].Frequence = 2000.0f;
    const BufferAudio* sinus = banc.Osc.GetAdrOutput(COscillateur::kSortieSinus, 0);
    std::vector<float> x;
    for (int64_t bloc = 0; bloc < 40; ++bloc) {
        // The FM input's history and block, as its producer writes them.
        for (int64_t i = -kNbrEchGarde; i < kNbrEchSynthese; ++i) {
            fm->Record.Echantillons[i] = bloc * kNbrEchSynthese + i >= kSaut ? 0.25f : 0.0f;
        }
        banc.Bloc();
        x.insert(x.end(), sinus->Echantillons, sinus->Echantillons + kNbrEchSynthese);
    }
    EXPECT_NEAR(fluxtest::peak(x), 1.0, 0.01);
    auto instantanee = [&](int64_t n) {
        const double c = (x[n - 1] + x[n + 1]) / (2.0 * x[n]);
        return std::acos(std::clamp(c, -1.0, 1.0)) * kRate / (2.0 * pi);
    };
    // Generation runs one block ahead of the output; the rendered step lies where the input
    // stepped, one block later.
    const int64_t saut = kSaut + kNbrEchSynthese;
    for (int64_t n = saut - 40; n < saut + 40; ++n) {
        if (std::fabs(x[n]) < 0.3f || n == saut - 1 || n == saut) {
            continue; // ill-conditioned near zero crossings; the window straddles the step
        }
        EXPECT_NEAR(instantanee(n), n < saut ? 2000.0 : 4000.0, 20.0) << "sample " << n;
    }
}

// ---- Hard sync ----

// Two oscillators: the master's sync output feeds the slave's sync input (the engine renders
// the oscillators in order, master first). Mode 1: every master reset restarts the slave, whose
// output then repeats with the master's period; mode 2: only resets past three quarters of the
// slave's period count. Measured in low-frequency mode, which renders the same edges without
// the step-height jitter, so that periods are exact.
TEST(Oscillateur, SynchroDureDonneLaPeriodeDuMaitre) {
    constexpr int64_t kRate = 48000;
    struct Cas {
        float Esclave;
        int64_t Mode;
        size_t Periode;    // samples after which the slave repeats
        size_t PasPeriode; // ... and not after these
    };
    // Master 200 Hz: 240 samples.
    const Cas cas[] = {
        {160.0f, 1, 240, 300}, // slower slave: cut short at every reset
        {480.0f, 1, 240, 100}, // faster slave: restarted at every reset
        {125.0f, 2, 720, 240}, // 384-sample slave: resets at 62 % and 25 % ignored, at 88 % taken
        {125.0f, 0, 384, 240}, // no sync
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << "slave " << c.Esclave << " Hz, mode " << c.Mode);
        Banc maitre(kRate, 4, 1), esclave(kRate, 4, 2);
        maitre.ModeLfo(1);
        esclave.ModeLfo(1);
        maitre.Voies[0].Frequence = 200.0f;
        esclave.Voies[0].Frequence = c.Esclave;
        esclave.Voies[0].SyncOn = c.Mode;
        BufferAudio* sync = maitre.Osc.GetAdrOutput(COscillateur::kSortieSynchro, 0);
        esclave.Osc.SetAdrBufferModulation(COscillateur::kEntreeSync, sync, 0);
        const BufferAudio* scie = esclave.Osc.GetAdrOutput(COscillateur::kSortieScie, 0);
        std::vector<float> x;
        for (int64_t bloc = 0; bloc < 400; ++bloc) {
            maitre.Bloc();
            esclave.Bloc();
            if (bloc >= 100) {
                x.insert(x.end(), scie->Echantillons, scie->Echantillons + kNbrEchSynthese);
            }
        }
        EXPECT_NEAR(sync->FreqEch, 200.0f, 1e-3f);
        EXPECT_NEAR(sync->TempsTrigg, 0.005f, 1e-7f);
        EXPECT_LT(bancosc::EcartPeriodique(x, c.Periode), 0.01);
        EXPECT_GT(bancosc::EcartPeriodique(x, c.PasPeriode), 0.3);
    }
}

// A master reset counts once: of two slaves on the same master output, the first rendered takes
// it and the second runs free. A buffer that is not a sync signal is not taken as a sync input.
TEST(Oscillateur, SynchroConsommeeUneFoisEtTypeVerifie) {
    constexpr int64_t kRate = 48000;
    Banc maitre(kRate, 4, 1), premier(kRate, 4, 2), second(kRate, 4, 3), autre(kRate, 4, 4);
    for (Banc* b : {&maitre, &premier, &second, &autre}) {
        b->ModeLfo(1);
        b->Voies[0].SyncOn = 1;
    }
    maitre.Voies[0].Frequence = 200.0f;
    premier.Voies[0].Frequence = second.Voies[0].Frequence = autre.Voies[0].Frequence = 160.0f;
    BufferAudio* sync = maitre.Osc.GetAdrOutput(COscillateur::kSortieSynchro, 0);
    BufferAudio* scieMaitre = maitre.Osc.GetAdrOutput(COscillateur::kSortieScie, 0);
    premier.Osc.SetAdrBufferModulation(COscillateur::kEntreeSync, sync, 0);
    second.Osc.SetAdrBufferModulation(COscillateur::kEntreeSync, sync, 0);
    autre.Osc.SetAdrBufferModulation(COscillateur::kEntreeSync, scieMaitre, 0);
    std::vector<float> x[3];
    Banc* esclaves[3] = {&premier, &second, &autre};
    const BufferAudio* scies[3];
    for (int i = 0; i < 3; ++i) {
        scies[i] = esclaves[i]->Osc.GetAdrOutput(COscillateur::kSortieScie, 0);
    }
    for (int64_t bloc = 0; bloc < 400; ++bloc) {
        maitre.Bloc();
        for (int i = 0; i < 3; ++i) {
            esclaves[i]->Bloc();
            if (bloc >= 100) {
                x[i].insert(x[i].end(), scies[i]->Echantillons, scies[i]->Echantillons + kNbrEchSynthese);
            }
        }
    }
    EXPECT_LT(bancosc::EcartPeriodique(x[0], 240), 0.01); // synced
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(bancosc::EcartPeriodique(x[i], 300), 0.01); // free at 160 Hz
        EXPECT_GT(bancosc::EcartPeriodique(x[i], 240), 0.3);
    }
}

// A sync is detected, then the cable is pulled before the sync is applied: the voice still gets
// its sync edge and runs on with its own edges (it does not lose them for good).
TEST(Oscillateur, SynchroEnAttenteDebrancheeNePerdPasLesFronts) {
    constexpr int64_t kRate = 44100;
    Banc banc(kRate);
    banc.P.ModeOsc = 0; // start phase 0.5: the first rising edge comes a full period after the start
    banc.Commande(COscillateur::kCmdPhaseAleatoire);
    banc.Voies[0].Frequence = 50.0f; // 882 samples per period
    banc.Voies[0].SyncOn = 1;
    auto maitre = Source::Synchro(0.005f); // a 200 Hz master: resets are drops of over 55 samples
    for (int64_t& c : maitre->Cellules) {
        c = 100 * 512;
    }
    banc.Osc.SetAdrBufferModulation(COscillateur::kEntreeSync, &maitre->Record, 0);
    const BufferAudio* scie = banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 0);
    for (int64_t bloc = 0; bloc < 5; ++bloc) {
        banc.Bloc();
    }
    // A reset 4 samples before the end of the block: the sync is still pending when it ends.
    for (int64_t i = 40; i < kNbrEchSynthese; ++i) {
        maitre->Record.Trigg[i] = (i - 40) * 512;
    }
    banc.Bloc();
    banc.Osc.LibereAdrInput(COscillateur::kEntreeSync, 0);
    std::vector<float> x;
    for (int64_t bloc = 0; bloc < 2000; ++bloc) {
        banc.Bloc();
        x.insert(x.end(), scie->Echantillons, scie->Echantillons + kNbrEchSynthese);
    }
    EXPECT_LT(fluxtest::peak(x), 0.62);
    EXPECT_NEAR(fluxtest::zeroCrossingFrequency(x, kRate), 50.0, 0.5);
}

// ---- Sine and triangle ----

// The sine has amplitude 1 at the voice's frequency. The triangle is the pulse scaled by
// G = 4 x 6^(0.5 - w), through a leaky integrator s = x - (x - s) b, b = (f / 2 rate - 1)^2, and
// minus its one-pole low-pass of pole a = 10^(-f 6^(0.5 - w) / rate): each harmonic is the
// pulse's, 2/(pi n) |sin(pi n w)|, times G and the two filters' gains at its frequency.
TEST(Oscillateur, SinusEtTriangle) {
    for (int64_t rate : {44100, 96000}) {
        for (float w : {0.5f, 0.2f, 0.1f}) { // 0.1: the width left by Init
            for (double f : {220.0, 2000.0}) {
                SCOPED_TRACE(testing::Message() << f << " Hz, width " << w << " at " << rate << " Hz");
                Banc banc(rate);
                banc.Voies[0].Frequence = static_cast<float>(f);
                banc.Voies[0].Width = w;
                const BufferAudio* sinus = banc.Osc.GetAdrOutput(COscillateur::kSortieSinus, 0);
                const BufferAudio* tri = banc.Osc.GetAdrOutput(COscillateur::kSortieTriangle, 0);
                std::vector<float> s, t;
                for (int64_t bloc = 0; bloc < 1600; ++bloc) {
                    banc.Bloc();
                    if (bloc < 100) {
                        continue;
                    }
                    s.insert(s.end(), sinus->Echantillons, sinus->Echantillons + kNbrEchSynthese);
                    t.insert(t.end(), tri->Echantillons, tri->Echantillons + kNbrEchSynthese);
                }
                s.resize(65536);
                t.resize(65536);
                const double r = static_cast<double>(rate);
                const fluxtest::Spectrum ss = fluxtest::spectrum(s, r);
                EXPECT_NEAR(ss.peakFrequency(0.9 * f, 1.1 * f) / f, 1.0, 1e-4);
                EXPECT_NEAR(ss.amplitudeNear(f, 0.01 * f), 1.0, 0.002);

                const fluxtest::Spectrum st = fluxtest::spectrum(t, r);
                const double f0 = st.peakFrequency(0.99 * f, 1.01 * f); // with the jitter's pitch
                const double G = 4.0 * std::pow(6.0, 0.5 - w);
                const double b = std::pow(f0 / (2.0 * r) - 1.0, 2.0);
                const double a = std::pow(10.0, -f0 * std::pow(6.0, 0.5 - w) / r);
                for (int n : {1, 2, 3, 5}) {
                    const double pulse = 2.0 / (pi * n) * std::fabs(std::sin(pi * n * w));
                    if (pulse < 0.05) {
                        continue;
                    }
                    const std::complex<double> z = std::polar(1.0, -2.0 * pi * n * f0 / r);
                    const std::complex<double> lp = (1.0 - b) / (1.0 - b * z);
                    const std::complex<double> hp = 1.0 - (1.0 - a) / (1.0 - a * z);
                    const double attendu = pulse * G * std::abs(lp * hp);
                    EXPECT_NEAR(st.amplitudeNear(n * f0, 0.01 * f) / attendu, 1.0, 0.01) << "harmonic " << n;
                }
            }
        }
    }
}

// Low-frequency mode: the triangle rises by 1 over the high part and falls with the phase over
// the low part, between -0.5 and +0.5. Switching the mode makes it fade in from 0 with a 2 ms
// time constant; sending the same mode again does not.
TEST(Oscillateur, TriangleBasseFrequence) {
    Banc banc(44100), fondu(44100); // rendered alike; `fondu` switches the mode back and forth
    const BufferAudio* tris[2];
    for (int i = 0; i < 2; ++i) {
        Banc& b = i == 0 ? banc : fondu;
        b.ModeLfo(1);
        b.Voies[0].Frequence = 4.41f; // 10000 samples per period
        b.Voies[0].Width = 0.5f;
        tris[i] = b.Osc.GetAdrOutput(COscillateur::kSortieTriangle, 0);
    }
    const std::vector<float> x = banc.Rend(tris[0], 40000);
    fondu.Rend(tris[1], 40000);
    EXPECT_NEAR(*std::max_element(x.begin(), x.end()), 0.5f, 0.003f);
    EXPECT_NEAR(*std::min_element(x.begin(), x.end()), -0.5f, 0.003f);
    // Straight sides: every step is 1 / 5000 in size, up or down.
    size_t pentes = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        pentes += std::fabs(std::fabs(x[i] - x[i - 1]) - 2e-4f) < 2e-5f ? 1 : 0;
    }
    EXPECT_GT(pentes, x.size() * 99 / 100);

    banc.ModeLfo(1); // unchanged
    fondu.ModeLfo(0);
    fondu.ModeLfo(1); // changed twice: the gain restarts from 0
    const std::vector<float> a = banc.Rend(tris[0], 2000, 0);
    const std::vector<float> b = fondu.Rend(tris[1], 2000, 0);
    const float c = 1.0f - std::exp(-1.0f / (2.0f * 44.1f));
    for (size_t n : {size_t{0}, size_t{44}, size_t{88}, size_t{176}, size_t{1500}}) {
        if (std::fabs(a[n]) < 0.05f) {
            continue;
        }
        const float gain = 1.0f - std::pow(1.0f - c, static_cast<float>(n));
        EXPECT_NEAR(b[n] / a[n], gain, 0.01f) << "sample " << n;
    }
}

// ---- Gate ----

// The trigger output's cell 0 is 1 in every block where the pulse is high at some sample, as
// long as the FM is constant over the block; with an FM input that varies, it stays 0.
TEST(Oscillateur, GateSuitLImpulsion) {
    for (int64_t constante : {1, 0}) {
        SCOPED_TRACE(constante);
        Banc banc(44100);
        auto fm = Source::Modulation(0.0f, constante);
        banc.Osc.SetAdrBufferModulation(COscillateur::kEntreeFm2, &fm->Record, 0);
        banc.Voies[0].Frequence = 20.0f; // 2205 samples per period
        banc.Voies[0].Width = 0.3f;
        const BufferAudio* carre = banc.Osc.GetAdrOutput(COscillateur::kSortieCarre, 0);
        const BufferAudio* gate = banc.Osc.GetAdrOutput(COscillateur::kSortieTrigg, 0);
        int64_t hauts = 0;
        for (int64_t bloc = 0; bloc < 500; ++bloc) {
            banc.Bloc();
            const bool haut = std::any_of(carre->Echantillons, carre->Echantillons + kNbrEchSynthese,
                                          [](float v) { return v > 0.0f; });
            EXPECT_EQ(gate->Trigg[kCelluleGate], haut && constante ? 1 : 0) << "block " << bloc;
            hauts += haut ? 1 : 0;
        }
        EXPECT_NEAR(static_cast<double>(hauts) / 500.0, 0.3, 0.03);
    }
}

// ---- Voices ----

// Sub-command 3 limits the voice index to the voice count; a voice that sounds but feeds no
// input does not run, and starts a fresh note (phase 0.5 with random start phase off) when an
// output is first read; with process-all on, silent voices run too; a voice that stops is
// cleared once and its history moves like any block.
TEST(Oscillateur, Voix) {
    Banc banc(44100, 4);
    banc.P.ModeOsc = 0;
    banc.Commande(COscillateur::kCmdPhaseAleatoire);
    // Index clamping: -5 reaches voice 0, 99 the last voice (3).
    for (int64_t voie : {-5, 99}) {
        banc.P.Voie = voie;
        banc.P.Etat = kEtatVoixSonne;
        banc.P.Frequence = 1000.0f;
        banc.P.Width = 0.0f;
        banc.P.ConstantBloc = 1;
        banc.Commande(COscillateur::kCmdVoix);
    }
    const BufferAudio* s0 = banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 0);
    const BufferAudio* s3 = banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 3);
    EXPECT_EQ(s0->Constante, 1);
    EXPECT_EQ(s3->Constante, 1);
    banc.Osc.Synthese();
    for (const BufferAudio* b : {s0, s3}) {
        EXPECT_NEAR(b->Echantillons[0], 0.5f - 1000.0f / 44100.0f, 0.02f); // a fresh note
    }
    for (const BufferAudio* b : {s0, s3}) {
        EXPECT_NEAR(fluxtest::zeroCrossingFrequency(banc.Rend(b, 8820, 0, 0), 44100.0), 1000.0, 2.0);
    }

    // Voice 1 sounds, unread, for a while; once read it starts a fresh note at phase 0.5.
    banc.Voies[1] = {700.0f, 0.0f, kEtatVoixSonne, 0};
    banc.Voies[2] = {300.0f, 0.0f, kEtatVoixSilence, 0};
    for (int i = 0; i < 10; ++i) {
        banc.Bloc(3);
    }
    const BufferAudio* s1 = banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 1);
    const BufferAudio* s2 = banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 2);
    banc.Bloc(3);
    EXPECT_NEAR(s1->Echantillons[0], 0.5f - 700.0f / 44100.0f, 0.02f);
    EXPECT_EQ(fluxtest::peak(std::vector<float>(s2->Echantillons, s2->Echantillons + 44)), 0.0f); // silent

    // Process-all: the silent voice 2 runs at its frequency; off again, it is cleared.
    banc.Commande(COscillateur::kCmdToutesVoixOn);
    EXPECT_NEAR(fluxtest::zeroCrossingFrequency(banc.Rend(s2, 8820, 2, 3), 44100.0), 300.0, 1.0);
    banc.Commande(COscillateur::kCmdToutesVoixOff);
    banc.Bloc(3);
    EXPECT_EQ(fluxtest::peak(std::vector<float>(s2->Echantillons - 9, s2->Echantillons + 44)), 0.0f);

    // History: the 9 samples in front of each block are the last 9 of the previous block.
    std::vector<float> avant(s1->Echantillons + 35, s1->Echantillons + 44);
    banc.Bloc(3);
    EXPECT_EQ(std::vector<float>(s1->Echantillons - 9, s1->Echantillons), avant);

    // Voice 1 stops: cleared once, history included; it restarts as a fresh note.
    banc.Voies[1].Etat = kEtatVoixSilence;
    banc.Bloc(3);
    EXPECT_EQ(fluxtest::peak(std::vector<float>(s1->Echantillons - 9, s1->Echantillons + 44)), 0.0f);
    banc.Voies[1].Etat = kEtatVoixSonne;
    banc.Bloc(3);
    EXPECT_NEAR(s1->Echantillons[0], 0.5f - 700.0f / 44100.0f, 0.02f);

    // Voice 3 falls outside a lowered voice count: it is cleared, and starts afresh when the
    // count grows again.
    banc.P.NbrPolyphonie = 2;
    banc.Commande(COscillateur::kCmdNbrVoix);
    banc.Bloc(2);
    EXPECT_EQ(fluxtest::peak(std::vector<float>(s3->Echantillons - 9, s3->Echantillons + 44)), 0.0f);
    banc.Rend(s1, 4400, 0, 2);
    banc.P.NbrPolyphonie = 4;
    banc.Commande(COscillateur::kCmdNbrVoix);
    banc.Bloc(2);
    EXPECT_NEAR(s3->Echantillons[0], 0.5f - 1000.0f / 44100.0f, 0.02f);
}

// Keyboard tracking off: every output of every voice below the count is global (consumers read
// voice 0) and only voice 0 sounds; back on, the outputs are per voice and voice 0 is silent.
TEST(Oscillateur, SuiviClavierCoupe) {
    Banc banc(44100, 8);
    BufferAudio* sorties[6];
    const int64_t locaux[6] = {1, 2, 3, 4, 16, 17};
    for (int i = 0; i < 6; ++i) {
        sorties[i] = banc.Osc.GetAdrOutput(locaux[i], 7);
    }
    banc.P.Voie = 0;
    banc.P.Etat = kEtatVoixSilence;
    banc.P.Frequence = 500.0f;
    banc.Commande(COscillateur::kCmdVoix);
    banc.P.SuiviOff = 1;
    banc.Commande(COscillateur::kCmdSuiviOff);
    for (BufferAudio* b : sorties) {
        EXPECT_EQ(b->Globale, 1);
    }
    EntreeModule entree = {};
    BufferAudio* s0 = banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 0);
    entree[0] = s0;
    entree[7] = sorties[0];
    EXPECT_EQ(LectureEntree(entree, 7), s0);
    // Voice 0 sounds without a state command.
    banc.Osc.Synthese();
    banc.Osc.Synthese();
    EXPECT_GT(fluxtest::peak(std::vector<float>(s0->Echantillons, s0->Echantillons + 44)), 0.1f);

    banc.P.SuiviOff = 0;
    banc.Commande(COscillateur::kCmdSuiviOff);
    for (BufferAudio* b : sorties) {
        EXPECT_EQ(b->Globale, 0);
    }
    banc.Osc.Synthese();
    EXPECT_EQ(fluxtest::peak(std::vector<float>(s0->Echantillons, s0->Echantillons + 44)), 0.0f);
}

// ---- Reference counting ----

// An oscillator whose outputs are all released is off, renders nothing and reads as zeros; a
// second reader keeps it on; releasing more than was taken pushes the total below 0, and it
// takes that many more readers to switch it on again.
TEST(Oscillateur, ComptageDesReferences) {
    Banc banc(44100);
    banc.Voies[0].Frequence = 440.0f;
    EXPECT_EQ(banc.Osc.OnOff(), 0);
    const BufferAudio* scie = banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 0);
    const BufferAudio* carre = banc.Osc.GetAdrOutput(COscillateur::kSortieCarre, 0);
    banc.Osc.GetAdrOutput(COscillateur::kSortieCarre, 0); // a second reader of the square
    EXPECT_EQ(banc.Osc.OnOff(), 1);
    banc.Rend(scie, 4400, 0);
    EXPECT_GT(fluxtest::peak(std::vector<float>(carre->Echantillons, carre->Echantillons + 44)), 0.4f);

    EXPECT_EQ(banc.Osc.LibereAdrOutput(COscillateur::kSortieCarre, 0), 2);
    EXPECT_EQ(banc.Osc.LibereAdrOutput(COscillateur::kSortieScie, 0), 1);
    EXPECT_EQ(banc.Osc.OnOff(), 1);
    EXPECT_EQ(fluxtest::peak(std::vector<float>(scie->Echantillons - 9, scie->Echantillons + 44)), 0.0f);
    EXPECT_EQ(banc.Osc.LibereAdrOutput(COscillateur::kSortieCarre, 0), 0);
    EXPECT_EQ(banc.Osc.OnOff(), 0);
    // Off: nothing renders, even when Synthese is called (the engine does so on a rate change).
    const int64_t lecture = banc.Osc.GetIndexLecture();
    for (int i = 0; i < 5; ++i) {
        banc.Osc.Synthese();
    }
    EXPECT_EQ(banc.Osc.GetIndexLecture(), lecture);
    for (const BufferAudio* b : {scie, carre}) {
        EXPECT_EQ(fluxtest::peak(std::vector<float>(b->Echantillons - 9, b->Echantillons + 44)), 0.0f);
    }

    // Back on, a voice starts a fresh note (phase 0.5 with random start phase off), not the
    // blocks it had generated ahead before the module went off.
    banc.P.ModeOsc = 0;
    banc.Commande(COscillateur::kCmdPhaseAleatoire);
    banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 0);
    banc.Bloc();
    EXPECT_NEAR(scie->Echantillons[0], 0.5f - 440.0f / 44100.0f, 1e-3f);
    EXPECT_EQ(banc.Osc.LibereAdrOutput(COscillateur::kSortieScie, 0), 0);

    // Over-release: the total goes below 0.
    EXPECT_EQ(banc.Osc.LibereAdrOutput(COscillateur::kSortieScie, 0), -1);
    banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 0);
    EXPECT_EQ(banc.Osc.OnOff(), 1); // every take switches on ...
    EXPECT_EQ(banc.Osc.LibereAdrOutput(COscillateur::kSortieCarre, 0), -1);
    EXPECT_EQ(banc.Osc.OnOff(), 0); // ... and a release leaving the total below 1 switches off
    banc.Osc.Fin();
    banc.Osc.Fin();
}

// An output that nobody read while the voice ran is plugged in later: its first block holds the
// voice's waveform, not what the generator left in unread rings or in the output's own storage.
TEST(Oscillateur, SortieBrancheeTardNeRendRienDePerime) {
    Banc banc(44100);
    banc.Voies[0].Frequence = 523.0f;
    banc.Voies[0].Width = 0.3f;
    const BufferAudio* scie = banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 0);
    const BufferAudio* carre = banc.Osc.GetAdrOutput(COscillateur::kSortieCarre, 0);
    banc.Rend(scie, 4400, 0);
    banc.Osc.LibereAdrOutput(COscillateur::kSortieCarre, 0); // the square unread for ~40 ring turns
    banc.Rend(scie, 44100, 0);
    banc.Osc.GetAdrOutput(COscillateur::kSortieCarre, 0);
    banc.Bloc();
    EXPECT_EQ(fluxtest::peak(std::vector<float>(carre->Echantillons - 9, carre->Echantillons)), 0.0f);
    const std::vector<float> x = banc.Rend(carre, 8820, 0);
    EXPECT_LT(fluxtest::peak(x), 0.62f);
    EXPECT_NEAR(bancosc::Rapport(x), 0.3, 0.01);

    // Only the sine read, then the saw too: it renders at the voice's pitch from the start.
    Banc sinus(44100);
    sinus.Voies[0].Frequence = 523.0f;
    sinus.Rend(sinus.Osc.GetAdrOutput(COscillateur::kSortieSinus, 0), 4400, 0);
    std::vector<float> y = sinus.Rend(sinus.Osc.GetAdrOutput(COscillateur::kSortieScie, 0), 8820, 0);
    y.erase(y.begin(), y.begin() + 2 * kNbrEchSynthese); // generated ahead while only the sine was read
    EXPECT_LT(fluxtest::peak(y), 0.62f);
    EXPECT_NEAR(fluxtest::zeroCrossingFrequency(y, 44100.0), 523.0, 1.0);
}

// ---- Sample-rate change ----

// A voice that keeps running through a rate change (process-all on, as in mono play) keeps its
// pitch at the new rate.
TEST(Oscillateur, ChangementDeFrequenceEchGardeLaHauteur) {
    for (float nouvelle : {48000.0f, 96000.0f, 22050.0f}) {
        SCOPED_TRACE(nouvelle);
        Banc banc(44100);
        banc.Commande(COscillateur::kCmdToutesVoixOn);
        banc.Voies[0].Frequence = 1500.0f;
        const BufferAudio* scie = banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 0);
        banc.Rend(scie, 4400, 0);
        banc.Osc.ChgtFreq(nouvelle);
        const std::vector<float> x = banc.Rend(scie, 32768, 4);
        EXPECT_NEAR(FrequenceMesuree(x, nouvelle, 1500.0) / 1500.0, 1.0, 0.002);
    }
}

} // namespace
