// Cost of one oscillator rendering saw and square for 32 voices, as the engine drives it: every
// block, sub-command 3 for each voice, then Synthese. The counter ns_per_voice_sample is the
// time per sample of one voice; a patch of 9 oscillators x 32 voices at 44100 Hz renders
// 12.7 million voice-samples per second of audio, so it costs 1.27 % of a core per ns.
#include "BancOscillateur.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using bancosc::Banc;
using bancosc::Source;

// Voice pitches: a chromatic spread over `octaves` octaves from `basse` Hz.
void Accorde(Banc& banc, float basse, float octaves) {
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        auto& voix = banc.Voies[static_cast<size_t>(v)];
        voix.Frequence = basse * std::exp2(octaves * static_cast<float>(v) / kNbrVoix);
        voix.Width = 0.3f;
    }
}

// range(0): sample rate; range(1): lowest pitch; range(2): 1 = an FM input varying per sample.
void BM_ScieCarre32Voix(benchmark::State& state) {
    Banc banc(state.range(0), kNbrVoix);
    Accorde(banc, static_cast<float>(state.range(1)), 3.0f);
    auto fm = Source::Modulation(0.01f, state.range(2) ? 0 : 1);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        banc.Osc.GetAdrOutput(COscillateur::kSortieScie, v);
        banc.Osc.GetAdrOutput(COscillateur::kSortieCarre, v);
        banc.Osc.SetAdrBufferModulation(COscillateur::kEntreeFm1, &fm->Record, v);
    }
    for (int i = 0; i < 10; ++i) {
        banc.Bloc(kNbrVoix);
    }
    for (auto _ : state) {
        banc.Bloc(kNbrVoix);
        benchmark::ClobberMemory();
    }
    const double echantillons = static_cast<double>(state.iterations()) * kNbrVoix * kNbrEchSynthese;
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(echantillons * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScieCarre32Voix)
    ->ArgNames({"rate", "low_hz", "fast_fm"})
    ->Args({44100, 55, 0})
    ->Args({48000, 55, 0})
    ->Args({96000, 55, 0})
    ->Args({44100, 440, 0})
    ->Args({44100, 55, 1});

// Baseline in the same run: a naive oscillator (phase accumulator, no band limiting) writing saw
// and square blocks for 32 voices, the cheapest oscillator that fills the same outputs.
void BM_NaifScieCarre32Voix(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    double phase[kNbrVoix] = {}, inc[kNbrVoix];
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        inc[v] = 55.0 * std::exp2(3.0 * static_cast<double>(v) / kNbrVoix) / rate;
    }
    std::vector<float> scie(kNbrVoix * kNbrEchSynthese), carre(kNbrVoix * kNbrEchSynthese);
    for (auto _ : state) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            double p = phase[v];
            for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
                scie[v * kNbrEchSynthese + i] = static_cast<float>(0.5 - p);
                carre[v * kNbrEchSynthese + i] = p < 0.3 ? 0.5f : -0.5f;
                p += inc[v];
                p -= p >= 1.0 ? 1.0 : 0.0;
            }
            phase[v] = p;
        }
        benchmark::DoNotOptimize(scie.data());
        benchmark::DoNotOptimize(carre.data());
        benchmark::ClobberMemory();
    }
    const double echantillons = static_cast<double>(state.iterations()) * kNbrVoix * kNbrEchSynthese;
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(echantillons * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NaifScieCarre32Voix)->ArgNames({"rate"})->Arg(44100);

} // namespace
