// Patch routing of CModZalk: connection tables, references and bindings.
#include "BancModZalk.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using namespace moteur;
using A = AccesTestModZalk;

// Outputs shared by every voice (one record).
bool Partagee(int64_t o) {
    return o == 83 || (o >= 117 && o <= 120) || o == 136 || o == 137 || o == 157 || o == 158;
}

// Local number of one of the engine's own outputs, -1 for a module output.
int64_t LocalMoteur(int64_t o) {
    if (o >= 73 && o <= 76) {
        return CModZalk::kLocalSuivitClavier1 + o - 73;
    }
    if (o == 77) {
        return CModZalk::kLocalTriggClavier;
    }
    if (o == 78) {
        return CModZalk::kLocalTriggOffClavier;
    }
    if (o >= 79 && o <= 82) {
        return CModZalk::kLocalTriggSuivit1 + o - 79;
    }
    if (o >= 83 && o <= 85) {
        return CModZalk::kLocalMolette + o - 83;
    }
    if (o >= 117 && o <= 120) {
        return CModZalk::kLocalPad2d1X + o - 117;
    }
    if (o == 121 || o == 122) {
        return CModZalk::kLocalTriggExtern1 + o - 121;
    }
    if (o == 134) {
        return CModZalk::kLocalFin1Trigg;
    }
    if (o == 135) {
        return CModZalk::kLocalFin2Trigg;
    }
    if (o == 136 || o == 137) {
        return CModZalk::kLocalExterneLeft + o - 136;
    }
    if (o == 157 || o == 158) {
        return CModZalk::kLocalZfgLeft + o - 157;
    }
    return -1;
}

TEST(ModZalkRoutage, EveryOutputBindsItsRecordsToAnInputAndHolds32References) {
    // One engine for all: every output leaves its owner as it found it.
    auto m = Moteur();
    const CSuperMixe& mixe = A::SuperMixe(*m);
    for (int64_t o = 0; o < CModZalk::kNbrIdSorties; ++o) {
        SCOPED_TRACE(testing::Message() << "output " << o);
        ASSERT_EQ(A::ProprietaireActif(*m, o), LocalMoteur(o) >= 0 || (o >= 57 && o <= 72) ? 1 : 0);
        EXPECT_EQ(m->ValideConnection(o, kEntreeMixe1), 0);
        EXPECT_EQ(m->RetourneConnectionEntree(kEntreeMixe1), o);
        EXPECT_EQ(m->RetourneConnectionSortie(o), kEntreeMixe1);

        // Bound by pointer for every voice: its own record, or one record for a shared output.
        std::vector<const BufferAudio*> lies;
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            lies.push_back(mixe.GetAdrInput(0, v));
            ASSERT_NE(lies.back(), nullptr) << v;
        }
        EXPECT_EQ(std::set<const BufferAudio*>(lies.begin(), lies.end()).size(), Partagee(o) ? 1u : 32u);

        // 32 references: still on after 31 are returned, off after the 32nd.
        const auto references = [&] {
            if (LocalMoteur(o) >= 0) {
                return m->GetNbrReferences(LocalMoteur(o));
            }
            if (o >= 57 && o <= 72) {
                return mixe.GetNbrReferences(o - 57);
            }
            return int64_t{-1};
        };
        if (references() >= 0) {
            EXPECT_EQ(references(), 32);
        }
        for (int64_t v = 0; v < 31; ++v) {
            m->LibereAdresseSortie(o, v);
        }
        EXPECT_EQ(A::ProprietaireActif(*m, o), 1);
        m->LibereAdresseSortie(o, 31);
        if (references() >= 0) {
            EXPECT_EQ(references(), 0);
        } else {
            EXPECT_EQ(A::ProprietaireActif(*m, o), 0);
        }
        // Take them back: the same records.
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            EXPECT_EQ(m->RechercheAdresseSortie(o, v), lies[static_cast<size_t>(v)]);
        }

        // Disconnected: unbound, and every reference returned.
        m->LibereConnectionEntree(kEntreeMixe1);
        EXPECT_EQ(m->RetourneConnectionEntree(kEntreeMixe1), -1);
        EXPECT_EQ(m->RetourneConnectionSortie(o), -1);
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            ASSERT_EQ(mixe.GetAdrInput(0, v), nullptr) << v;
        }
        if (references() >= 0) {
            EXPECT_EQ(references(), 0);
        } else {
            EXPECT_EQ(A::ProprietaireActif(*m, o), 0);
        }
    }
}

TEST(ModZalkRoutage, TheConnectionTablesFollowTheirRules) {
    auto m = Moteur();
    // Output 5 into inputs 10 and 20: the output remembers the last; a disconnection forgets it.
    m->ValideConnection(5, 10);
    m->ValideConnection(5, 20);
    EXPECT_EQ(m->RetourneConnectionSortie(5), 20);
    m->LibereConnectionEntree(10);
    EXPECT_EQ(m->RetourneConnectionSortie(5), -1);
    EXPECT_EQ(m->RetourneConnectionEntree(20), 5);
    // A taken input stays with its output.
    m->ValideConnection(2, 0);
    EXPECT_EQ(m->ValideConnection(3, 0), 0);
    EXPECT_EQ(m->RetourneConnectionEntree(0), 2);
    // Ids with no input record the connection and hold the references, binding nothing.
    m->ValideConnection(kSortieMixe1, 75);
    EXPECT_EQ(m->RetourneConnectionEntree(75), kSortieMixe1);
    EXPECT_EQ(A::SuperMixe(*m).GetNbrReferences(0), 32);
    m->LibereConnectionEntree(75);
    EXPECT_EQ(A::SuperMixe(*m).GetNbrReferences(0), 0);
    // Ids outside their ranges are no connection and touch no table.
    for (const auto& [o, i] :
         {std::pair<int64_t, int64_t>{159, 1}, {-1, 1}, {0, 205}, {0, -1}, {1000, 2000}}) {
        EXPECT_EQ(m->ValideConnection(o, i), 0);
    }
    EXPECT_EQ(m->RetourneConnectionEntree(1), -1);
    for (int64_t id : {-1, 205, 5000}) {
        EXPECT_EQ(m->RetourneConnectionEntree(id), -1);
        m->LibereConnectionEntree(id);
    }
    for (int64_t id : {-1, 159}) {
        EXPECT_EQ(m->RetourneConnectionSortie(id), -1);
        EXPECT_EQ(m->RechercheAdresseSortie(id, 0), nullptr);
        m->LibereAdresseSortie(id, 0);
    }
    BufferAudio b;
    m->InitAdresseEntree(205, &b, 0);
    m->InitAdresseEntree(-1, &b, 0);
    // Voices outside 0..31 reach no module.
    for (int64_t v : {-1, 32}) {
        EXPECT_EQ(m->RechercheAdresseSortie(45, v), nullptr);
        m->LibereAdresseSortie(45, v);
        m->InitAdresseEntree(84, &b, v);
        m->LibereAdresseEntree(84, v);
    }
}

TEST(ModZalkRoutage, AnAmplifierInputRunsItsEnvelopeWhileConnected) {
    auto m = Moteur();
    const CAdsr& env1 = A::Adsr(*m, 0);
    const CAdsr& env2 = A::Adsr(*m, 1);
    m->ValideConnection(7, kEntreeVca1);
    EXPECT_EQ(env1.OnOff(), 1);
    m->LibereConnectionEntree(kEntreeVca1);
    EXPECT_EQ(env1.OnOff(), 0);
    m->LibereConnectionEntree(kEntreeVca1); // again: nothing moves
    EXPECT_EQ(env1.OnOff(), 0);

    // Envelope 2 held by its own output's cable and by amplifier 2's input: it runs until both go.
    for (int i = 0; i < 3; ++i) {
        m->LibereConnectionEntree(kEntreeVca2);
    }
    m->ValideConnection(kSortieEnvVca2, 40);
    m->ValideConnection(0, kEntreeVca2);
    m->LibereConnectionEntree(40);
    EXPECT_EQ(env2.OnOff(), 1);
    m->LibereConnectionEntree(kEntreeVca2);
    EXPECT_EQ(env2.OnOff(), 0);
}

} // namespace
