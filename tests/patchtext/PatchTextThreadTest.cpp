// A MIDI program change loads presets on the audio thread, attributes included, while the main
// thread saves into new presets and deletes them again, writing the same presets' attributes.

#include "PatchTextTestSupport.h"

#include "presets/PresetTreeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace patchtext_test;

namespace {

// Adds nothing to the preset tree fixture; it only names this test group.
class PatchTextThreadTest : public presets_test::PresetTreeTest {};

TEST_F(PatchTextThreadTest, LoadsOnTheAudioThreadMeetSavesOnTheMainThread) {
    build({{"A", {{"Bass", {"a1", "a2"}}}}, {"B", {{"Bass", {"b1"}}}}});
    // Three preset texts with two attributes each, so every load on the audio thread also hands
    // over attributes.
    for (const char* texte :
         {"save/P0/B0/I0/Parametres", "save/P0/B0/I1/Parametres", "save/P1/B0/I0/Parametres"}) {
        put(texte, "@ATTR auteur=Zalk\n@ATTR genre=basse\nTEMPS_SLOP_VCA1 0.25\n");
    }

    Instance audio;
    std::atomic<bool> fini{false};
    std::atomic<int> chargements{0}, fautes{0};
    // Loads preset after preset until fini is set, with k growing past the listed presets.
    std::thread programme([&] {
        for (int k = 0; !fini.load(); ++k) {
            audio.position.indiceFichier = 2; // "All", whose "Bass" lists every preset
            audio.position.indiceBanque = 0;
            audio.position.indiceInstrument = k;
            audio.appliques.clear();
            // A result of 0 or 1 is tolerated, since k runs past the presets that exist; any other
            // result counts as a fault.
            const int resultat = ReadDuvozudParameter(*tree, audio.position, audio.record, audio);
            fautes += resultat != 0 && resultat != 1;
            ++chargements;
        }
    });

    Instance editeur;
    // Starts the editor on the first preset so the saves below write its attributes.
    ASSERT_EQ(ReadDuvozudParameter(*tree, editeur.position, editeur.record, editeur), 0); // A/Bass/a1
    for (int tour = 0; tour < 10; ++tour) {
        // Creates a new instrument, writes it twice, deletes it, then puts the position back on a1
        // for the next round.
        editeur.position.creerInstrument = 1;
        ASSERT_EQ(WriteDuvozudParameter(*tree, editeur.position, editeur.record, editeur), 0);
        ASSERT_EQ(WriteDuvozudParameter(*tree, editeur.position, editeur.record, editeur), 0);
        ASSERT_EQ(tree->DeletePreset(0, 0, static_cast<int>(editeur.position.indiceInstrument)), 0);
        std::snprintf(editeur.position.nouveauNomInstrument, kTailleNomPosition, "a1");
        MajIndiceInstrument(editeur.position, *tree, "a1");
    }
    // Waits for at least five loads, so the audio thread surely overlapped the saves before it is
    // stopped.
    while (chargements.load() < 5) {
        std::this_thread::yield();
    }
    fini = true;
    programme.join();

    EXPECT_EQ(fautes.load(), 0);
    // After all creations and deletions, the disk and the tree must agree and hold only the
    // original presets.
    EXPECT_EQ(describeDisk(), realBanks(*tree));
    EXPECT_EQ(realBanks(*tree), "A[Bass(a1 a2)] B[Bass(b1)]");
}

} // namespace
