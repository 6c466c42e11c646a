// The reload from another session replaces the banks on the editor's thread while a MIDI program change
// reads the tree on the audio thread; two plug-in instances may check the library at the same time.

#include "TreeCacheTestSupport.h"

#include <atomic>
#include <string>
#include <thread>

using presets_test::SessionTest;

namespace {

TEST_F(SessionTest, ProgramChangeReadsStayValidWhileAnotherSessionsChangesAreReloaded) {
    PresetTree& t = build({{"A", {{"Bass", {"a1", "a2"}}, {"Lead", {"l1"}}}}, {"B", {{"Bass", {"b1"}}}}});
    sessions(2);
    presets_test::ProgramChangeReader audio(t, 777);
    for (int round = 0; round < 10; ++round) {
        // Another session appends a bank and marks this one.
        const std::string bank = "save/P" + std::to_string(t.GetNbBank());
        put(bank + "/NomPreset", "N" + std::to_string(round));
        put(bank + "/B0/NomBanque", "Bass");
        put(bank + "/B0/I0/NomInstrument", "n" + std::to_string(round));
        put(bank + "/B0/I0/Parametres", "");
        put("modified1", "");
        ASSERT_EQ(t.UpdateSessionTree(), 0);
        ASSERT_EQ(realBanks(t), describeDisk()) << round;
        ASSERT_FALSE(exists("modified1"));
    }
    audio.finish();
    EXPECT_EQ(audio.faults.load(), 0);
    EXPECT_GT(audio.reads.load(), 0);
    EXPECT_EQ(t.GetNbrInstrument(t.GetNbBank(), 0), 13) << "All's Bass lists every bank's presets";
}

TEST_F(SessionTest, ChecksOfTwoInstancesAtOnceRunOneAfterTheOther) {
    for (int k = 0; k < 40; ++k) {
        put("save/stray" + std::to_string(k), std::to_string(k));
    }
    put("save/P0/NomPreset", "A");
    put("save/P3/NomPreset", "D");
    put("save/P7/NomPreset", "H");
    PresetTree& t = build({});
    std::atomic<bool> go{false};
    const auto check = [&] {
        while (!go.load()) {
        }
        t.CheckRootDir();
    };
    std::thread first(check), second(check);
    go = true;
    first.join();
    second.join();

    EXPECT_EQ(describeDisk(), "A[Default_SubBank(Default_Preset)] D[Default_SubBank(Default_Preset)] "
                              "H[Default_SubBank(Default_Preset)]");
    EXPECT_EQ(realBanks(t), describeDisk());
    int recovered = 0;
    for (const auto& e :
         std::filesystem::recursive_directory_iterator(dataDir / PresetTree::kRecoveredFolder)) {
        recovered += e.is_regular_file();
    }
    EXPECT_EQ(recovered, 40);
    EXPECT_EQ(entries("save"), (std::set<std::string>{"controlMidi", "P0", "P1", "P2"}));
}

} // namespace
