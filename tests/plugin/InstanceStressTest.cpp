// Threads of one plug-in instance (built for ThreadSanitizer too, label "tsan"): an audio thread
// renders blocks and takes MIDI events while a second thread, as the host's main thread and the
// editor do, sets parameters (cables, ganged controls, the resonator reset included), saves and
// loads chunks, plays notes, loads the preset, changes the sample rate and polls the lamps.
// Engine commands, connections and rendering must never overlap; the run is bounded in count.
#include "InstanceTestSupport.h"
#include "plugin/CDuziraz.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

struct Detruit {
    void operator()(CDuziraz* p) const { delete p; }
};

TEST(InstanceStressTest, AudioThreadBesideParametersChunksNotesAndConnections) {
    fluxtest::DossierDonneesTemporaire();
    std::unique_ptr<CDuziraz, Detruit> instance(new CDuziraz(nullptr));
    CDuziraz& i = *instance;
    // A playable patch to start from.
    for (auto [index, valeur] : std::vector<std::pair<int, float>>{
             {468, 0.0f}, {469, 0.25f}, {470, 0.47f}, {496, 0.4f}, {660, 2.0f}, {699, 77.0f}, {6, 0.75f}}) {
        i.setParameter(index, valeur);
    }
    void* donneesDepart = nullptr;
    const VstInt32 tailleDepart = i.getChunk(&donneesDepart);
    const std::vector<unsigned char> depart(static_cast<unsigned char*>(donneesDepart),
                                            static_cast<unsigned char*>(donneesDepart) + tailleDepart);

    std::atomic<bool> fini{false};
    std::atomic<int> blocsNonFinis{0};
    std::thread audio([&] {
        std::vector<float> g(256), d(256), entree(256, 0.25f);
        float* sorties[2] = {g.data(), d.data()};
        float* entrees[2] = {entree.data(), entree.data()};
        for (int bloc = 0; bloc < 1500; ++bloc) {
            fluxtest::ListeMidi midi;
            const auto note = static_cast<unsigned char>(48 + bloc % 24);
            midi.ajoute(0x90, note, 100, 10).ajoute(0xB0, 1, static_cast<unsigned char>(bloc % 128), 20);
            midi.ajoute(0xE0, 0, static_cast<unsigned char>(bloc % 128), 30);
            if (bloc % 3 == 0) {
                midi.ajoute(0x80, note, 0, 200);
            }
            if (bloc % 50 == 0) {
                midi.ajoute(0xB0, 123, 0, 250);
            }
            i.processEvents(midi.liste());
            if (bloc % 2 == 0) {
                i.processReplacing(entrees, sorties, 256);
            } else {
                i.process(nullptr, sorties, 256);
            }
            for (float v : g) {
                if (!std::isfinite(v)) {
                    blocsNonFinis.fetch_add(1);
                    break;
                }
            }
            i.setParameter(244, static_cast<float>(bloc % 100) / 100.0f); // automation from the audio thread
        }
        fini = true;
    });

    std::mt19937 hasard(1234);
    std::uniform_int_distribution<int> indice(0, 1030);
    std::uniform_real_distribution<float> valeur(0.0f, 1.0f);
    std::uniform_int_distribution<int> sortie(-2, 158);
    int tours = 0;
    while (!fini && tours < 4000) {
        ++tours;
        const int k = indice(hasard);
        if (CDuziraz::GetIndexEntree(k) >= 0) {
            i.setParameter(k, static_cast<float>(sortie(hasard)));
        } else if (k != 798 && k != 523) {
            i.setParameter(k, valeur(hasard));
        }
        i.TraitEvenement(60 + tours % 12, tours % 2 == 0 ? 90 : 0, 0);
        i.GetEtatNote(tours % 32);
        i.GetEtatEntree(tours % 205);
        i.GetEtatMidi();
        i.GetPulseLfo(tours % 2);
        i.GetPulseSequencer();
        if (tours % 25 == 0) {
            void* donnees = nullptr;
            const VstInt32 taille = i.getChunk(&donnees);
            std::vector<unsigned char> chunk(static_cast<unsigned char*>(donnees),
                                             static_cast<unsigned char*>(donnees) + taille);
            i.setChunk(chunk.data(), taille);
        }
        if (tours % 97 == 0) {
            i.DebutChargementPreset();
            i.ReadDuvozudParameter();
            i.FinChargementPreset();
            i.setParameter(660, 2.0f);
            i.setParameter(699, 77.0f);
        }
        if (tours % 211 == 0) {
            i.setSampleRate(tours % 2 == 0 ? 48000.0f : 44100.0f);
            i.ChangeMidiChannel(0);
        }
        if (tours % 301 == 0) {
            i.setParameter(814, 1.0f);
            i.setParameter(930 + tours % 15, valeur(hasard));
        }
    }
    audio.join();
    EXPECT_EQ(blocsNonFinis.load(), 0);
    EXPECT_GT(tours, 0);

    // Still an instrument afterwards: the patch of the start, a note.
    std::vector<unsigned char> patch = depart;
    i.setChunk(patch.data(), static_cast<VstInt32>(patch.size()));
    std::vector<float> g(4096), d(4096);
    float* sorties[2] = {g.data(), d.data()};
    i.processReplacing(nullptr, sorties, 64); // a block the audio thread left unfinished restarts here
    i.TraitEvenement(69, 100, 0);
    i.processReplacing(nullptr, sorties, 4096);
    i.processReplacing(nullptr, sorties, 4096);
    float pic = 0.0f;
    for (float v : g) {
        pic = std::max(pic, std::fabs(v));
    }
    EXPECT_GT(pic, 0.01f);
}

} // namespace
