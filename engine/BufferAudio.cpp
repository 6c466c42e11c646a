// The storage of the engine's signal buffers (BufferAudio.h): allocation of a record's history
// and block in one array (samples or cells), its release, clearing, the move of a block's last
// values into the history in front of the next one, and the one test hook of the modules' Init
// allocations (ContratModule.h).
#include "engine/BufferAudio.h"

#include "engine/ContratModule.h"
#include "engine/ReglagesEssai.h"

#include <cstring>
#include <new>

const float sEchantillonsNeutres[2 * kNbrEchSynthese] = {};
const int64_t sCellulesNeutres[2 * kNbrEchSynthese] = {};

namespace {

bool AvecCellules(int64_t typeSignal) {
    return typeSignal == kSignalSync || typeSignal == kSignalTrigg;
}

} // namespace

int64_t AlloueBuffers(BufferAudio* buffers, int64_t nbr, int64_t nbrEchGarde, int64_t nbrEchSynthese,
                      int64_t typeSignal) {
    LibereBuffers(buffers, nbr);
    const auto total = static_cast<size_t>(nbrEchGarde + nbrEchSynthese);
    for (int64_t v = 0; v < nbr; ++v) {
        BufferAudio& b = buffers[v];
        b.NbrEchGarde = nbrEchGarde;
        b.NbrEchSynthese = nbrEchSynthese;
        b.TypeSignal = typeSignal;
        if (AvecCellules(typeSignal)) {
            int64_t* cellules = new (std::nothrow) int64_t[total]();
            if (cellules == nullptr) {
                LibereBuffers(buffers, nbr);
                return 1;
            }
            b.Trigg = cellules + nbrEchGarde;
        } else {
            float* echantillons = new (std::nothrow) float[total]();
            if (echantillons == nullptr) {
                LibereBuffers(buffers, nbr);
                return 1;
            }
            b.Echantillons = echantillons + nbrEchGarde;
        }
    }
    return 0;
}

void LibereBuffers(BufferAudio* buffers, int64_t nbr) {
    for (int64_t v = 0; v < nbr; ++v) {
        BufferAudio& b = buffers[v];
        if (b.Echantillons != nullptr) {
            delete[] (b.Echantillons - b.NbrEchGarde);
        }
        if (b.Trigg != nullptr) {
            delete[] (b.Trigg - b.NbrEchGarde);
        }
        b.Echantillons = nullptr;
        b.Trigg = nullptr;
    }
}

void EffaceBuffer(BufferAudio& b) {
    const auto total = static_cast<size_t>(b.NbrEchGarde + b.NbrEchSynthese);
    if (b.Echantillons != nullptr) {
        std::memset(b.Echantillons - b.NbrEchGarde, 0, total * sizeof(float));
    }
    if (b.Trigg != nullptr) {
        std::memset(b.Trigg - b.NbrEchGarde, 0, total * sizeof(int64_t));
    }
}

void DecaleHistoriqueGeneral(BufferAudio& b) {
    const int64_t garde = b.NbrEchGarde;
    const int64_t debut = b.NbrEchSynthese - garde; // first block value that becomes history
    if (b.Echantillons != nullptr) {
        std::memmove(b.Echantillons - garde, b.Echantillons + debut,
                     static_cast<size_t>(garde) * sizeof(float));
    }
    if (b.Trigg != nullptr) {
        std::memmove(b.Trigg - garde, b.Trigg + debut, static_cast<size_t>(garde) * sizeof(int64_t));
    }
}

bool contrat::AllocationRefusee() {
    return sEssai.RefuseAllocation != nullptr && sEssai.RefuseAllocation();
}
