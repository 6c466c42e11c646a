// The parts of the module contract (BufferAudio.h) that every module class shares: the voice
// checks, the reference count that switches a module or an output, and Init's allocations with
// the test hook that can refuse any one of them.
#pragma once

#include "engine/BufferAudio.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace contrat {

// True when voix addresses the per-voice arrays (0..31): inputs and outputs of other voices
// address nothing.
inline bool VoieValide(int64_t voix) {
    return voix >= 0 && voix < kNbrVoix;
}

// A voice index held within the per-voice arrays.
inline int64_t VoieBornee(int64_t voie) {
    return std::clamp(voie, int64_t{0}, kNbrVoix - 1);
}

// The voice of a per-voice sub-command: held within the voice count, and within the arrays
// whatever the count.
inline int64_t VoieCommande(int64_t voie, int64_t nbrPolyphonie) {
    return VoieBornee(std::min(voie, nbrPolyphonie - 1));
}

// Sub-command "state of voice voie": stores etat for that voice (VoieCommande) in the module's
// per-voice array.
inline void PoseEtatVoie(int64_t (&etats)[kNbrVoix], int64_t voie, int64_t nbrPolyphonie, int64_t etat) {
    etats[VoieCommande(voie, nbrPolyphonie)] = etat;
}

// The voice count of a sub-command or of Init's record, at most the arrays' size.
inline int64_t NbrVoixCommande(int64_t nbrPolyphonie) {
    return std::min(nbrPolyphonie, kNbrVoix);
}

// Asks the test hook (ReglagesEssai::RefuseAllocation) whether the next allocation must fail as
// if memory had run out. False in the product.
bool AllocationRefusee();

// The storage of nbr output records (AlloueBuffers), unless the hook refuses it (asked once for
// all of them). Answers 0, or 1 when refused or out of memory.
inline int64_t AlloueSorties(BufferAudio* b, int64_t nbr, int64_t nbrEchGarde, int64_t nbrEchSynthese,
                             int64_t typeSignal) {
    if (AllocationRefusee()) {
        return 1;
    }
    return AlloueBuffers(b, nbr, nbrEchGarde, nbrEchSynthese, typeSignal);
}

// One output record's storage.
inline int64_t AlloueSortie(BufferAudio& b, int64_t nbrEchGarde, int64_t nbrEchSynthese, int64_t typeSignal) {
    return AlloueSorties(&b, 1, nbrEchGarde, nbrEchSynthese, typeSignal);
}

// The 32 records of a module output, each given its storage (AlloueSortie: the hook is asked for
// each) and the flags Constante and Globale. Answers 0, or 1 at the first record that fails (the
// caller frees what was allocated, Fin).
inline int64_t AlloueSortieModule(SortieModule& sortie, int64_t nbrEchGarde, int64_t nbrEchSynthese,
                                  int64_t typeSignal, int64_t constante, int64_t globale) {
    for (BufferAudio& b : sortie) {
        if (AlloueSortie(b, nbrEchGarde, nbrEchSynthese, typeSignal) != 0) {
            return 1;
        }
        b.Constante = constante;
        b.Globale = globale;
    }
    return 0;
}

// n zeroed values of T, or null when the hook refuses or memory ran out; freed with delete[].
template <class T> T* AlloueTableau(int64_t n) {
    if (AllocationRefusee()) {
        return nullptr;
    }
    return new (std::nothrow) T[static_cast<size_t>(n)]();
}

} // namespace contrat

// Reference count of one output (or of a whole module, as its class says).
//   GetAdrOutput:    Compteur.Prend();  active = 1;
//   LibereAdrOutput: if (Compteur.Rend(arretAZero)) { switch off; clear the records once }
struct CompteurReferences {
    int64_t Nombre = 0; // references taken minus references dropped

    // One more reader.
    void Prend() { ++Nombre; }

    // One reader less. With arretAZero the count stops at 0, otherwise it may go below (as the
    // class states). Answers true when the count is now 0 or less: the output or module is off.
    bool Rend(bool arretAZero) {
        --Nombre;
        if (arretAZero && Nombre < 0) {
            Nombre = 0;
        }
        return Nombre <= 0;
    }
};
