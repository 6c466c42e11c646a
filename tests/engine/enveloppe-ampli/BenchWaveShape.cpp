// Cost of the waveshaper per voice and sample: one shaper serving 32 channels, a block of 44
// samples each per iteration, as the amplifiers and the mixer call it. The input is a chord of
// sines per channel driven into the curve's bend.
#include "engine/BufferAudio.h"
#include "engine/CWaveShape.h"
#include "engine/ReglagesEssai.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int64_t kCanaux = CWaveShape::kNbrCanaux;

void WaveShape(benchmark::State& state) {
    CWaveShape shaper;
    if (shaper.Init(44100) != 0) {
        state.SkipWithError("Init failed");
        return;
    }
    // 64 blocks of input made beforehand, copied in turn into the working block (the copy costs
    // a small fraction of the shaping).
    constexpr int64_t kBlocs = 64;
    constexpr int64_t kTaille = kCanaux * kNbrEchSynthese;
    std::vector<float> entrees(static_cast<size_t>(kBlocs * kTaille));
    for (int64_t b = 0; b < kBlocs; ++b) {
        for (int64_t c = 0; c < kCanaux; ++c) {
            for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
                const auto s = static_cast<float>(b * kNbrEchSynthese + i);
                entrees[static_cast<size_t>(b * kTaille + c * kNbrEchSynthese + i)] =
                    1.5f * std::sin(0.01f * static_cast<float>(c + 1) * s) + 0.7f * std::sin(0.173f * s);
            }
        }
    }
    std::vector<float> bloc(static_cast<size_t>(kTaille));
    int64_t b = 0;
    for (auto _ : state) {
        std::copy_n(entrees.data() + b * kTaille, kTaille, bloc.data());
        b = (b + 1) % kBlocs;
        for (int64_t c = 0; c < kCanaux; ++c) {
            shaper.Traitement(bloc.data() + c * kNbrEchSynthese, kNbrEchSynthese, c);
        }
        benchmark::DoNotOptimize(bloc.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_voice_sample"] =
        benchmark::Counter(static_cast<double>(kCanaux * kNbrEchSynthese),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(WaveShape);

// The plain form of the half-band filters (every term of the sums in turn).
void WaveShapeNonRepliee(benchmark::State& state) {
    GardeEssai garde;
    sEssai.WaveShapeNonReplie = true;
    WaveShape(state);
}
BENCHMARK(WaveShapeNonRepliee);

} // namespace
