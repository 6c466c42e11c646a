// A MIDI program change reads the tree on the audio thread while the main thread changes it.

#include "PresetTreeTestSupport.h"

#include <string>

using presets_test::PresetTreeTest;

namespace {

// The main thread's side: creates, renames and deletes at every level around bank A.
void changeRepeatedly(PresetTree& t, const presets_test::Repositioning& follower) {
    for (int round = 0; round < 12; ++round) {
        char bank[PresetTree::kNameBufferSize] = "N", sub[PresetTree::kNameBufferSize] = "S",
             preset[PresetTree::kNameBufferSize] = "P";
        ASSERT_EQ(t.CreerRepertoireFichier(bank, sub, preset), 0);
        const int b = t.SearchBankName(bank);
        char name[PresetTree::kNameBufferSize] = "Q";
        const int a = follower.index[0]; // bank A, found again by name after every change
        ASSERT_EQ(t.CreerRepertoireInstrument(name, a, 0), 0);
        ASSERT_EQ(t.EcritureNomInstrument(("R" + std::to_string(round)).c_str(), a, 0, 0), 0);
        ASSERT_EQ(t.EcritureNomFichier(("M" + std::to_string(round)).c_str(), b), 0);
        char more[PresetTree::kNameBufferSize] = "Bass";
        ASSERT_EQ(t.CreerRepertoireBanque(more, preset, a), 0);
        ASSERT_EQ(t.DeletePreset(a, 0, 0), 0);
        ASSERT_EQ(t.DeleteSubBank(a, t.GetBankAt(a)->SearchSubBankName(more)), 0);
        if (round % 2 == 1) {
            ASSERT_EQ(t.DeleteBank(t.GetNbBank() - 1), 0);
        }
    }
}

TEST_F(PresetTreeTest, ProgramChangeReadsStayConsistentWhileTheTreeChanges) {
    PresetTree& t = build({{"A", {{"Bass", {"a1", "a2"}}, {"Lead", {"l1"}}}}, {"B", {{"Bass", {"b1"}}}}});
    presets_test::Repositioning follower(t, "A", "Bass", "a1");
    t.AddPresetTreeListener(&follower);
    presets_test::ProgramChangeReader audio(t, 12345);
    changeRepeatedly(t, follower);
    audio.finish();
    EXPECT_EQ(audio.faults.load(), 0);
    EXPECT_GT(audio.reads.load(), 0);
    EXPECT_GT(follower.told, 0);
    EXPECT_EQ(describeDisk(), realBanks(t));
}

} // namespace
