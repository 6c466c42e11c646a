// Cost of the ring modulator per voice and sample, 32 sounding voices, one block per iteration:
// the high-quality mode with the internal carrier and with the multiplier input, and the normal
// mode for comparison.
#include "engine/BufferAudio.h"
#include "engine/CRingMod.h"
#include "engine/TablesFonctions.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

void RingMod(benchmark::State& state, int64_t hq, bool multiplicateur) {
    TablesFonctions tables;
    tables.Construire();
    ParamRingMod param;
    param.NbrEchSynthese = kNbrEchSynthese;
    param.NbrEchGarde = kNbrEchGarde;
    param.NbrPolyphonie = kNbrVoix;
    param.TableSinus = tables.Sinus.Table;
    param.TailleTableSinus = tables.Sinus.Taille;
    CRingMod ring;
    // Init is given the polyphony code at 44100 Hz; if it fails, the benchmark is skipped before
    // any buffer is allocated, so there is nothing to free.
    if (ring.Init(param, CRingMod::kCodeNbrPolyphonie, 44100.0f) != 0) {
        state.SkipWithError("Init failed");
        return;
    }
    param.Rate = 440.0f;
    param.Niveau = 0.8f;
    // `hq` travels in `Etat` together with the rate and level settings; the captures below pass 1
    // for the high-quality mode and 0 for the normal one.
    param.Etat = hq;
    ring.Parametrage(param, CRingMod::kCodeReglages);

    SortieModule audio, mult;
    AlloueBuffers(audio, kNbrVoix, kNbrEchGarde, kNbrEchSynthese, kSignalEchantillons);
    AlloueBuffers(mult, kNbrVoix, kNbrEchGarde, kNbrEchSynthese, kSignalEchantillons);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
            const auto s = static_cast<float>(i);
            audio[v].Echantillons[i] = 0.5f * std::sin(0.05f * static_cast<float>(v + 1) * s);
            mult[v].Echantillons[i] = 0.7f * std::sin(0.11f * s + static_cast<float>(v));
        }
        // The returned output record is not kept; only the call is made.
        ring.GetAdrOutput(CRingMod::kLocalSortie, v);
        ring.SetAdrBufferInput(CRingMod::kLocalAudio, &audio[v], v);
        // When the multiplier is not plugged, the voice runs on the internal carrier at `Rate`.
        if (multiplicateur) {
            ring.SetAdrBufferInput(CRingMod::kLocalMultiplicateur, &mult[v], v);
        }
        param.Voie = v;
        param.Etat = kEtatVoixSonne;
        ring.Parametrage(param, CRingMod::kCodeEtatVoie);
    }
    // Each iteration renders one block for every sounding voice; ClobberMemory stops the compiler
    // from dropping the module's writes.
    for (auto _ : state) {
        ring.GestionRingMod();
        benchmark::ClobberMemory();
    }
    // kIsIterationInvariantRate multiplies voices times samples by the iteration count and divides
    // by the time; kInvert turns that rate into seconds per voice and sample.
    state.counters["per_voice_sample"] =
        benchmark::Counter(static_cast<double>(kNbrVoix * kNbrEchSynthese),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    LibereBuffers(audio, kNbrVoix);
    LibereBuffers(mult, kNbrVoix);
}
// The third argument goes to `hq`, the fourth to `multiplicateur`.
BENCHMARK_CAPTURE(RingMod, HqCarrier, 1, false);
BENCHMARK_CAPTURE(RingMod, HqMultiplier, 1, true);
BENCHMARK_CAPTURE(RingMod, NormalCarrier, 0, false);

} // namespace
