// Audio queues of CModZalk: delivery to host blocks of any length, the external input, and the
// editor's read-and-clear queries.
#include "BancModZalk.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using namespace moteur;
using A = AccesTestModZalk;

// An engine playing the reference tone on bus 1: a signal that differs in every sample.
std::unique_ptr<CModZalk> MoteurReference() {
    auto m = Moteur();
    RegleVca(*m, 1);
    m->ValideConnection(kSortieOsc1Scie, kEntreeVca1);
    Commande(*m, 105, [](ParamModZalk& p) { p.Etat = 1; });
    return m;
}

TEST(ModZalkFiles, RequestsOfAnyLengthDeliverTheRenderedStreamInOrder) {
    // The same stream as block after block of Synthese.
    auto reference = MoteurReference();
    const Rendu attendu = Rend(*reference, 20);

    auto m = MoteurReference();
    std::vector<float> g, d;
    int64_t blocs = 0;
    auto demande = [&](int64_t n, int64_t livresAttendus, int64_t encoreAttendu) {
        std::vector<float> bg(static_cast<size_t>(n), -9.0f), bd(static_cast<size_t>(n), -9.0f);
        const int64_t avant = m->TestFifoSortie();
        int64_t nbr = n, encore = -1;
        EXPECT_EQ(m->SortieEchantillons(bg.data(), bd.data(), &nbr, &encore), 0);
        blocs += avant < n ? 1 : 0;
        EXPECT_EQ(nbr, livresAttendus) << "request " << n;
        EXPECT_EQ(encore, encoreAttendu) << "request " << n;
        EXPECT_LT(m->TestFifoSortie(), kNbrEchSynthese);
        g.insert(g.end(), bg.begin(), bg.begin() + nbr);
        d.insert(d.end(), bd.begin(), bd.begin() + nbr);
        for (int64_t i = nbr; i < n; ++i) {
            EXPECT_EQ(bg[static_cast<size_t>(i)], -9.0f); // nothing written past the count
        }
    };
    // One sample renders a block and leaves 43; the next 43 render nothing.
    demande(1, 1, 1);
    EXPECT_EQ(m->TestFifoSortie(), 43);
    for (int i = 0; i < 43; ++i) {
        demande(1, 1, i < 42 ? 1 : 0);
    }
    EXPECT_EQ(blocs, 1);
    // 100 with nothing waiting: one block of 44, nothing waiting; then the next 44.
    demande(100, 44, 0);
    demande(56, 44, 0);
    // 30 leaves 14; 100 renders one more block and delivers 58.
    demande(30, 30, 1);
    demande(100, 58, 0);
    demande(0, 0, 0);
    EXPECT_EQ(blocs, 5);
    const size_t n = g.size();
    ASSERT_EQ(n, 5u * 44u);
    EXPECT_EQ(g, std::vector<float>(attendu.G.begin(), attendu.G.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_EQ(d, std::vector<float>(attendu.D.begin(), attendu.D.begin() + static_cast<std::ptrdiff_t>(n)));
}

TEST(ModZalkFiles, AddingDeliveryAddsAndOneChannelLeavesTheRightArrayAlone) {
    auto reference = MoteurReference();
    const Rendu attendu = Rend(*reference, 1);
    auto m = MoteurReference();
    std::vector<float> g(44, 1.0f), d(44, 1.0f);
    int64_t nbr = 44, encore = 0;
    m->SortieEchantillonsAdd(g.data(), d.data(), &nbr, &encore);
    for (size_t i = 0; i < 44; ++i) {
        EXPECT_EQ(g[i], 1.0f + attendu.G[i]);
        EXPECT_EQ(d[i], 1.0f + attendu.D[i]);
    }

    auto mono = std::make_unique<CModZalk>();
    ParamModZalk p;
    p.NbrCanaux = 1;
    ASSERT_EQ(mono->Init(p), 0);
    std::fill(d.begin(), d.end(), 5.0f);
    nbr = 44;
    mono->SortieEchantillons(g.data(), d.data(), &nbr, &encore);
    EXPECT_EQ(nbr, 44);
    EXPECT_EQ(g, std::vector<float>(44, 0.0f));
    EXPECT_EQ(d, std::vector<float>(44, 5.0f));

    // An engine that is not initialised delivers silence, so that a caller's loop ends.
    CModZalk inerte;
    std::fill(g.begin(), g.end(), 5.0f);
    nbr = 44;
    inerte.SortieEchantillons(g.data(), d.data(), &nbr, &encore);
    EXPECT_EQ(nbr, 44);
    EXPECT_EQ(encore, 0);
    EXPECT_EQ(g, std::vector<float>(44, 0.0f));
    EXPECT_EQ(inerte.EntreeEchantillons(g.data(), d.data(), 44), 0);
}

TEST(ModZalkFiles, TheExternalInputArrivesTwoBlocksLateAndLightsItsLampOnce) {
    auto m = Moteur();
    const BufferAudio* gauche = m->RechercheAdresseSortie(kSortieExterneLeft, 0);
    const BufferAudio* droite = m->RechercheAdresseSortie(kSortieExterneLeft + 1, 0);
    EXPECT_EQ(gauche, m->RechercheAdresseSortie(kSortieExterneLeft, 9)); // one record for every voice
    std::vector<float> sortieG, sortieD;
    std::vector<float> g(44), d(44), bidon(44);
    for (int64_t b = 0; b < 12; ++b) {
        // Input: the sample's index (right: its negative), from 1.
        for (int64_t i = 0; i < 44; ++i) {
            g[static_cast<size_t>(i)] = static_cast<float>(b * 44 + i + 1);
            d[static_cast<size_t>(i)] = -g[static_cast<size_t>(i)];
        }
        m->EntreeEchantillons(g.data(), d.data(), 44);
        int64_t nbr = 44, encore = 0;
        m->SortieEchantillons(bidon.data(), bidon.data(), &nbr, &encore);
        sortieG.insert(sortieG.end(), gauche->Echantillons, gauche->Echantillons + 44);
        sortieD.insert(sortieD.end(), droite->Echantillons, droite->Echantillons + 44);
        // The lamp: off while the cushion's silence passes, then on once per read.
        EXPECT_EQ(m->GetEtatExterneLeft(), b >= 2 ? 1 : 0) << b;
        EXPECT_EQ(m->GetEtatExterneLeft(), 0);
    }
    for (size_t i = 0; i < sortieG.size(); ++i) {
        const float attendu = i < 88 ? 0.0f : static_cast<float>(i - 88 + 1);
        ASSERT_EQ(sortieG[i], attendu) << i;
        ASSERT_EQ(sortieD[i], -attendu) << i;
    }
    EXPECT_EQ(m->GetEtatExterneRight(), 1);
    EXPECT_EQ(m->GetEtatExterneRight(), 0);
    // The history in front of the block is the previous block's end.
    EXPECT_EQ(gauche->Echantillons[-1], sortieG[sortieG.size() - 45]);
}

TEST(ModZalkFiles, TheInputQueueHolds8192SamplesAndTakesLongerBlocksWithoutOverflow) {
    auto m = Moteur();
    m->RechercheAdresseSortie(kSortieExterneLeft, 0);
    // 88 waiting (the cushion): a block of 8192 stores 8104 of its samples.
    std::vector<float> x(20000);
    std::iota(x.begin(), x.end(), 1.0f);
    m->EntreeEchantillons(x.data(), nullptr, 8192);
    EXPECT_EQ(A::Remplissage(*m), 8192);
    // Longer than the queue: nothing is written past it.
    m->EntreeEchantillons(x.data(), x.data(), 20000);
    EXPECT_EQ(A::Remplissage(*m), 8192);
    EXPECT_EQ(A::Lecture(*m), 0);
    // Reading on without input: the reader passes 8192 and the queue falls silent and inactive.
    std::vector<float> bidon(44);
    for (int b = 0; b < 200; ++b) {
        int64_t nbr = 44, encore = 0;
        m->SortieEchantillons(bidon.data(), bidon.data(), &nbr, &encore);
    }
    EXPECT_EQ(A::Remplissage(*m), 0);
    EXPECT_EQ(m->RechercheAdresseSortie(kSortieExterneLeft, 0)->Echantillons[0], 0.0f);
}

TEST(ModZalkFiles, EditorQueriesAnswerTheirModulesAndStayInRange) {
    auto m = Moteur();
    EXPECT_EQ(m->GetEtatSuiveur(4), 0);
    EXPECT_EQ(m->GetEtatSuiveur(-1), 0);
    EXPECT_EQ(m->GetEtatSuiveur(2), 0);
    EXPECT_EQ(m->GetPasSequenceur(), A::Sequenceur(*m).GetPasCourant());
    float f = -1.0f, g = -1.0f, l = -1.0f;
    m->GetFormantFilter(7, &f, &g, &l); // held within 0..3
    EXPECT_EQ(f, 100.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(l, 1.0f);
    // LFO 2's pulse: read and cleared, whatever non-zero number asks.
    m->RechercheAdresseSortie(99, 0); // LFO 2 runs
    Commande(*m, 84, [](ParamModZalk& p) {
        p.Rate = 50.0f;
        p.WidthLfo = 0.5f;
    });
    Rend(*m, 30); // a cycle is 20 blocks
    EXPECT_EQ(m->GetEtatLfo(5), 1);
    EXPECT_EQ(m->GetEtatLfo(1), 0);
    EXPECT_EQ(m->GetEtatLfo(0), 0); // LFO 1 does not run
}

} // namespace
