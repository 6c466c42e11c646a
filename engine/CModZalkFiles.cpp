// CModZalk: the audio queues between the host's blocks of any length and the engine's blocks of
// 44 samples, and the small queries of the editor.
//
// OUTPUT QUEUE: two blocks per channel. A request renders one block when fewer samples than
// asked are waiting, then delivers what waits, at most the request; between calls fewer than 44
// samples wait, so a rendered block always fits. The host's callback calls again, its arrays
// advanced, until its block is full.
//
// INPUT QUEUE: 8192 samples per channel behind a cushion of two blocks of silence: the host's
// input reaches the engine's external-input outputs 88 samples late. Rendering reads one block
// per engine block; unread samples move to the front when the end of the queue is near. When
// input stops, the outputs repeat their last block until the reader has run 8192 samples on,
// then the queue becomes inactive and the outputs read zeros.
#include "engine/CModZalk.h"

#include <algorithm>
#include <cstring>

namespace {

void Copie(float* destination, const float* source, int64_t n, bool ajoute) {
    if (ajoute) {
        for (int64_t i = 0; i < n; ++i) {
            destination[i] += source[i];
        }
    } else {
        std::memcpy(destination, source, static_cast<size_t>(n) * sizeof(float));
    }
}

} // namespace

int64_t CModZalk::SortieEchantillons(float* gauche, float* droite, int64_t* nbr, int64_t* encore) {
    return Livre(gauche, droite, nbr, encore, false);
}

int64_t CModZalk::SortieEchantillonsAdd(float* gauche, float* droite, int64_t* nbr, int64_t* encore) {
    return Livre(gauche, droite, nbr, encore, true);
}

int64_t CModZalk::Livre(float* gauche, float* droite, int64_t* nbr, int64_t* encore, bool ajoute) {
    const int64_t demande = std::max<int64_t>(*nbr, 0);
    if (Initialise == 0) {
        // Silence, so that a caller looping until its block is full comes to an end.
        if (!ajoute) {
            if (gauche != nullptr) {
                std::fill_n(gauche, demande, 0.0f);
            }
            if (droite != nullptr) {
                std::fill_n(droite, demande, 0.0f);
            }
        }
        *nbr = demande;
        if (encore != nullptr) {
            *encore = 0;
        }
        return 0;
    }
    int64_t livre = demande;
    if (RemplissageSortie < demande) {
        Synthese(FileSortie[0] + RemplissageSortie, FileSortie[1] + RemplissageSortie);
        RemplissageSortie += NbrEchSynthese;
        livre = std::min(RemplissageSortie, demande);
    }
    *nbr = livre;
    if (livre > 0) {
        const auto reste = static_cast<size_t>(RemplissageSortie - livre);
        for (int c = 0; c < 2; ++c) {
            float* destination = c == 0 ? gauche : droite;
            if (destination != nullptr && (c == 0 || NbrCanaux == 2)) {
                Copie(destination, FileSortie[c], livre, ajoute);
            }
            std::memmove(FileSortie[c], FileSortie[c] + livre, reste * sizeof(float));
        }
        RemplissageSortie -= livre;
    }
    if (encore != nullptr) {
        *encore = RemplissageSortie > 0 ? 1 : 0;
    }
    return 0;
}

int64_t CModZalk::EntreeEchantillons(const float* gauche, const float* droite, int64_t nbr) {
    if (Initialise == 0 || nbr <= 0) {
        return 0;
    }
    EntreeActive = 1;
    // A block longer than the queue is taken in pieces the queue can hold; nothing is written
    // past its end.
    for (int64_t debut = 0; debut < nbr; debut += kTailleFileEntree) {
        const int64_t n = std::min(nbr - debut, kTailleFileEntree);
        AjouteEntree(gauche != nullptr ? gauche + debut : nullptr,
                     droite != nullptr ? droite + debut : nullptr, n);
    }
    return 0;
}

void CModZalk::AjouteEntree(const float* gauche, const float* droite, int64_t nbr) {
    if (LectureEntree > RemplissageEntree) {
        LectureEntree = RemplissageEntree = 0;
    }
    if (RemplissageEntree >= kTailleFileEntree - nbr) {
        const auto nonLus = static_cast<size_t>(RemplissageEntree - LectureEntree);
        for (float* f : FileEntree) {
            std::memmove(f, f + LectureEntree, nonLus * sizeof(float));
        }
        RemplissageEntree -= LectureEntree;
        LectureEntree = 0;
    }
    const int64_t n = std::min(nbr, kTailleFileEntree - RemplissageEntree);
    for (int c = 0; c < 2; ++c) {
        const float* source = c == 0 ? gauche : droite;
        float* destination = FileEntree[c] + RemplissageEntree;
        if (source != nullptr) {
            std::memcpy(destination, source, static_cast<size_t>(n) * sizeof(float));
        } else {
            std::fill_n(destination, n, 0.0f);
        }
    }
    RemplissageEntree += n;
}

// One block of the input queue into the external-input outputs that are referenced.
void CModZalk::LitEntreeExterne() {
    for (int c = 0; c < 2; ++c) {
        if (!Reference(kExterneLeft + c)) {
            continue;
        }
        BufferAudio& b = SortiesUniques[kExterneLeft + c - kNbrSortiesParVoix];
        DecaleHistorique(b);
        if (EntreeActive != 0) {
            if (RemplissageEntree - LectureEntree >= NbrEchSynthese) {
                std::memcpy(b.Echantillons, FileEntree[c] + LectureEntree,
                            static_cast<size_t>(NbrEchSynthese) * sizeof(float));
            }
        } else {
            std::fill_n(b.Echantillons, NbrEchSynthese, 0.0f);
        }
        if (b.Echantillons[0] != 0.0f) {
            ActiviteEntree[c].store(1, std::memory_order_relaxed);
        }
    }
    if (EntreeActive != 0) {
        LectureEntree += NbrEchSynthese;
        if (LectureEntree > kTailleFileEntree) {
            EntreeActive = 0;
            LectureEntree = RemplissageEntree = 0;
        }
    }
}

// ---- Editor queries ----

int64_t CModZalk::GetEtatExterneLeft() {
    return ActiviteEntree[0].exchange(0, std::memory_order_relaxed);
}

int64_t CModZalk::GetEtatExterneRight() {
    return ActiviteEntree[1].exchange(0, std::memory_order_relaxed);
}

int64_t CModZalk::GetEtatSuiveur(int64_t n) const {
    if (Initialise == 0 || n < 0 || n >= kNbrSuiveurs) {
        return 0;
    }
    return Suiveurs[n].GetEtat();
}

int64_t CModZalk::GetEtatLfo(int64_t n) {
    if (Initialise == 0) {
        return 0;
    }
    return Lfo[n == 0 ? 0 : 1].GetEtat();
}

int64_t CModZalk::GetPasSequenceur() const {
    if (Initialise == 0) {
        return 0;
    }
    return Sequenceur.GetPasCourant();
}

void CModZalk::GetFormantFilter(int64_t bande, float* frequence, float* gain, float* largeur) const {
    if (Initialise == 0) {
        for (float* p : {frequence, gain, largeur}) {
            if (p != nullptr) {
                *p = 0.0f;
            }
        }
        return;
    }
    Formant.GetFilter(bande, frequence, gain, largeur);
}
