// The live instance the plug-in fuzz targets drive. Building one per input (most of it the engine
// allocating and clearing its delay lines) let a target play about 3 inputs a second; the targets
// keep one instance for the whole run instead and bring it back before every input to the same
// start state, whatever the inputs before did:
//   - a program change left pending is dropped;
//   - the sample rate is set again (44100 Hz): every voice at rest, the delay, chorus and phaser
//     lines emptied, the audio queues back at their start;
//   - the chunk the instance had when it was made is restored: all notes off, the init patch under
//     the chunk, every stored value, the preset position, the MIDI channel and the control map
//     applied again;
//   - then, on every MIDI channel as the start chunk has it: no NRPN or RPN selected, and a
//     transport that an input started stopped.
// What no host call reaches stays: the engine's running phases, its random phases and the like,
// which move sample values, so the check below compares states, not samples.
//
// Replay builds (the corpus tests) check it: every input is played on the kept instance after the
// inputs before it, again right after itself, and on a new instance brought to its start the same
// way, and the three must answer the same state chunk. So an input that fails under the fuzzer
// fails on its own too (the target run with that input alone).
#pragma once

#include "MidiTestSupport.h"
#include "plugin/CDuziraz.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace fluxtest {

// A digest (FNV-1a) of what an instance answers.
class Empreinte {
public:
    void ajoute(const void* octets, std::size_t n) {
        const auto* p = static_cast<const uint8_t*>(octets);
        for (std::size_t i = 0; i < n; ++i) {
            valeur_ = (valeur_ ^ p[i]) * 0x100000001b3ull;
        }
    }
    uint64_t valeur() const { return valeur_; }

private:
    uint64_t valeur_ = 0xcbf29ce484222325ull;
};

// How a target plays one input on an effect, adding the state the effect ends in to the digest.
using JeuFuzz = void (*)(AEffect* e, const uint8_t* data, std::size_t size, Empreinte& empreinte);

// Adds the effect's state chunk to the digest; traps when the chunk is not whole.
inline void AjouteChunk(AEffect* e, Empreinte& empreinte) {
    void* chunk = nullptr;
    if (e->dispatcher(e, effGetChunk, 0, 0, &chunk, 0.0f) != static_cast<VstIntPtr>(sizeof(PatchRecord)) ||
        chunk == nullptr) {
        __builtin_trap();
    }
    empreinte.ajoute(chunk, sizeof(PatchRecord));
}

// The instance, with what the host cannot reach: a program change that named the preset already
// selected stays pending, and would load that preset from disk at the next position store (the
// start chunk's own, which it would then partly overwrite).
class InstanceRemise : public CDuziraz {
public:
    using CDuziraz::CDuziraz;
    void OubliePresetEnAttente() { programChangePending = 0; }
};

class InstanceFuzz {
public:
    InstanceFuzz() {
        DossierDonneesTemporaire();
        // The anchor keeps the process-wide objects made, as a host's later instances find them.
        ancre.reset(new InstanceRemise(nullptr));
        gardee.reset(new InstanceRemise(nullptr));
        AEffect* e = gardee->getAeffect();
        void* chunk = nullptr;
        const auto taille = e->dispatcher(e, effGetChunk, 0, 0, &chunk, 0.0f);
        const auto* octets = static_cast<const uint8_t*>(chunk);
        chunkDepart.assign(octets, octets + taille);
    }

    // Plays the input on the kept instance; in replay builds, checks it as said above.
    void joue(JeuFuzz jeu, const uint8_t* data, std::size_t size) {
        Empreinte apres;
        jeu(Reprise(*gardee), data, size, apres);
#ifdef FLUXGRID_FUZZ_REPLAY
        Empreinte encore, neuve;
        jeu(Reprise(*gardee), data, size, encore);
        {
            std::unique_ptr<InstanceRemise, Detruit> instance(new InstanceRemise(nullptr));
            jeu(Reprise(*instance), data, size, neuve);
        }
        if (apres.valeur() != neuve.valeur() || encore.valeur() != neuve.valeur()) {
            std::fprintf(stderr, "the kept instance ends otherwise than a new one\n");
            __builtin_trap();
        }
#endif
    }

private:
    struct Detruit {
        void operator()(InstanceRemise* p) const { delete p; }
    };

    // Brings an instance to the start state and answers its effect.
    AEffect* Reprise(InstanceRemise& instance) {
        AEffect* e = instance.getAeffect();
        instance.OubliePresetEnAttente();
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        e->dispatcher(e, effSetChunk, 0, static_cast<VstIntPtr>(chunkDepart.size()), chunkDepart.data(),
                      0.0f);
        // On the start chunk's MIDI channel (all of them): no NRPN or RPN selected, transport stopped.
        ListeMidi midi;
        midi.ajoute(0xB0, 101, 127).ajoute(0xB0, 100, 127).ajoute(0xFC, 0, 0);
        e->dispatcher(e, effProcessEvents, 0, 0, midi.liste(), 0.0f);
        instance.GetEtatMidi(); // the editor's activity lamp, which those events lit
        return e;
    }

    std::unique_ptr<InstanceRemise, Detruit> ancre, gardee;
    std::vector<uint8_t> chunkDepart;
};

} // namespace fluxtest
