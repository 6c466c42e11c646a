// Test bench shared by the envelope, amplifier and waveshaper tests: signal sources that stand
// in for other modules' outputs, and a switch that makes the n-th allocation of an Init fail.
#pragma once

#include "engine/BufferAudio.h"

#include <cstdint>

namespace banc {

// 32 output records of one kind with their own storage (9 history samples, blocks of 44).
struct Source {
    SortieModule Sortie;
    explicit Source(int64_t typeSignal = kSignalEchantillons, int64_t constante = 0, int64_t globale = 0) {
        AlloueBuffers(Sortie, kNbrVoix, kNbrEchGarde, kNbrEchSynthese, typeSignal);
        for (BufferAudio& b : Sortie) {
            b.Constante = constante;
            b.Globale = globale;
        }
    }
    ~Source() { LibereBuffers(Sortie, kNbrVoix); }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Fills voice v's block with the value c.
    void Remplit(int64_t v, float c) {
        for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
            Sortie[v].Echantillons[i] = c;
        }
    }
};

// Allocation refusal: with Refus = n >= 0 the allocation after n granted ones is refused (and
// the count stops); -1 grants everything. Install Refuse as the test hook
// ReglagesEssai::RefuseAllocation.
inline int64_t Refus = -1;
inline bool Refuse() {
    if (Refus < 0) {
        return false;
    }
    return Refus-- == 0;
}

} // namespace banc
