// The bundles ZalkFluxgrid2.vst and "Fluxgrid Efx.vst" loaded with dlopen and driven only through
// their entry point and effect record, as a host does: what a scanner reads without a display,
// two instances and their teardown, a note at its pitch on a patched instrument, events at their
// sample offsets, a chunk rendering the same in another instance, the host transport driving the
// external trigger outputs, and the MIDI channel filter.
#include "MidiTestSupport.h"
#include "platform/vst2/FakeHost.h"
#include "platform/vst2/VstAbi.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using fluxtest::FakeHost;
using fluxtest::ListeMidi;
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

VstIntPtr Envoie(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                 float opt = 0.0f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

std::string Texte(AEffect* e, VstInt32 opcode) {
    char tampon[256] = {};
    Envoie(e, opcode, 0, 0, tampon);
    return tampon;
}

class BundleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fluxtest::DossierDonneesTemporaire();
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

    AEffect* Ouvre(const char* chemin = FLUXGRID_ZALKFLUXGRID2_LIBRARY) {
        bibliotheques.push_back(std::make_unique<Bibliotheque>(chemin));
        EXPECT_NE(bibliotheques.back()->handle, nullptr) << dlerror();
        Entry main = bibliotheques.back()->entree("VSTPluginMain");
        EXPECT_NE(main, nullptr);
        AEffect* e = main(FakeHost::callback);
        EXPECT_NE(e, nullptr);
        Envoie(e, effOpen);
        Envoie(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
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
        e->setParameter(e, 468, 0.0f);         // SEUIL_SUIVIT1: every note
        e->setParameter(e, 469, 0.25f);        // PENTE_SUIVIT1: a semitone per semitone
        e->setParameter(e, 470, 60.0f / 127);  // PIVOT_SUIVIT1: note 60
        e->setParameter(e, 496, 0.4f);         // CHOIX_KEYB_OSC1: follower 1
        e->setParameter(e, 660, 2.0f);         // INPUT_VCA1 <- OUT_OSC1_SIN
        e->setParameter(e, 699, declencheur);  // IN_TRIGG_ADSR_VCA1
        e->setParameter(e, 6, 0.75f);          // VOLUME_VCA1 0 dB
        e->setParameter(e, 3, 0.0f);           // TEMPS_RELEASE_VCA1: quick
    }

    static void Evenements(AEffect* e, ListeMidi& midi) { Envoie(e, effProcessEvents, 0, 0, midi.liste()); }

    // Renders n frames in blocks of `bloc`; answers the left channel.
    static std::vector<float> Rend(AEffect* e, int n, int bloc = 512) {
        std::vector<float> g(static_cast<std::size_t>(n)), d(static_cast<std::size_t>(n));
        for (int p = 0; p < n; p += bloc) {
            const int k = std::min(bloc, n - p);
            float* sorties[2] = {g.data() + p, d.data() + p};
            e->processReplacing(e, nullptr, sorties, k);
        }
        return g;
    }

    static int Debut(const std::vector<float>& x, float seuil = 1.0e-3f) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (std::fabs(x[i]) > seuil) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    FakeHost hote;
    std::vector<std::unique_ptr<Bibliotheque>> bibliotheques;
};

TEST_F(BundleTest, ScannerReadsTheIdentityWithoutADisplay) {
    AEffect* e = Ouvre();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numParams, 344);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->uniqueID, 0x00514B58);
    EXPECT_NE(e->flags & effFlagsIsSynth, 0);
    EXPECT_NE(e->flags & effFlagsProgramChunks, 0);
    EXPECT_NE(e->flags & effFlagsCanReplacing, 0);
    EXPECT_EQ(Texte(e, effGetEffectName), "Fluxgrid");
    EXPECT_EQ(Texte(e, effGetVendorString), "Pelmora");
    EXPECT_EQ(Texte(e, effGetProductString), "Fluxgrid");
    EXPECT_EQ(Envoie(e, effGetPlugCategory), kPlugCategSynth);
    char canDo[] = "receiveVstMidiEvent";
    EXPECT_EQ(Envoie(e, effCanDo, 0, 0, canDo), 1);
    char texte[256] = {};
    Envoie(e, effGetParamName, 0, 0, texte);
    EXPECT_STRNE(texte, "");
    void* chunk = nullptr;
    EXPECT_EQ(Envoie(e, effGetChunk, 0, 0, &chunk), 3392);
    EXPECT_NE(chunk, nullptr);
    Ferme(e);
}

TEST_F(BundleTest, EffectEditionLoadsAsAnEffect) {
    AEffect* e = Ouvre(FLUXGRID_FLUXGRID_EFX_LIBRARY);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Texte(e, effGetEffectName), "Fluxgrid Efx");
    EXPECT_EQ(e->flags & effFlagsIsSynth, 0);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_NE(e->uniqueID, 0x00514B58);
    Rend(e, 1024);
    Ferme(e);
}

TEST_F(BundleTest, TwoInstancesAndTheirTeardownInEitherOrder) {
    AEffect* a = Ouvre();
    AEffect* b = Ouvre();
    Patch(a);
    Patch(b);
    Ferme(a);
    ListeMidi note;
    note.ajoute(0x90, 69, 100);
    Evenements(b, note);
    EXPECT_GT(fluxtest::peak(Rend(b, 4096)), 0.1);
    Ferme(b);
    // The last one freed the shared objects; a new cycle starts.
    AEffect* c = Ouvre();
    AEffect* d = Ouvre();
    Ferme(d);
    Ferme(c);
    AEffect* e = Ouvre();
    Ferme(e);
}

TEST_F(BundleTest, NoteSoundsAtItsPitch) {
    AEffect* e = Ouvre();
    Patch(e);
    for (int note : {57, 69, 81}) {
        ListeMidi on;
        on.ajoute(0x90, static_cast<unsigned char>(note), 100);
        Evenements(e, on);
        const auto x = Rend(e, 44100);
        const std::vector<float> tenu(x.begin() + 8820, x.end());
        const double attendu = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        EXPECT_NEAR(fluxtest::zeroCrossingFrequency(tenu, 44100.0), attendu, attendu * 0.01) << note;
        EXPECT_GT(fluxtest::rms(tenu), 0.1) << note;
        ListeMidi off;
        off.ajoute(0x80, static_cast<unsigned char>(note), 0);
        Evenements(e, off);
        Rend(e, 22050);
    }
    Ferme(e);
}

TEST_F(BundleTest, EventsLandAtTheirSampleOffsets) {
    std::vector<int> debuts;
    for (int decalage : {0, 1000, 1500}) {
        AEffect* e = Ouvre();
        Patch(e);
        ListeMidi on;
        on.ajoute(0x90, 69, 100, decalage);
        Evenements(e, on);
        const auto x = Rend(e, 2048, 2048);
        debuts.push_back(Debut(x));
        Ferme(e);
    }
    ASSERT_GE(debuts[0], 0);
    // Notes start with the first piece (at most one engine block of 44 samples) at or after their
    // offset.
    EXPECT_GE(debuts[1] - debuts[0], 1000);
    EXPECT_LE(debuts[1] - debuts[0], 1000 + 2 * 44);
    EXPECT_GE(debuts[2] - debuts[0], 1500);
    EXPECT_LE(debuts[2] - debuts[0], 1500 + 2 * 44);
    // An event with an offset beyond the block is dropped.
    AEffect* e = Ouvre();
    Patch(e);
    ListeMidi loin;
    loin.ajoute(0x90, 69, 100, 600);
    Evenements(e, loin);
    EXPECT_EQ(Debut(Rend(e, 512, 512)), -1);
    EXPECT_EQ(Debut(Rend(e, 2048)), -1);
    Ferme(e);
}

TEST_F(BundleTest, ChunkSavedAndLoadedInAnotherInstanceRendersTheSame) {
    AEffect* a = Ouvre();
    Patch(a);
    a->setParameter(a, 577, 0.0f);  // a saw through filter 1 ...
    a->setParameter(a, 661, 45.0f); // ... into amplifier 2
    a->setParameter(a, 700, 77.0f);
    a->setParameter(a, 14, 0.75f);
    a->setParameter(a, 40, 0.3f);
    void* donnees = nullptr;
    const auto taille = static_cast<int>(Envoie(a, effGetChunk, 0, 0, &donnees));
    ASSERT_EQ(taille, 3392);
    std::vector<unsigned char> chunk(static_cast<unsigned char*>(donnees), static_cast<unsigned char*>(donnees) + taille);
    Ferme(a);

    std::vector<std::vector<float>> rendus;
    for (int k = 0; k < 2; ++k) {
        AEffect* e = Ouvre();
        if (k == 0) {
            Envoie(e, effSetChunk, 0, taille, chunk.data());
        } else {
            Envoie(e, effSetChunk, 1, taille, chunk.data()); // the program request: the same bytes
        }
        ListeMidi notes;
        notes.ajoute(0x90, 60, 100, 10).ajoute(0x90, 64, 80, 300).ajoute(0x80, 60, 0, 2000);
        Evenements(e, notes);
        rendus.push_back(Rend(e, 8192));
        Ferme(e);
    }
    EXPECT_GT(fluxtest::rms(rendus[0]), 0.01);
    ASSERT_EQ(rendus[0].size(), rendus[1].size());
    for (std::size_t i = 0; i < rendus[0].size(); ++i) {
        ASSERT_NEAR(rendus[0][i], rendus[1][i], 1.0e-6) << i;
    }
}

TEST_F(BundleTest, HostTransportDrivesTheExternalTriggers) {
    VstTimeInfo temps{};
    temps.sampleRate = 44100.0;
    temps.tempo = 500.0; // held at 350
    temps.flags = kVstTempoValid | kVstPpqPosValid;
    hote.timeInfo = &temps;
    AEffect* e = Ouvre();
    Patch(e, 121.0f); // OUT_TRIGG_EXTERN1 opens amplifier 1's envelope, not the key
    ListeMidi note;
    note.ajoute(0x90, 69, 100);
    Evenements(e, note);
    EXPECT_LT(fluxtest::rms(Rend(e, 4096)), 1.0e-4); // a held note, the transport stopped: silent
    temps.flags |= kVstTransportPlaying;
    temps.ppqPos = 4.0;
    EXPECT_GT(fluxtest::rms(Rend(e, 8192)), 0.1); // playing: the start pair opens the gate
    temps.flags &= ~kVstTransportPlaying;
    Rend(e, 4096);
    EXPECT_LT(fluxtest::rms(Rend(e, 4096)), 1.0e-4); // stopped: the stop pair closes it
    Ferme(e);

    // MIDI start and stop do the same for a host that gives no time (one that gives a stopped
    // transport stops the triggers again at the next block).
    hote.timeInfo = nullptr;
    AEffect* f = Ouvre();
    Patch(f, 121.0f);
    ListeMidi debut;
    debut.ajoute(0x90, 69, 100).ajoute(0xFA, 0, 0);
    Evenements(f, debut);
    EXPECT_GT(fluxtest::rms(Rend(f, 8192)), 0.1);
    ListeMidi fin;
    fin.ajoute(0xFC, 0, 0);
    Evenements(f, fin);
    Rend(f, 4096);
    EXPECT_LT(fluxtest::rms(Rend(f, 4096)), 1.0e-4);
    Ferme(f);
}

TEST_F(BundleTest, MidiChannelFilterFromTheChunk) {
    AEffect* e = Ouvre();
    Patch(e);
    void* donnees = nullptr;
    const auto taille = static_cast<int>(Envoie(e, effGetChunk, 0, 0, &donnees));
    std::vector<unsigned char> chunk(static_cast<unsigned char*>(donnees), static_cast<unsigned char*>(donnees) + taille);
    const float canal = 2.0f;
    std::memcpy(chunk.data() + 4 * 846, &canal, 4);
    Envoie(e, effSetChunk, 0, taille, chunk.data());
    ListeMidi autre;
    autre.ajoute(0x90, 69, 100); // channel 1
    Evenements(e, autre);
    EXPECT_LT(fluxtest::peak(Rend(e, 4096)), 1.0e-4);
    ListeMidi bon;
    bon.ajoute(0x91, 69, 100); // channel 2
    Evenements(e, bon);
    EXPECT_GT(fluxtest::rms(Rend(e, 4096)), 0.1);
    Ferme(e);
}

} // namespace
