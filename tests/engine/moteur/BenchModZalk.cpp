// Cost of the engine on two patches (tests/engine/moteur/PatchsModZalk.h), and on the typical one
// with a single voice, one block per iteration. The counter "realtime" is the real-time factor on one core:
// seconds of audio rendered per second of computation.
#include "PatchsModZalk.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void Rendu(benchmark::State& state, std::unique_ptr<CModZalk> (*patch)(float)) {
    const auto freqEch = static_cast<float>(state.range(0));
    auto m = patch(freqEch);
    std::vector<float> g(kNbrEchSynthese), d(kNbrEchSynthese);
    for (int b = 0; b < 200; ++b) // past the attacks
        m->Synthese(g.data(), d.data());
    for (auto _ : state) {
        m->Synthese(g.data(), d.data());
        benchmark::DoNotOptimize(g.data());
        benchmark::ClobberMemory();
    }
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(kNbrEchSynthese) / freqEch,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void Complet(benchmark::State& state) {
    Rendu(state, patchs::Complet);
}
void Typique(benchmark::State& state) {
    Rendu(state, patchs::Typique);
}
// The typical patch with one voice: what a voice alone costs.
void UneVoix(benchmark::State& state) {
    Rendu(state, [](float freqEch) { return patchs::TypiqueVoix(freqEch, 1); });
}

BENCHMARK(Complet)->Arg(44100)->Arg(96000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Typique)->Arg(44100)->Arg(96000)->Unit(benchmark::kMicrosecond);
BENCHMARK(UneVoix)->Arg(44100)->Unit(benchmark::kMicrosecond);

} // namespace
