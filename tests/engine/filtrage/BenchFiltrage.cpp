// Cost of CFiltrage per voice and sample: 32 sounding voices, one block per iteration, with the
// per-voice sub-commands the engine sends every block. Baseline: a plain direct-form biquad in
// double over the same samples.
#include "TablesFiltrage.h"
#include "engine/CFiltrage.h"
#include "engine/TablesFonctions.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Voice-samples rendered per iteration: every voice times one block. It is the counter's unit and
// the baseline's buffer length, so both kinds of benchmark report against the same work.
constexpr int64_t kEchantillonsParBloc = kNbrVoix * kNbrEchSynthese;

// Seconds per voice-sample (printed with an SI prefix: "4.5n" is 4.5 ns).
void CompteParEchantillon(benchmark::State& state) {
    // kIsIterationInvariantRate multiplies the value by the iteration count and divides by elapsed
    // time, giving voice-samples per second. kInvert turns that into seconds per voice-sample.
    state.counters["per_voice_sample"] =
        benchmark::Counter(static_cast<double>(kEchantillonsParBloc),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One filter with 32 sounding voices of `type`, fed with a different sine mix per voice; FM1
// bound with a per-sample (non-constant) signal when `fmRapide`.
void Filtre(benchmark::State& state, int64_t type, float resonance, float gain, bool fmRapide) {
    // The tables are built here and handed to the filter through DonneTables, so the filter does
    // not build its own and their cost stays out of the measure.
    TablesFonctions tables;
    tables.Construire();
    ParamFiltrage param;
    param.NbrPolyphonie = kNbrVoix;
    param.TailleBloc = kNbrEchSynthese;
    param.TailleHistorique = kNbrEchGarde;
    filtrage::DonneTables(param, tables);
    CFiltrage filtre;
    // Initialised at 44100 Hz as the engine does, then moved to 48000 Hz before any block is
    // rendered.
    filtre.Init(param, 2, 44100);
    filtre.ChgtFreq(48000.0f);

    SortieModule entree, fm;
    BufferAudio* sortie[kNbrVoix];
    AlloueBuffers(entree, kNbrVoix, kNbrEchGarde, kNbrEchSynthese, kSignalEchantillons);
    AlloueBuffers(fm, kNbrVoix, kNbrEchGarde, kNbrEchSynthese, kSignalEchantillons);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
            // Voice v gets a sine whose step grows with v + 1, so no two voices filter the same
            // samples. The inputs are filled once and never shifted, so every iteration filters
            // the same block.
            entree[v].Echantillons[i] = 0.5f * std::sin(0.05f * static_cast<float>((v + 1) * i));
            fm[v].Echantillons[i] = 0.1f * std::sin(0.3f * static_cast<float>(i));
        }
        filtre.SetAdrBufferInput(&entree[v], v);
        // FM1 is bound only for the per-sample case. Otherwise it is left unbound.
        if (fmRapide) {
            filtre.SetAdrBufferModulation(kFiltrageLocalFm1, &fm[v], v);
        }
        sortie[v] = filtre.GetAdrOutput(v);
    }

    // The per-voice sub-commands are sent inside the timed loop, as the engine sends them every
    // block, so their cost counts. Cutoffs spread from 300 Hz (voice 0) to 4950 Hz (voice 31).
    for (auto _ : state) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            param.Voie = v;
            param.TypeFiltre = type;
            param.Frequence = 300.0f + 150.0f * static_cast<float>(v);
            param.Resonance = resonance;
            param.ValeurBrute = 0.3f;
            param.Gain = gain;
            filtre.Parametrage(param, kFiltrageReglageVoie);
            param.EtatVoie = kEtatVoixSonne;
            filtre.Parametrage(param, kFiltrageEtatVoie);
        }
        filtre.Filtrage();
        // Reading one output sample keeps the compiler from dropping the filtering.
        benchmark::DoNotOptimize(sortie[kNbrVoix - 1]->Echantillons[0]);
    }
    CompteParEchantillon(state);
    // Fin runs before the records are freed, since the filter was given their addresses.
    filtre.Fin();
    LibereBuffers(entree, kNbrVoix);
    LibereBuffers(fm, kNbrVoix);
}

void BM_ZalkPasseBas(benchmark::State& state) {
    Filtre(state, kFiltreZalkPasseBas, 15.0f, 0.0f, false);
}
void BM_ZalkPasseBasFmRapide(benchmark::State& state) {
    Filtre(state, kFiltreZalkPasseBas, 15.0f, 0.0f, true);
}
void BM_ZalkPasseBande(benchmark::State& state) {
    Filtre(state, kFiltreZalkPasseBande, 0.0f, 0.0f, false);
}
void BM_BiquadPasseBas(benchmark::State& state) {
    Filtre(state, kFiltrePasseBas, 3.0f, 0.0f, false);
}
void BM_BiquadCloche(benchmark::State& state) {
    Filtre(state, kFiltreCloche, 3.0f, 6.0f, false);
}

// Baseline: the same 32 x 44 samples through a fixed direct-form biquad in double.
void BM_BaseBiquadDirect(benchmark::State& state) {
    std::vector<float> x(kEchantillonsParBloc), y(kEchantillonsParBloc);
    for (int64_t i = 0; i < kEchantillonsParBloc; ++i) {
        x[static_cast<size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    }
    struct Etat {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    std::vector<Etat> etats(kNbrVoix);
    // The coefficients are fixed: b0 + b1 + b2 = 0.0804 and 1 + a1 + a2 = 0.0804, so the DC gain
    // is 1.
    const double b0 = 0.0201, b1 = 0.0402, b2 = 0.0201, a1 = -1.561, a2 = 0.6414;
    for (auto _ : state) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            // The state is copied to a local for the block and written back afterwards, so each
            // voice keeps its own state across iterations.
            Etat e = etats[static_cast<size_t>(v)];
            const float* in = x.data() + v * kNbrEchSynthese;
            float* out = y.data() + v * kNbrEchSynthese;
            for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
                const double s = b0 * in[i] + b1 * e.x1 + b2 * e.x2 - a1 * e.y1 - a2 * e.y2;
                e.x2 = e.x1;
                e.x1 = in[i];
                e.y2 = e.y1;
                e.y1 = s;
                out[i] = static_cast<float>(s);
            }
            etats[static_cast<size_t>(v)] = e;
        }
        // ClobberMemory forces the stores to y to count as done, so the loop is not dropped.
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    CompteParEchantillon(state);
}

// The baseline is registered first, so its cost is printed above the filter types it is compared
// with.
BENCHMARK(BM_BaseBiquadDirect);
BENCHMARK(BM_BiquadPasseBas);
BENCHMARK(BM_BiquadCloche);
BENCHMARK(BM_ZalkPasseBas);
BENCHMARK(BM_ZalkPasseBasFmRapide);
BENCHMARK(BM_ZalkPasseBande);

} // namespace
