// The engine's test seams, all in one record: switches that make a module take its plain form
// (the reference its faster forms must equal to the bit), the instruction set imposed on the
// routines with several forms, and the allocation-refusal hook of the modules' Init. The
// product leaves them as they are constructed: every switch off, no level imposed, no hook.
//
// A test changes them under a GardeEssai, which puts the whole record back when it goes:
//     GardeEssai garde;
//     sEssai.VcaVoieParVoie = true;
// (a level is imposed with jeu::NiveauImpose, which checks that the processor has it).
#pragma once

#include <cstdint>

struct ReglagesEssai {
    // Instruction set imposed (a jeu::Niveau as its number); -1: the machine's.
    int64_t Niveau = -1;

    // Each voice of the block on its own, instead of several voices side by side in vectors.
    bool AdsrVoieParVoie = false;     // envelopes: attack, slope and decay glides
    bool BodshiftVoieParVoie = false; // frequency shifter: oscillator products and outputs
    bool FiltrageVoieParVoie = false; // multimode filter: ladders, stage chains and biquads
    // The ladder low-pass runs its four stages one after the other at every step (its plain
    // form) instead of the short step, whose feedback loop leaves the stages out.
    bool EchelleEtageParEtage = false;
    bool NoiseVoieParVoie = false; // noise source: white noises, low-pass and high-pass
    bool VcaVoieParVoie = false;   // amplifier: DC removal, modulation and level

    // The oscillators take the full generation step at every sample, and their rewind after an
    // edge goes slot by slot (no free run between edges, no slots taken several at once).
    bool OscillateurPasParPas = false;
    // The oscillators' block driver clears every ring of a running voice at every block, gathers
    // unplugged modulation inputs one by one and copies blocks with copies sized at run time.
    bool OscillateurSansRaccourcis = false;
    // The ring modulator's high-quality path runs sample by sample instead of a block at a time.
    bool RingModEchantillonParEchantillon = false;
    // The waveshaper adds every term of its filters' sums in turn (its plain form) instead of
    // folding them on the kernel's symmetry.
    bool WaveShapeNonReplie = false;
    // The delay and the chorus read their lines even when these hold only zeros and their input
    // is silent.
    bool LignesSansSilence = false;
    // The mixer takes the general gain path for every voice, and a linked channel adds into its
    // chain's sum after it (no settled-gain pass).
    bool SuperMixeSansRaccourcis = false;

    // Asked by a module's Init before each allocation (contrat::AllocationRefusee); answering true
    // makes that allocation fail as if memory had run out. Null: every allocation is made.
    bool (*RefuseAllocation)() = nullptr;
};

inline ReglagesEssai sEssai;

// Keeps a copy of sEssai and puts it back when it goes.
class GardeEssai {
public:
    GardeEssai() : Avant(sEssai) {}
    ~GardeEssai() { sEssai = Avant; }
    GardeEssai(const GardeEssai&) = delete;
    GardeEssai& operator=(const GardeEssai&) = delete;

private:
    ReglagesEssai Avant;
};
