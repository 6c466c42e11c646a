// BufferAudio and the module contract, driven through a trivial producer and consumer.
#include "engine/ContratModule.h"

#include <gtest/gtest.h>

namespace {

// A producer that follows the contract: one output of 32 records, counted per module; each
// block writes a running sample counter (plus 1000 x voice) into every voice.
class CCompteur {
public:
    ~CCompteur() { Fin(); }
    int64_t Init(int64_t globale) {
        if (AlloueBuffers(Sortie, kNbrVoix, kNbrEchGarde, kNbrEchSynthese, kSignalEchantillons) != 0) {
            return 1;
        }
        for (BufferAudio& b : Sortie) {
            b.Globale = globale;
        }
        return 0;
    }
    void Fin() { LibereBuffers(Sortie, kNbrVoix); }
    int64_t OnOff() const { return Actif; }
    BufferAudio* GetAdrOutput(int64_t voix) {
        Compteur.Prend();
        Actif = 1;
        return &Sortie[voix];
    }
    void LibereAdrOutput(int64_t) {
        if (Compteur.Rend(true) && Actif == 1) {
            Actif = 0;
            for (BufferAudio& b : Sortie) {
                EffaceBuffer(b);
            }
        }
    }
    void Gestion() {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            BufferAudio& b = Sortie[v];
            DecaleHistorique(b);
            for (int64_t i = 0; i < b.NbrEchSynthese; ++i) {
                b.Echantillons[i] = static_cast<float>(Position + i + 1000 * v);
            }
        }
        Position += kNbrEchSynthese;
    }

    SortieModule Sortie;
    CompteurReferences Compteur;
    int64_t Actif = 0;
    int64_t Position = 1;
};

// A consumer input wired as the routing does: one reference per voice.
struct Entree {
    EntreeModule Pointeurs = {};
    void Connecte(CCompteur& m) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            Pointeurs[v] = m.GetAdrOutput(v);
        }
    }
    void Deconnecte(CCompteur& m) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            m.LibereAdrOutput(v);
            Pointeurs[v] = nullptr;
        }
    }
};

void Rend(CCompteur& m) {
    if (m.OnOff() != 0) {
        m.Gestion();
    }
}

TEST(BufferAudio, FreshRecordHoldsItsConstructionValues) {
    const BufferAudio b;
    EXPECT_EQ(b.Constante, 0);
    EXPECT_EQ(b.Globale, 0);
    EXPECT_EQ(b.Echantillons, nullptr);
    EXPECT_EQ(b.Trigg, nullptr);
    EXPECT_EQ(b.TypeSignal, kSignalEchantillons);
    EXPECT_EQ(b.FreqEch, 44100.0f);
    EXPECT_EQ(b.TempsTrigg, 10.0f);
}

TEST(BufferAudio, HistoryHoldsTheLastSamplesOfThePreviousBlock) {
    CCompteur m;
    ASSERT_EQ(m.Init(0), 0);
    Entree e;
    e.Connecte(m);
    float precedent[kNbrVoix][kNbrEchSynthese];
    for (int bloc = 0; bloc < 4; ++bloc) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
                precedent[v][i] = e.Pointeurs[v]->Echantillons[i];
            }
        }
        Rend(m);
        for (int64_t v : {0, 7, 31}) {
            const BufferAudio* b = LectureEntree(e.Pointeurs, v);
            ASSERT_EQ(b->NbrEchGarde, 9);
            for (int64_t k = 1; k <= b->NbrEchGarde; ++k) {
                EXPECT_EQ(b->Echantillons[-k], precedent[v][kNbrEchSynthese - k])
                    << "block " << bloc << " k " << k;
            }
            EXPECT_EQ(b->Echantillons[0], static_cast<float>(1 + bloc * kNbrEchSynthese + 1000 * v));
        }
    }
}

// The history move for every history length and block length, the engine's own (9 and 44) and
// others, blocks shorter than the history included: history value j is, afterwards, the value
// that stood at block position n - h + j before, for samples and for sync cells.
TEST(BufferAudio, HistoryMoveTakesTheLastValuesForEverySize) {
    for (int64_t h : {int64_t{0}, int64_t{1}, int64_t{8}, kNbrEchGarde, int64_t{12}, kNbrEchSynthese}) {
        for (int64_t n : {int64_t{1}, int64_t{5}, kNbrEchGarde, int64_t{10}, kNbrEchSynthese}) {
            BufferAudio b[2];
            ASSERT_EQ(AlloueBuffers(&b[0], 1, h, n, kSignalEchantillons), 0);
            ASSERT_EQ(AlloueBuffers(&b[1], 1, h, n, kSignalSync), 0);
            for (int64_t i = -h; i < n; ++i) {
                b[0].Echantillons[i] = static_cast<float>(100 + i);
                b[1].Trigg[i] = 100 + i;
            }
            DecaleHistorique(b[0]);
            DecaleHistorique(b[1]);
            for (int64_t j = 0; j < h; ++j) {
                EXPECT_EQ(b[0].Echantillons[j - h], static_cast<float>(100 + n - h + j))
                    << h << " " << n << " " << j;
                EXPECT_EQ(b[1].Trigg[j - h], 100 + n - h + j) << h << " " << n << " " << j;
            }
            for (int64_t i = 0; i < n; ++i) {
                EXPECT_EQ(b[0].Echantillons[i], static_cast<float>(100 + i)); // the block stays
            }
            LibereBuffers(b, 2);
        }
    }
}

TEST(BufferAudio, ReferencesSwitchTheProducerOnAndOff) {
    CCompteur m;
    ASSERT_EQ(m.Init(0), 0);
    EXPECT_EQ(m.OnOff(), 0); // a module starts off
    Entree a, b;
    a.Connecte(m);
    b.Connecte(m);
    EXPECT_EQ(m.Compteur.Nombre, 2 * kNbrVoix);
    Rend(m);
    a.Deconnecte(m); // the second input keeps it on
    EXPECT_EQ(m.OnOff(), 1);
    Rend(m);
    EXPECT_NE(b.Pointeurs[3]->Echantillons[0], 0.0f);
    const BufferAudio* sortie3 = b.Pointeurs[3];
    b.Deconnecte(m);
    EXPECT_EQ(m.OnOff(), 0);
    EXPECT_EQ(m.Compteur.Nombre, 0);
    // Released: it renders nothing, and its records read as zeros, history included.
    const int64_t position = m.Position;
    Rend(m);
    EXPECT_EQ(m.Position, position);
    for (int64_t i = -kNbrEchGarde; i < kNbrEchSynthese; ++i) {
        EXPECT_EQ(sortie3->Echantillons[i], 0.0f) << i;
    }
    // A count that stops at 0 stays there; one that may go below reports off all the same.
    CompteurReferences c;
    EXPECT_TRUE(c.Rend(true));
    EXPECT_EQ(c.Nombre, 0);
    EXPECT_TRUE(c.Rend(false));
    EXPECT_EQ(c.Nombre, -1);
    for (int i = 0; i < 3; ++i) {
        c.Prend();
    }
    EXPECT_FALSE(c.Rend(false)); // 1 left
}

TEST(BufferAudio, ConsumersReadGlobalAndUnconnectedInputs) {
    CCompteur m;
    ASSERT_EQ(m.Init(1), 0);
    Entree e;
    e.Connecte(m);
    Rend(m);
    // A global output read for voice 7 gives voice 0's samples.
    EXPECT_EQ(LectureEntree(e.Pointeurs, 7), &m.Sortie[0]);
    EXPECT_EQ(EchantillonsEntree(LectureEntree(e.Pointeurs, 7))[5], m.Sortie[0].Echantillons[5]);
    e.Deconnecte(m);

    // Unconnected: null, and neutral samples (0, history included) and cells (no gate).
    EntreeModule libre = {};
    EXPECT_EQ(LectureEntree(libre, 7), nullptr);
    const float* s = EchantillonsEntree(nullptr);
    for (int64_t i = -kNbrEchSynthese; i < kNbrEchSynthese; ++i) {
        EXPECT_EQ(s[i], 0.0f);
    }
    EXPECT_EQ(CellulesEntree(nullptr, kSignalTrigg)[kCelluleGate], 0);

    // Trigger cells are read only from a record of the expected kind.
    BufferAudio porte[1];
    ASSERT_EQ(AlloueBuffers(porte, 1, kNbrEchGarde, kNbrEchSynthese, kSignalTrigg), 0);
    porte[0].Trigg[kCelluleGate] = 1;
    EXPECT_EQ(CellulesEntree(porte, kSignalTrigg)[kCelluleGate], 1);
    EXPECT_EQ(CellulesEntree(porte, kSignalSync)[kCelluleGate], 0);
    EXPECT_EQ(EchantillonsEntree(porte)[0], 0.0f); // no samples: reads as silence
    LibereBuffers(porte, 1);
}

TEST(BufferAudio, StorageIsZeroedAndReleasedOnce) {
    BufferAudio sync[kNbrVoix];
    ASSERT_EQ(AlloueBuffers(sync, kNbrVoix, kNbrEchGarde, kNbrEchSynthese, kSignalSync), 0);
    for (const BufferAudio& b : sync) {
        ASSERT_NE(b.Trigg, nullptr);
        EXPECT_EQ(b.Echantillons, nullptr);
        EXPECT_EQ(b.TypeSignal, kSignalSync);
        EXPECT_EQ(b.NbrEchSynthese, kNbrEchSynthese);
        for (int64_t i = -kNbrEchGarde; i < kNbrEchSynthese; ++i) {
            EXPECT_EQ(b.Trigg[i], 0);
        }
    }
    // Sync cells carry their history like samples do.
    for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
        sync[2].Trigg[i] = i;
    }
    DecaleHistorique(sync[2]);
    EXPECT_EQ(sync[2].Trigg[-1], kNbrEchSynthese - 1);
    EXPECT_EQ(sync[2].Trigg[-kNbrEchGarde], kNbrEchSynthese - kNbrEchGarde);
    LibereBuffers(sync, kNbrVoix);
    LibereBuffers(sync, kNbrVoix);
    EXPECT_EQ(sync[0].Trigg, nullptr);
}

} // namespace
