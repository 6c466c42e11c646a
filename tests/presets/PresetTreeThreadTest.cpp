// A MIDI program change reads the tree on the audio thread while the main thread changes it.

#include "PresetTreeTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using presets_test::PresetTreeTest;

namespace {

const CPreset* entry(const PresetTree& t, int b, int s, int p) {
    const CBank* bank = t.GetBankAt(b);
    const CSubBank* sub = bank != nullptr ? bank->GetSubBankAt(s) : nullptr;
    return sub != nullptr ? sub->GetPresetAt(p) : nullptr;
}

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

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> faults{0};
    std::thread audio([&] {
        unsigned seed = 12345;
        const auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
        };
        while (!stop.load()) {
            {
                // Everything a program change reads: counts, names, the entry and its text. The pause
                // between the counts and the entry stands for the work the audio thread does meanwhile.
                PresetTree::ReadLock lock(t);
                const int banks = t.GetNbrFichiers();
                const int b = next(banks);
                const int subBanks = t.GetNbrBanque(b);
                const int s = subBanks > 0 ? next(subBanks) : 0;
                const int presets = t.GetNbrInstrument(b, s);
                if (presets > 0) {
                    const int p = next(presets);
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                    const CPreset* preset = entry(t, b, s, p);
                    const bool all = b == banks - 1;
                    if (preset == nullptr ||
                        std::strcmp(t.lectureNomInstrument(b, s, p), preset->GetName()) != 0 ||
                        entry(t, all ? preset->homeBank : b, all ? preset->homeSubBank : s,
                              all ? preset->homePreset : p) != preset ||
                        t.OuvrirFichierMultiPatchLecture(preset->homeBank, preset->homeSubBank,
                                                         preset->homePreset) == nullptr)
                        ++faults;
                    ++reads;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    {
        // Stops and joins the reader however the changes end.
        struct Joiner {
            std::atomic<bool>& stop;
            std::thread& thread;
            ~Joiner() {
                stop = true;
                thread.join();
            }
        } joiner{stop, audio};
        changeRepeatedly(t, follower);
    }

    EXPECT_EQ(faults.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_GT(follower.told, 0);
    EXPECT_EQ(describeDisk(), realBanks(t));
}

} // namespace
