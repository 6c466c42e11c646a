/*
 * Computes the magnitude spectrum of a float signal with FFTW and measures it, alongside
 * time-domain measures (rms, peak, mean, decibels, zero-crossing frequency) and a sine generator.
 * spectrum() fills a Spectrum with the sample rate, FFT size, windowed length and one magnitude
 * per bin. The Spectrum methods convert hertz to bins through binHz() and read those magnitudes.
 * FFTW planning and plan destruction are serialized through one shared mutex, while executing a
 * plan runs outside it.
 */
#include "support/AudioAnalysis.h"

#include <algorithm>
#include <cmath>
#include <fftw3.h>
#include <mutex>
#include <numbers>

namespace fluxtest {

namespace {
// Function-local static, so every call of spectrum() locks the same mutex for both planning and
// destruction.
std::mutex& planMutex() {
    static std::mutex m; // FFTW's planner is not thread-safe
    return m;
}

// Smallest power of two not below n: 1000 gives 1024, and 0 gives 1.
std::size_t nextPow2(std::size_t n) {
    std::size_t p = 1;
    while (p < n) {
        p <<= 1;
    }
    return p;
}
} // namespace

// With fftSize 0 the size is nextPow2(n). When n exceeds fftSize, only the first fftSize samples
// are windowed. When n is shorter, the rest is zero padding.
Spectrum spectrum(const float* x, std::size_t n, double sampleRate, std::size_t fftSize) {
    if (fftSize == 0) {
        fftSize = nextPow2(n);
    }
    Spectrum s;
    s.sampleRate = sampleRate;
    s.fftSize = fftSize;
    const std::size_t len = std::min(n, fftSize);
    s.windowLength = len;
    double* in = fftw_alloc_real(fftSize);
    fftw_complex* out = fftw_alloc_complex(fftSize / 2 + 1);
    fftw_plan plan;
    {
        std::lock_guard<std::mutex> lock(planMutex());
        // FFTW_ESTIMATE planning leaves the arrays untouched, so filling in after the plan is made
        // keeps the input intact.
        plan = fftw_plan_dft_r2c_1d(static_cast<int>(fftSize), in, out, FFTW_ESTIMATE);
    }
    // 4-term Blackman-Harris window: sidelobes near -92 dB, enough to see aliasing floors.
    double windowSum = 0.0;
    for (std::size_t i = 0; i < fftSize; ++i) {
        double w = 0.0;
        if (i < len) {
            // The window's period is len, not len-1, and padded bins add zero to windowSum.
            const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(len);
            w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
            in[i] = w * static_cast<double>(x[i]);
        } else {
            in[i] = 0.0;
        }
        windowSum += w;
    }
    fftw_execute(plan);
    s.magnitude.resize(fftSize / 2 + 1);
    for (std::size_t k = 0; k <= fftSize / 2; ++k) {
        // Dividing by the window's sum and doubling the one-sided bins makes a sine of amplitude
        // A, centred on a bin, read about A.
        s.magnitude[k] = 2.0 * std::hypot(out[k][0], out[k][1]) / windowSum;
    }
    {
        std::lock_guard<std::mutex> lock(planMutex());
        fftw_destroy_plan(plan);
    }
    fftw_free(in);
    fftw_free(out);
    return s;
}

Spectrum spectrum(const std::vector<float>& x, double sampleRate, std::size_t fftSize) {
    return spectrum(x.data(), x.size(), sampleRate, fftSize);
}

// Largest magnitude over bins floor((f-h)/bw) to ceil((f+h)/bw), clipped to the array. With bw 10
// Hz, f 1000 and h 25, that is bins 97 to 103. An empty range gives 0.
double Spectrum::peakNear(double f, double halfWidthHz) const {
    const double bw = binHz();
    const auto lo = static_cast<std::ptrdiff_t>(std::floor((f - halfWidthHz) / bw));
    const auto hi = static_cast<std::ptrdiff_t>(std::ceil((f + halfWidthHz) / bw));
    double best = 0.0;
    for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(lo, 0);
         k <= std::min<std::ptrdiff_t>(hi, static_cast<std::ptrdiff_t>(magnitude.size()) - 1); ++k) {
        best = std::max(best, magnitude[static_cast<std::size_t>(k)]);
    }
    return best;
}

double Spectrum::amplitudeNear(double f, double halfWidthHz) const {
    const double bw = binHz();
    const auto lo = static_cast<std::ptrdiff_t>(std::floor((f - halfWidthHz) / bw));
    const auto hi = static_cast<std::ptrdiff_t>(std::ceil((f + halfWidthHz) / bw));
    const auto last = static_cast<std::ptrdiff_t>(magnitude.size()) - 1;
    // Clamping the start keeps the first comparison index valid even when lo is negative or past
    // the last bin.
    std::ptrdiff_t best = std::clamp<std::ptrdiff_t>(lo, 0, last);
    for (std::ptrdiff_t k = best; k <= std::min(hi, last); ++k) {
        if (magnitude[static_cast<std::size_t>(k)] > magnitude[static_cast<std::size_t>(best)]) {
            best = k;
        }
    }
    // Zero padding spreads the window's lobe over fftSize/windowLength bins per window bin.
    const double padding =
        static_cast<double>(fftSize) / static_cast<double>(std::max<std::size_t>(windowLength, 1));
    // With fftSize 4096 and windowLength 1024, padding is 4 and reach is 16 bins on each side of
    // the strongest bin.
    const auto reach = static_cast<std::ptrdiff_t>(std::ceil(4.0 * padding));
    double power = 0.0;
    for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(best - reach, 0); k <= std::min(best + reach, last);
         ++k) {
        power += magnitude[static_cast<std::size_t>(k)] * magnitude[static_cast<std::size_t>(k)];
    }
    constexpr double kEquivalentNoiseBandwidthBins = 2.0044; // of the 4-term Blackman-Harris window
    // The summed power of the lobe is divided by the window's noise bandwidth, widened by the
    // padding. This gives one amplitude even when the tone falls between bins.
    return std::sqrt(power / (kEquivalentNoiseBandwidthBins * padding));
}

double Spectrum::peakFrequency(double loHz, double hiHz) const {
    const double bw = binHz();
    // The search is kept to bins 1 to size-2, so best-1 and best+1 exist for the interpolation
    // below.
    auto lo = static_cast<std::size_t>(std::max(1.0, std::floor(loHz / bw)));
    auto hi =
        static_cast<std::size_t>(std::min(static_cast<double>(magnitude.size() - 2), std::ceil(hiHz / bw)));
    std::size_t best = lo;
    for (std::size_t k = lo; k <= hi; ++k) {
        if (magnitude[k] > magnitude[best]) {
            best = k;
        }
    }
    const double a = std::log(magnitude[best - 1] + 1e-30);
    const double b = std::log(magnitude[best] + 1e-30);
    const double c = std::log(magnitude[best + 1] + 1e-30);
    const double denom = a - 2 * b + c;
    // Parabolic fit on log magnitudes. With a=0, b=1 and c=0.5, delta is 0.5*(-0.5)/(-1.5), about
    // 0.17 bins towards c. The 1e-30 keeps the log finite on zero bins.
    const double delta = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
    return (static_cast<double>(best) + delta) * bw;
}

// Unnormalized sum of squared magnitudes of the bins whose centre frequency lies in the closed
// range [loHz, hiHz].
double Spectrum::bandPower(double loHz, double hiHz) const {
    const double bw = binHz();
    double sum = 0.0;
    for (std::size_t k = 0; k < magnitude.size(); ++k) {
        const double f = static_cast<double>(k) * bw;
        if (f >= loHz && f <= hiHz) {
            sum += magnitude[k] * magnitude[k];
        }
    }
    return sum;
}

// An empty signal gives 0 rather than dividing by zero.
double rms(const float* x, std::size_t n) {
    if (n == 0) {
        return 0.0;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += static_cast<double>(x[i]) * x[i];
    }
    return std::sqrt(sum / static_cast<double>(n));
}

double rms(const std::vector<float>& x) {
    return rms(x.data(), x.size());
}

double peak(const std::vector<float>& x) {
    double p = 0.0;
    for (float v : x) {
        p = std::max(p, std::fabs(static_cast<double>(v)));
    }
    return p;
}

double mean(const std::vector<float>& x) {
    double sum = 0.0;
    for (float v : x) {
        sum += v;
    }
    return x.empty() ? 0.0 : sum / static_cast<double>(x.size());
}

// The floor of 1e-300 turns zero into -6000 dB instead of minus infinity.
double toDb(double linear) {
    return 20.0 * std::log10(std::max(linear, 1e-300));
}

double zeroCrossingFrequency(const std::vector<float>& x, double sampleRate) {
    double first = -1.0;
    double last = -1.0;
    int count = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // Only rising crossings count. The crossing time is interpolated linearly, so samples
            // -0.5 then 0.5 give i-1 plus 0.5.
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0) {
                first = t;
            }
            last = t;
            ++count;
        }
    }
    if (count < 2) {
        return 0.0;
    }
    // count-1 whole periods span last-first samples. Fewer than two crossings return 0.
    return sampleRate * (count - 1) / (last - first);
}

// Each sample is computed from its own index in double, so phase error does not build up over long
// buffers. phase is in radians at sample 0.
std::vector<float> sine(double hz, double sampleRate, std::size_t n, double amp, double phase) {
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(
            amp * std::sin(phase + 2.0 * std::numbers::pi * hz * static_cast<double>(i) / sampleRate));
    }
    return out;
}

} // namespace fluxtest
