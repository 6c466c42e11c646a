// Spectra of the oscillator's ramp and pulse (FFTW): harmonic levels, aliasing against a naive
// oscillator rendered in the same test, and the step-table band chosen by the sample rate.
#include "BancOscillateur.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using bancosc::Banc;

constexpr size_t kTailleFft = 65536;
using std::numbers::pi;

struct Forme {
    const char* Nom;
    int64_t Sortie;
    float Width;
};
// Width 0: the ramp is one falling saw per period; width 0.5: the pulse is a square wave.
const Forme kScie{"saw", COscillateur::kSortieScie, 0.0f};
const Forme kCarre{"square", COscillateur::kSortieCarre, 0.5f};

const int64_t kRates[] = {44100, 48000, 96000};
const double kFrequences[] = {100.7, 440.0, 1234.5, 3001.3, 7777.7, 10000.0};

std::vector<float> RendForme(int64_t rate, double f, const Forme& forme, bool lfo) {
    Banc banc(rate);
    EXPECT_EQ(banc.Resultat, 0);
    if (lfo) {
        banc.ModeLfo(1);
    }
    banc.Voies[0].Frequence = static_cast<float>(f);
    banc.Voies[0].Width = forme.Width;
    const BufferAudio* b = banc.Osc.GetAdrOutput(forme.Sortie, 0);
    return banc.Rend(b, kTailleFft);
}

// A naive oscillator at f0: the ideal waveform sampled without band limiting.
std::vector<float> Naive(int64_t rate, double f0, const Forme& forme) {
    std::vector<float> x(kTailleFft);
    double phase = 0.0;
    for (float& s : x) {
        s = static_cast<float>(forme.Width == 0.0f ? 0.5 - phase : (phase < 0.5 ? 0.5 : -0.5));
        phase += f0 / static_cast<double>(rate);
        phase -= std::floor(phase);
    }
    return x;
}

// Power between 20 Hz and min(0.9 Nyquist, 20 kHz) away from the harmonics of f0, in dB
// relative to the total power: what aliasing (and any other spurious component) adds.
double PuissanceHorsHarmoniques(const std::vector<float>& x, int64_t rate, double f0) {
    const fluxtest::Spectrum sp = fluxtest::spectrum(x, static_cast<double>(rate));
    const double haut = std::min(0.45 * static_cast<double>(rate), 20000.0);
    double total = 0.0, hors = 0.0;
    for (size_t k = 1; k < sp.magnitude.size(); ++k) {
        const double f = static_cast<double>(k) * sp.binHz();
        const double p = sp.magnitude[k] * sp.magnitude[k];
        total += p;
        if (f < 20.0 || f > haut) {
            continue;
        }
        const double n = std::round(f / f0);
        if (n >= 1.0 && std::fabs(f - n * f0) <= 8.0 * sp.binHz()) {
            continue;
        }
        hors += p;
    }
    return fluxtest::toDb(std::sqrt(hors / total));
}

// Saw and square from 100 Hz to 10 kHz at three rates: harmonic n at 1/n of the fundamental
// (odd harmonics only for the square) wherever the step table passes the band, and the
// fundamental at 1/pi (saw) or 2/pi (square) for a peak-to-peak level of 1.
TEST(OscillateurSpectre, HarmoniquesEnUnSurN) {
    for (int64_t rate : kRates) {
        for (double f : kFrequences) {
            for (const Forme& forme : {kScie, kCarre}) {
                SCOPED_TRACE(testing::Message() << forme.Nom << " " << f << " Hz at " << rate << " Hz");
                const std::vector<float> x = RendForme(rate, f, forme, false);
                const fluxtest::Spectrum sp = fluxtest::spectrum(x, static_cast<double>(rate));
                const double f0 = sp.peakFrequency(0.99 * f, 1.01 * f);
                EXPECT_NEAR(f0 / f, 1.0, 0.002); // the step-height jitter raises the pitch slightly
                const double a1 = sp.amplitudeNear(f0, 0.01 * f);
                EXPECT_NEAR(a1, forme.Width == 0.0f ? 1.0 / pi : 2.0 / pi, 0.003);
                // Harmonics within 0.6 Nyquist, where the band-limited step is flat.
                for (int n = 2; n <= 16 && n * f0 < 0.3 * static_cast<double>(rate); ++n) {
                    const double an = sp.amplitudeNear(n * f0, 0.01 * f) / a1;
                    const bool present = forme.Width == 0.0f || n % 2 == 1;
                    if (present) {
                        EXPECT_NEAR(fluxtest::toDb(an * n), 0.0, 0.1) << "harmonic " << n;
                    } else {
                        EXPECT_LT(fluxtest::toDb(an), -60.0) << "even harmonic " << n;
                    }
                }
            }
        }
    }
}

// Aliasing: measured with the step-height jitter off (low-frequency mode renders ramp and pulse
// the same way without it), against a naive oscillator at the same measured pitch.
// Reached: at least 55 dB below the naive oscillator, at most -69 dB of the total power.
TEST(OscillateurSpectre, RepliementBienSousNaif) {
    for (int64_t rate : kRates) {
        for (double f : kFrequences) {
            for (const Forme& forme : {kScie, kCarre}) {
                SCOPED_TRACE(testing::Message() << forme.Nom << " " << f << " Hz at " << rate << " Hz");
                const std::vector<float> x = RendForme(rate, f, forme, true);
                const double f0 =
                    fluxtest::spectrum(x, static_cast<double>(rate)).peakFrequency(0.99 * f, 1.01 * f);
                const double bl = PuissanceHorsHarmoniques(x, rate, f0);
                const double naif = PuissanceHorsHarmoniques(Naive(rate, f0, forme), rate, f0);
                EXPECT_LT(bl, -65.0);
                EXPECT_GT(naif - bl, 50.0) << "band-limited " << bl << " dB, naive " << naif << " dB";
            }
        }
    }
}

// The rate picks the step table: up to 44100 Hz os 512 (cut-off 0.89 Nyquist), up to 48000 Hz
// os 1024 (0.97), above os 2048 (0.94). A saw harmonic at 0.92 Nyquist shows which table shaped
// it. The history stays that of the Init band after a rate change.
TEST(OscillateurSpectre, BandeSelonLaFrequenceEch) {
    struct Cas {
        int64_t Rate;
        int64_t Surech;
        int64_t Garde;
        double Min, Max; // level of the harmonic at 0.92 Nyquist times its number
    };
    const Cas cas[] = {{44100, 512, 9, 0.2, 0.4},
                       {44101, 1024, 9, 0.75, 0.9},
                       {48000, 1024, 9, 0.75, 0.9},
                       {48001, 2048, 5, 0.5, 0.65}};
    auto niveauVersNyquist = [](Banc& banc, int64_t rate) {
        const double f = 0.23 * static_cast<double>(rate);
        banc.Voies[0].Frequence = static_cast<float>(f);
        const std::vector<float> x =
            banc.Rend(banc.Osc.GetAdrOutput(COscillateur::kSortieScie, 0), kTailleFft);
        const fluxtest::Spectrum sp = fluxtest::spectrum(x, static_cast<double>(rate));
        return 2.0 * sp.amplitudeNear(2.0 * f, 20.0) / sp.amplitudeNear(f, 20.0);
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Rate);
        Banc banc(c.Rate);
        EXPECT_EQ(banc.Osc.GetSurechantillonnage(), c.Surech);
        EXPECT_EQ(banc.Osc.GetNbrEchGarde(), c.Garde);
        EXPECT_EQ(banc.Osc.GetNbrEchSynthese(), 44);
        const double niveau = niveauVersNyquist(banc, c.Rate);
        EXPECT_GT(niveau, c.Min);
        EXPECT_LT(niveau, c.Max);
    }
    // Init at 44100 Hz, then the rate changes: the band follows, the history does not.
    Banc banc(44100);
    banc.Osc.ChgtFreq(48001.0f);
    EXPECT_EQ(banc.Osc.GetSurechantillonnage(), 2048);
    EXPECT_EQ(banc.Osc.GetNbrEchGarde(), 9);
    const double niveau = niveauVersNyquist(banc, 48001);
    EXPECT_GT(niveau, 0.5);
    EXPECT_LT(niveau, 0.65);
}

} // namespace
