// Cost of the engine on two patches (tests/engine/moteur/PatchsModZalk.h), and on the typical one
// with a single voice and once silent, one block per iteration. The counter "realtime" is the
// real-time factor on one core: seconds of audio rendered per second of computation.
#include "PatchsModZalk.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// One block per iteration, after `blocs` blocks of the patch's held notes (released first with
// `relache`).
void Rendu(benchmark::State& state, std::unique_ptr<CModZalk> (*patch)(float), int64_t blocs = 200,
           bool relache = false) {
    const auto freqEch = static_cast<float>(state.range(0));
    auto m = patch(freqEch);
    if (relache) {
        for (int64_t v = 0; v < 32; ++v) {
            patchs::Envoie(*m, 1, [&](ParamModZalk& p) {
                p.Etat = 4;
                p.Note = 36 + v * 2; // as patchs::Joue plays them
            });
        }
    }
    std::vector<float> g(kNbrEchSynthese), d(kNbrEchSynthese);
    for (int64_t b = 0; b < blocs; ++b) {
        m->Synthese(g.data(), d.data());
    }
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

// The typical patch once its notes were released and every tail has died away.
void Silence(benchmark::State& state) {
    Rendu(state, patchs::Typique, 20000, true);
}

BENCHMARK(Complet)->Arg(44100)->Arg(96000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Typique)->Arg(44100)->Arg(96000)->Unit(benchmark::kMicrosecond);
BENCHMARK(UneVoix)->Arg(44100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Silence)->Arg(44100)->Unit(benchmark::kMicrosecond);

} // namespace
