// The bundles ZalkFluxgrid2.vst and "Fluxgrid Efx.vst" loaded with dlopen and driven only through
// their entry point and effect record, as a host does: what a scanner reads without a display,
// two instances and their teardown, a note at its pitch on a patched instrument, events at their
// sample offsets, a chunk rendering the same in another instance, the host transport driving the
// external trigger outputs, the MIDI channel filter, note offs past their block, the pin record,
// refused and changed sample rates, no child process started without a display, and the host's
// floating-point control word left as it was by the audio callbacks.
#include "BundleTestSupport.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using fluxtest::Envoie;
using fluxtest::FakeHost;
using fluxtest::ListeMidi;

std::string Texte(AEffect* e, VstInt32 opcode) {
    char tampon[256] = {};
    Envoie(e, opcode, 0, 0, tampon);
    return tampon;
}

class BundleTest : public fluxtest::BundleFixture {
protected:
    static int Debut(const std::vector<float>& x, float seuil = 1.0e-3f) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (std::fabs(x[i]) > seuil) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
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
    // An event with an offset beyond the block plays at the block's end: heard from the next one.
    AEffect* e = Ouvre();
    Patch(e);
    ListeMidi loin;
    loin.ajoute(0x90, 69, 100, 600);
    Evenements(e, loin);
    EXPECT_EQ(Debut(Rend(e, 512, 512)), -1);
    const int suite = Debut(Rend(e, 2048));
    EXPECT_GE(suite, 0);
    EXPECT_LE(suite, debuts[0] + 2 * 44);
    Ferme(e);
}

// A note off whose offset lies past its block, or that comes with an empty block, still ends its
// note (the note used to hang).
TEST_F(BundleTest, NoteOffPastTheBlockReleasesTheNote) {
    const struct {
        int bloc;
        VstInt32 decalage;
    } cas[] = {{512, 511}, {512, 512}, {512, 600}, {256, 0x7FFFFFFF}, {0, 10}, {64, -5}};
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.bloc) + " frames, off at " + std::to_string(c.decalage));
        AEffect* e = Ouvre();
        Patch(e);
        ListeMidi on;
        on.ajoute(0x90, 69, 100);
        Evenements(e, on);
        EXPECT_GT(fluxtest::rms(Rend(e, 4096)), 0.1);
        ListeMidi off;
        off.ajoute(0x80, 69, 0, c.decalage);
        Evenements(e, off);
        std::vector<float> g(512), d(512);
        float* sorties[2] = {g.data(), d.data()};
        e->processReplacing(e, nullptr, sorties, c.bloc);
        Rend(e, 22050);
        EXPECT_LT(fluxtest::peak(Rend(e, 4096)), 1.0e-4);
        Ferme(e);
    }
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
    std::vector<unsigned char> chunk(static_cast<unsigned char*>(donnees),
                                     static_cast<unsigned char*>(donnees) + taille);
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

// The pin record is the host's: the plug-in writes its label and flags and leaves every other
// byte as the host gave it, the short label's last one included.
TEST_F(BundleTest, PinRecordLeavesTheHostsFieldsAlone) {
    AEffect* e = Ouvre();
    for (VstInt32 sortie : {0, 1}) {
        VstPinProperties pin;
        std::memset(&pin, 0x5A, sizeof pin);
        VstPinProperties attendu;
        std::memcpy(&attendu, &pin, sizeof pin);
        ASSERT_EQ(Envoie(e, effGetOutputProperties, sortie, 0, &pin), 1);
        EXPECT_EQ(std::string(pin.label), "Vstx " + std::to_string(sortie + 1));
        EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
        EXPECT_EQ(std::memcmp(pin.shortLabel, attendu.shortLabel, sizeof pin.shortLabel), 0);
        EXPECT_EQ(pin.arrangementType, attendu.arrangementType);
        EXPECT_EQ(std::memcmp(pin.future, attendu.future, sizeof pin.future), 0);
    }
    Ferme(e);
}

// A scanner makes and closes instances without a display: the plug-in starts no child process in
// the host's (JUCE's desktop settings are asked through one).
TEST_F(BundleTest, InstancesWithoutADisplayStartNoChildProcess) {
    const int avant = fluxtest::Fourches();
    ASSERT_GE(avant, 0);
    for (int k = 0; k < 2; ++k) {
        AEffect* a = Ouvre();
        AEffect* b = Ouvre(FLUXGRID_FLUXGRID_EFX_LIBRARY);
        Rend(a, 512);
        Ferme(b);
        Ferme(a);
    }
    EXPECT_EQ(fluxtest::Fourches(), avant);
}

// A rate that is no number, not above 0 or outside what hosts run at is refused: the note keeps
// its pitch. After a valid change a note sounds as on a fresh engine at the new rate: no burst from
// the state of the old rate, the same level and, once settled, the same pitch.
TEST_F(BundleTest, InvalidSampleRatesAreRefusedAndARateChangeStartsAfresh) {
    AEffect* e = Ouvre();
    Patch(e);
    for (float taux :
         {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity(), 1.0f, 999.0f, 1.0e7f}) {
        Envoie(e, effSetSampleRate, 0, 0, nullptr, taux);
    }
    ListeMidi note;
    note.ajoute(0x90, 69, 100);
    Evenements(e, note);
    const auto x = Rend(e, 22050);
    EXPECT_NEAR(fluxtest::zeroCrossingFrequency(std::vector<float>(x.begin() + 4410, x.end()), 44100.0),
                440.0, 4.4);
    Ferme(e);

    const struct {
        float avant, apres;
    } changements[] = {{1000.0f, 44100.0f}, {44100.0f, 96000.0f}, {192000.0f, 22050.0f}, {48000.0f, 1000.0f}};
    for (const auto& c : changements) {
        SCOPED_TRACE(std::to_string(c.avant) + " Hz to " + std::to_string(c.apres) + " Hz");
        const int n = static_cast<int>(c.apres) / 2;
        AEffect* change = Ouvre(FLUXGRID_ZALKFLUXGRID2_LIBRARY, c.avant);
        Patch(change);
        ListeMidi tenue;
        tenue.ajoute(0x90, 57, 127).ajoute(0x90, 64, 127);
        Evenements(change, tenue);
        Rend(change, static_cast<int>(c.avant) / 2);
        Envoie(change, effSetSampleRate, 0, 0, nullptr, c.apres);
        ListeMidi arret;
        arret.ajoute(0x80, 57, 0).ajoute(0x80, 64, 0);
        Evenements(change, arret);
        Evenements(change, note);
        const auto apres = Rend(change, n);
        Ferme(change);

        AEffect* neuf = Ouvre(FLUXGRID_ZALKFLUXGRID2_LIBRARY, c.apres);
        Patch(neuf);
        Evenements(neuf, note);
        const auto attendu = Rend(neuf, n);
        Ferme(neuf);
        EXPECT_NEAR(fluxtest::toDb(fluxtest::peak(apres)), fluxtest::toDb(fluxtest::peak(attendu)), 0.5);
        EXPECT_NEAR(fluxtest::toDb(fluxtest::rms(apres)), fluxtest::toDb(fluxtest::rms(attendu)), 0.5);
        // The pitch from the note's start (past its first 10 ms) over its first quarter second, and
        // once settled: nothing of the voices' notes, glides, followers or gates is left from the old
        // rate.
        const auto morceau = [](const std::vector<float>& x, std::size_t debut, std::size_t fin) {
            return std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(debut),
                                      x.begin() + static_cast<std::ptrdiff_t>(fin));
        };
        const std::size_t quart = static_cast<std::size_t>(c.apres / 4), centieme = quart / 25;
        EXPECT_NEAR(fluxtest::zeroCrossingFrequency(morceau(apres, centieme, quart), c.apres),
                    fluxtest::zeroCrossingFrequency(morceau(attendu, centieme, quart), c.apres), 4.4);
        EXPECT_NEAR(fluxtest::zeroCrossingFrequency(morceau(apres, n / 2, apres.size()), c.apres),
                    fluxtest::zeroCrossingFrequency(morceau(attendu, n / 2, attendu.size()), c.apres), 2.0);
    }
}

TEST_F(BundleTest, MidiChannelFilterFromTheChunk) {
    AEffect* e = Ouvre();
    Patch(e);
    void* donnees = nullptr;
    const auto taille = static_cast<int>(Envoie(e, effGetChunk, 0, 0, &donnees));
    std::vector<unsigned char> chunk(static_cast<unsigned char*>(donnees),
                                     static_cast<unsigned char*>(donnees) + taille);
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

// Both audio callbacks flush denormal numbers to zero while they render, and give the host back its
// floating-point control word as it was: rounding, flush-to-zero and denormals-are-zero, exception
// masks and the exception flags already raised, whatever the rendering raised or set.
TEST_F(BundleTest, TheHostsFloatingPointControlWordComesBackFromBothCallbacks) {
#if defined(__SSE__) || defined(__x86_64__)
    constexpr unsigned kDefaut = 0x1F80; // every exception masked, rounding to nearest
    const struct {
        const char* nom;
        unsigned mot;
    } hotes[] = {
        {"the default", kDefaut},
        {"flush-to-zero and denormals-are-zero", kDefaut | 0x8040},
        {"flush-to-zero", kDefaut | 0x8000},
        {"denormals-are-zero", kDefaut | 0x0040},
        {"rounding down", kDefaut | 0x2000},
        {"rounding up", kDefaut | 0x4000},
        {"rounding toward zero", kDefaut | 0x6000},
        {"the denormal-operand exception unmasked", kDefaut & ~0x0100u},
        {"every exception flag raised", kDefaut | 0x003F},
    };
    AEffect* e = Ouvre();
    Patch(e);
    ListeMidi note;
    note.ajoute(0x90, 69, 100);
    Evenements(e, note);
    std::vector<float> g(512), d(512);
    float* sorties[2] = {g.data(), d.data()};
    const unsigned propre = _mm_getcsr();
    for (bool remplace : {true, false}) {
        if (!remplace) { // the note sounds through the replacing turns, its release decays after
            ListeMidi fin;
            fin.ajoute(0x80, 69, 0);
            Evenements(e, fin);
        }
        for (const auto& h : hotes) {
            _mm_setcsr(h.mot);
            if (remplace) {
                e->processReplacing(e, nullptr, sorties, 512);
            } else {
                e->process(e, nullptr, sorties, 512);
            }
            const unsigned rendu = _mm_getcsr();
            _mm_setcsr(propre);
            EXPECT_EQ(rendu, h.mot) << (remplace ? "processReplacing" : "process") << ", " << h.nom << ": 0x"
                                    << std::hex << h.mot << " came back as 0x" << rendu;
        }
    }
    Ferme(e);
#else
    GTEST_SKIP() << "no SSE control word on this processor";
#endif
}

} // namespace
