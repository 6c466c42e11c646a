// The audio thread beside saves: the longest 256-sample block while the host sends MIDI program
// changes (each one loads a preset of the current sub-bank) and another thread saves the instance's
// preset 200 times in a row, against the longest block without saves, in one run. Blocks come at the
// pace of 44.1 kHz, as a host's audio thread makes them, with a program change every `range(0)`-th
// block. Reported as counters: the two longest blocks in milliseconds and their ratio, the same with
// the time the scheduler gave the processor to other processes taken out of each block (a shared,
// loaded machine), and how often the audio thread was put to sleep (waited, for a lock or the disk)
// during the saves.
#include "MidiTestSupport.h"
#include "plugin/CDuziraz.h"
#include "presets/PluginSpecific.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Horloge = std::chrono::steady_clock;

constexpr int kSauvegardes = 200;
constexpr int kBlocsCalmes = 400;
constexpr int kPresets = 8;
constexpr int kLongueurBloc = 256;
constexpr auto kPeriodeBloc = std::chrono::microseconds(kLongueurBloc * 1000000 / 44100);

void Ecrit(const std::filesystem::path& fichier, const std::string& octets) {
    std::filesystem::create_directories(fichier.parent_path());
    std::ofstream(fichier, std::ios::binary) << octets;
}

// One bank "A" with a sub-bank "Bass" of kPresets presets.
void EcritBibliotheque() {
    const std::filesystem::path donnees =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / PluginSpecific::kProductId;
    std::filesystem::remove_all(donnees);
    Ecrit(donnees / "save/P0/NomPreset", "A");
    Ecrit(donnees / "save/P0/B0/NomBanque", "Bass");
    for (int p = 0; p < kPresets; ++p) {
        const std::filesystem::path preset = donnees / ("save/P0/B0/I" + std::to_string(p));
        Ecrit(preset / "NomInstrument", "b" + std::to_string(p));
        Ecrit(preset / "Parametres", "TEMPS_SLOP_VCA1 " + std::to_string(0.1 * (p + 1)) + "\n");
    }
}

struct Detruit {
    void operator()(CDuziraz* p) const { delete p; }
};

double Millisecondes(Horloge::duration duree) {
    return std::chrono::duration<double, std::milli>(duree).count();
}

// The calling thread's voluntary context switches so far: each one a wait (a lock, the disk).
long Attentes() {
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return r.ru_nvcsw;
}

// The nanoseconds the calling thread has spent ready to run while others had the processor (the
// second field of the scheduler's statistics): on a shared machine, time no design of ours gives back.
double RetardOrdonnanceur() {
    double surProcesseur = 0.0, enAttente = 0.0;
    std::ifstream("/proc/thread-self/schedstat") >> surProcesseur >> enAttente;
    return enAttente;
}

struct Mesure {
    Horloge::duration plusLong{};
    double plusLongHorsRetard = 0.0; // ms, the scheduler's delay taken out
    long attentes = 0;               // during the blocks, not the pauses between them
};

// Blocks at the host's pace, a program change every `ecart`-th one, until fini (and at least
// auMoins of them).
Mesure Blocs(CDuziraz& instance, const std::atomic<bool>& fini, int auMoins, int ecart) {
    std::vector<float> g(kLongueurBloc), d(kLongueurBloc);
    float* sorties[2] = {g.data(), d.data()};
    Mesure mesure;
    auto prochain = Horloge::now();
    for (int bloc = 0; bloc < auMoins || !fini; ++bloc) {
        fluxtest::ListeMidi changement;
        if (bloc % ecart == 0) {
            changement.ajoute(0xC0, static_cast<unsigned char>(bloc / ecart % kPresets), 0);
        }
        VstEvents* liste = changement.liste();
        const long attentes = Attentes();
        const double retard = RetardOrdonnanceur();
        const auto debut = Horloge::now();
        instance.processEvents(liste);
        instance.processReplacing(nullptr, sorties, kLongueurBloc);
        const auto duree = Horloge::now() - debut;
        mesure.plusLong = std::max(mesure.plusLong, duree);
        mesure.plusLongHorsRetard = std::max(mesure.plusLongHorsRetard,
                                             Millisecondes(duree) - (RetardOrdonnanceur() - retard) / 1e6);
        mesure.attentes += Attentes() - attentes;
        prochain += kPeriodeBloc;
        std::this_thread::sleep_until(prochain);
    }
    return mesure;
}

void LongestBlockWithProgramChangesDuringSaves(benchmark::State& state) {
    const int ecart = static_cast<int>(state.range(0));
    fluxtest::DossierDonneesTemporaire();
    EcritBibliotheque();
    std::unique_ptr<CDuziraz, Detruit> instance(new CDuziraz(nullptr));
    // Every preset saved once, so that each program change loads a whole text in both phases.
    for (int p = 0; p < kPresets; ++p) {
        instance->SetIndicePreset(0, 0, p);
        instance->WriteDuvozudParameter();
    }
    Mesure calme, pendant;
    for (auto _ : state) {
        const std::atomic<bool> toujours{true};
        calme = Blocs(*instance, toujours, kBlocsCalmes, ecart);

        std::atomic<bool> fini{false};
        std::thread sauvegardes([&] {
            for (int k = 0; k < kSauvegardes; ++k) {
                instance->WriteDuvozudParameter();
            }
            fini = true;
        });
        pendant = Blocs(*instance, fini, 1, ecart);
        sauvegardes.join();
    }
    state.counters["longest_ms_without_saves"] = Millisecondes(calme.plusLong);
    state.counters["longest_ms_during_saves"] = Millisecondes(pendant.plusLong);
    state.counters["ratio"] = Millisecondes(pendant.plusLong) / Millisecondes(calme.plusLong);
    state.counters["audio_waits_during_saves"] = static_cast<double>(pendant.attentes);
    state.counters["longest_ms_without_saves_unscheduled_out"] = calme.plusLongHorsRetard;
    state.counters["longest_ms_during_saves_unscheduled_out"] = pendant.plusLongHorsRetard;
    state.counters["ratio_unscheduled_out"] = pendant.plusLongHorsRetard / calme.plusLongHorsRetard;
}
BENCHMARK(LongestBlockWithProgramChangesDuringSaves)
    ->Arg(1)
    ->Arg(16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
