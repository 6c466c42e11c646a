// Measurements on rendered audio for the tests: spectra through FFTW, level, frequency.
#pragma once

#include <cstddef>
#include <vector>

namespace fluxtest {

// Magnitude spectrum of `x` (any length; zero-padded to `fftSize` when given, else to the next
// power of two), Blackman-Harris windowed and normalised so that a full-scale sine of amplitude A
// reads A at its bin. Bin k is at k * sampleRate / fftSize Hz.
struct Spectrum {
    std::vector<double> magnitude; // fftSize/2 + 1 bins, linear amplitude
    double sampleRate = 0.0;
    std::size_t fftSize = 0;
    std::size_t windowLength = 0; // samples analysed; the rest of fftSize is zero padding

    double binHz() const { return sampleRate / static_cast<double>(fftSize); }
    // Largest magnitude within +-halfWidthHz of f (searches the nearest bins). Reads up to about
    // 0.8 dB low between bins (window scalloping); use amplitudeNear for levels.
    double peakNear(double f, double halfWidthHz) const;
    // Amplitude of a sinusoid near f from the power of the window's main lobe (4 window bins either
    // side of the strongest bin within +-halfWidthHz, widened by the zero padding): exact to about
    // 0.05 dB wherever f falls between bins.
    double amplitudeNear(double f, double halfWidthHz) const;
    // Frequency of the strongest bin in [loHz, hiHz], refined by parabolic interpolation.
    double peakFrequency(double loHz, double hiHz) const;
    // Sum of squared magnitudes in [loHz, hiHz] (a power measure for comparisons).
    double bandPower(double loHz, double hiHz) const;
};

Spectrum spectrum(const std::vector<float>& x, double sampleRate, std::size_t fftSize = 0);
Spectrum spectrum(const float* x, std::size_t n, double sampleRate, std::size_t fftSize = 0);

double rms(const float* x, std::size_t n);
double rms(const std::vector<float>& x);
double peak(const std::vector<float>& x);
double mean(const std::vector<float>& x);
double toDb(double linear);

// Frequency from rising zero crossings, interpolated between samples; 0 when fewer than two.
double zeroCrossingFrequency(const std::vector<float>& x, double sampleRate);

// Sine of amplitude `amp` at `hz`, n samples.
std::vector<float> sine(double hz, double sampleRate, std::size_t n, double amp = 1.0, double phase = 0.0);

} // namespace fluxtest
