// Shared by the ring modulator, frequency shifter and formant filter tests: the engine's
// function tables, a single-frequency DFT, block-by-block rendering of a signal and the
// allocation-failure loop.
#pragma once

#include "engine/BufferAudio.h"
#include "engine/ReglagesEssai.h"
#include "engine/TablesFonctions.h"
#include "engine/enveloppe-ampli/Banc.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace mesures {

inline constexpr int64_t N = kNbrEchSynthese;
inline constexpr float kTaux[] = {44100.0f, 48000.0f, 96000.0f};

// The engine's eight tables, built once for every test.
inline const TablesFonctions& Tables() {
    static TablesFonctions tables;
    if (tables.Sinus.Table == nullptr) {
        tables.Construire();
    }
    return tables;
}

// The DFT of x at f Hz (x treated as one finite signal): for an impulse response, the filter's
// complex response at f.
inline std::complex<double> Dft(const std::vector<float>& x, double f, double fs) {
    const double w = 2.0 * std::numbers::pi * f / fs;
    std::complex<double> s = 0.0;
    for (size_t n = 0; n < x.size(); ++n) {
        s += static_cast<double>(x[n]) * std::polar(1.0, -w * static_cast<double>(n));
    }
    return s;
}

// FNV-1a over the bit patterns of n samples, continuing from h (start with kEmpreinteVide).
inline constexpr uint64_t kEmpreinteVide = 14695981039346656037ull;
inline uint64_t Empreinte(uint64_t h, const float* x, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &x[i], sizeof bits);
        for (int octet = 0; octet < 4; ++octet) {
            h ^= (bits >> (8 * octet)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

inline double Db(double x) {
    return 20.0 * std::log10(x);
}

// Writes samples i0 .. i0 + N - 1 of x into the record's block, after moving its history (as a
// producer does).
inline void Ecrit(const std::vector<float>& x, size_t i0, BufferAudio& b) {
    DecaleHistorique(b);
    std::copy(x.begin() + static_cast<long>(i0), x.begin() + static_cast<long>(i0 + N), b.Echantillons);
}

// Renders n samples (rounded down to whole blocks): calls bloc(i0) for the block starting at
// sample i0 and gathers the block that `sortie` holds afterwards.
template <class F> std::vector<float> Rend(size_t n, const BufferAudio& sortie, F bloc) {
    std::vector<float> y;
    y.reserve(n);
    for (size_t i = 0; i + N <= n; i += N) {
        bloc(i);
        y.insert(y.end(), sortie.Echantillons, sortie.Echantillons + N);
    }
    return y;
}

// Makes the allocations of a module's Init fail one after the other through the test hook
// (ReglagesEssai::RefuseAllocation): Init must answer 1 having freed what it had (the sanitizer checks for
// leaks), and rendering must then do nothing (rend). Answers how many allocations the first successful Init
// made, -1 when none succeeded.
template <class Module, class FInit, class FRend> int64_t AllocationsInit(FInit init, FRend rend) {
    GardeEssai garde;
    sEssai.RefuseAllocation = banc::Refuse;
    int64_t reussi = -1;
    for (int64_t n = 0; n < 200 && reussi < 0; ++n) {
        banc::Refus = n;
        Module m;
        if (init(m) == 0) {
            reussi = n;
        } else {
            rend(m);
        }
    }
    banc::Refus = -1;
    return reussi;
}

} // namespace mesures
