#include "support/AudioAnalysis.h"

#include <cmath>
#include <gtest/gtest.h>

// The measuring tools themselves: a known sine must read back at its frequency and level.
TEST(AudioAnalysis, SineReadsBackFrequencyAndLevel) {
    const double sr = 48000.0;
    const auto x = fluxtest::sine(1234.5, sr, 16384, 0.5);
    const auto s = fluxtest::spectrum(x, sr);
    EXPECT_NEAR(s.peakFrequency(100, 20000), 1234.5, 0.5);
    EXPECT_NEAR(s.amplitudeNear(1234.5, 10), 0.5, 0.005);
    EXPECT_GT(s.peakNear(1234.5, 10), 0.45);
    EXPECT_NEAR(fluxtest::rms(x), 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(fluxtest::zeroCrossingFrequency(x, sr), 1234.5, 0.1);
}

// Zero padding must not change the level read: a 0.5 sine of 3000 samples padded to 4096 and 16384.
TEST(AudioAnalysis, PaddedSpectrumReadsTheSameLevel) {
    const double sr = 44100.0;
    const auto x = fluxtest::sine(1000.0, sr, 3000, 0.5);
    for (std::size_t fft : {std::size_t{4096}, std::size_t{16384}}) {
        EXPECT_NEAR(fluxtest::spectrum(x, sr, fft).amplitudeNear(1000.0, 50), 0.5, 0.005) << fft;
    }
}
