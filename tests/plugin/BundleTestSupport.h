// The fixture of the tests that load the bundles with dlopen and drive them only through their
// entry point and effect record, as a host does: a data directory of its own whose library holds an
// empty bank of the factory bank's name (so every instance starts on the init patch), instances
// opened and closed as hosts do, a small playable patch, events and rendering.
#pragma once

#include "MidiTestSupport.h"
#include "platform/vst2/FakeHost.h"
#include "platform/vst2/VstAbi.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fluxtest {

using Entry = AEffect* (*)(audioMasterCallback);

class Bibliotheque {
public:
    explicit Bibliotheque(const char* chemin) : handle(dlopen(chemin, RTLD_NOW | RTLD_LOCAL)) {}
    ~Bibliotheque() {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
    Bibliotheque(const Bibliotheque&) = delete;
    Bibliotheque& operator=(const Bibliotheque&) = delete;
    Entry entree(const char* nom) const { return reinterpret_cast<Entry>(dlsym(handle, nom)); }
    void* handle;
};

inline VstIntPtr Envoie(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                        void* ptr = nullptr, float opt = 0.0f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

/// The forks of this process since the first call (every fork(), JUCE's child processes
/// included), or -1 when they cannot be counted.
inline int Fourches() {
    static std::atomic<int> fourches{0};
    static const int enregistre = pthread_atfork([] { fourches.fetch_add(1); }, nullptr, nullptr);
    return enregistre == 0 ? fourches.load() : -1;
}

class BundleFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DossierDonneesTemporaire();
        ::unsetenv("DISPLAY"); // scanners and render servers run without one
        // A library that holds a bank of the factory bank's name, whose first preset is empty: the
        // bundle's autoload skips its bank, and every instance starts on the init patch.
        const std::filesystem::path banque =
            std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "ZalkFluxgrid2" / "save" / "P0";
        std::filesystem::create_directories(banque / "B0" / "I0");
        for (const auto& [fichier, texte] : {std::pair<const char*, const char*>{"NomPreset", "Factory"},
                                             {"B0/NomBanque", "Tests"},
                                             {"B0/I0/NomInstrument", "Init"},
                                             {"B0/I0/Parametres", ""}}) {
            std::ofstream(banque / fichier, std::ios::binary) << texte;
        }
    }

    AEffect* Ouvre(const char* chemin = FLUXGRID_ZALKFLUXGRID2_LIBRARY, float taux = 44100.0f) {
        bibliotheques.push_back(std::make_unique<Bibliotheque>(chemin));
        EXPECT_NE(bibliotheques.back()->handle, nullptr) << dlerror();
        Entry main = bibliotheques.back()->entree("VSTPluginMain");
        EXPECT_NE(main, nullptr);
        AEffect* e = main(FakeHost::callback);
        EXPECT_NE(e, nullptr);
        Envoie(e, effOpen);
        Envoie(e, effSetSampleRate, 0, 0, nullptr, taux);
        Envoie(e, effSetBlockSize, 0, 512);
        Envoie(e, effMainsChanged, 0, 1);
        return e;
    }

    static void Ferme(AEffect* e) {
        Envoie(e, effMainsChanged, 0, 0);
        Envoie(e, effClose);
    }

    // A playable patch: oscillator 1's sine, following keyboard follower 1 set chromatic, into
    // amplifier 1, whose envelope the keyboard gate (or `declencheur`) triggers, at 0 dB.
    static void Patch(AEffect* e, float declencheur = 77.0f) {
        e->setParameter(e, 468, 0.0f);        // SEUIL_SUIVIT1: every note
        e->setParameter(e, 469, 0.25f);       // PENTE_SUIVIT1: a semitone per semitone
        e->setParameter(e, 470, 60.0f / 127); // PIVOT_SUIVIT1: note 60
        e->setParameter(e, 496, 0.4f);        // CHOIX_KEYB_OSC1: follower 1
        e->setParameter(e, 660, 2.0f);        // INPUT_VCA1 <- OUT_OSC1_SIN
        e->setParameter(e, 699, declencheur); // IN_TRIGG_ADSR_VCA1
        e->setParameter(e, 6, 0.75f);         // VOLUME_VCA1 0 dB
        e->setParameter(e, 3, 0.0f);          // TEMPS_RELEASE_VCA1: quick
    }

    static void Evenements(AEffect* e, ListeMidi& midi) { Envoie(e, effProcessEvents, 0, 0, midi.liste()); }

    // Renders n frames in blocks of `bloc`; answers the left channel (and the right one into
    // `droite` when given).
    static std::vector<float> Rend(AEffect* e, int n, int bloc = 512, std::vector<float>* droite = nullptr) {
        std::vector<float> g(static_cast<std::size_t>(n)), d(static_cast<std::size_t>(n));
        for (int p = 0; p < n; p += bloc) {
            const int k = std::min(bloc, n - p);
            float* sorties[2] = {g.data() + p, d.data() + p};
            e->processReplacing(e, nullptr, sorties, k);
        }
        if (droite != nullptr) {
            *droite = std::move(d);
        }
        return g;
    }

    FakeHost hote;
    std::vector<std::unique_ptr<Bibliotheque>> bibliotheques;
};

} // namespace fluxtest
