#pragma once

#include "PresetsTestSupport.h"

#include "presets/PresetTree.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace presets_test {

struct SubBankLayout {
    std::string name;
    std::vector<std::string> presets;
};

struct BankLayout {
    std::string name;
    std::vector<SubBankLayout> subBanks;
    bool factory = false;
};

// Finds its position again by name after every change, level by level, as a plug-in instance does: the
// first bank of the bank name (the "All" bank included), in it the first sub-bank of the sub-bank name,
// in that the first preset of the preset name. A name not found leaves its index as it was.
class Repositioning : public PresetTreeListener {
public:
    Repositioning(const PresetTree& tree, std::string bankName, std::string subBankName,
                  std::string presetName)
        : tree(tree), names{std::move(bankName), std::move(subBankName), std::move(presetName)} {}
    void BankListChanged() override { find(); }
    void SubBankListChanged() override { find(); }
    void PresetListChanged() override { find(); }

    void find() {
        ++told;
        findIn(0, tree.GetNbrFichiers(), [&](int b) { return tree.lectureNomFichier(b); });
        findIn(1, tree.GetNbrBanque(index[0]), [&](int s) { return tree.lectureNomBanque(index[0], s); });
        findIn(2, tree.GetNbrInstrument(index[0], index[1]),
               [&](int p) { return tree.lectureNomInstrument(index[0], index[1], p); });
    }

    const PresetTree& tree;
    std::string names[3];
    int index[3] = {0, 0, 0};
    int told = 0;

private:
    template <typename NameAt> void findIn(int level, int count, NameAt nameAt) {
        for (int i = 0; i < count; ++i) {
            if (names[level] == nameAt(i)) {
                index[level] = i;
                return;
            }
        }
    }
};

// Reads the tree as a MIDI program change does, on a thread of its own, from construction until
// finish (or destruction): under a ReadLock, the counts, a random entry (after a pause that stands for the
// audio thread's other work), its name, the same entry found through its home fields, and its parameter text.
// A read that finds anything amiss counts as a fault.
class ProgramChangeReader {
public:
    ProgramChangeReader(const PresetTree& tree, unsigned seed)
        : thread([this, &tree, seed] { run(tree, seed); }) {}
    ~ProgramChangeReader() { finish(); }

    // Waits until at least one read was made (the thread may start late on a loaded machine: for
    // at most a minute), then stops the reads and waits for the last one.
    void finish() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (reads.load() == 0 && !stop.load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stop = true;
        if (thread.joinable()) {
            thread.join();
        }
    }

    std::atomic<int> reads{0};
    std::atomic<int> faults{0};

private:
    static const CPreset* entry(const PresetTree& t, int b, int s, int p) {
        const CBank* bank = t.GetBankAt(b);
        const CSubBank* sub = bank != nullptr ? bank->GetSubBankAt(s) : nullptr;
        return sub != nullptr ? sub->GetPresetAt(p) : nullptr;
    }

    void run(const PresetTree& t, unsigned seed) {
        const auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
        };
        while (!stop.load()) {
            {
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
                                                         preset->homePreset) == nullptr) {
                        ++faults;
                    }
                    ++reads;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    std::atomic<bool> stop{false};
    std::thread thread;
};

// A data directory holding a library written folder by folder, and the tree built from it.
class PresetTreeTest : public DataDirectoryTest {
protected:
    void TearDown() override {
        tree.reset();
        DataDirectoryTest::TearDown();
    }

    // Writes the banks as save/P0, save/P1, ... with their name files; each preset's "Parametres" holds
    // its own folder path ("P1/B0/I2"), so a test can tell which file opened.
    void writeLibrary(const std::vector<BankLayout>& banks) {
        for (size_t b = 0; b < banks.size(); ++b) {
            const std::string bank = "save/P" + std::to_string(b);
            put(bank + "/NomPreset", banks[b].name + (banks[b].factory ? " FACTORY" : ""));
            for (size_t s = 0; s < banks[b].subBanks.size(); ++s) {
                const std::string sub = bank + "/B" + std::to_string(s);
                put(sub + "/NomBanque", banks[b].subBanks[s].name);
                for (size_t p = 0; p < banks[b].subBanks[s].presets.size(); ++p) {
                    const std::string preset = sub + "/I" + std::to_string(p);
                    put(preset + "/NomInstrument", banks[b].subBanks[s].presets[p]);
                    put(preset + "/Parametres", preset.substr(5));
                }
            }
        }
    }

    PresetTree& build(const std::vector<BankLayout>& banks) {
        writeLibrary(banks);
        tree = std::make_unique<PresetTree>(&settings);
        return *tree;
    }

    // The tree through its counts and names: "A[Bass(a1 a2) Lead(l1)] All[...]", "All" included.
    static std::string describe(const PresetTree& t) {
        std::string text;
        for (int b = 0; b < t.GetNbrFichiers(); ++b) {
            text += std::string(b > 0 ? " " : "") + t.lectureNomFichier(b) + "[";
            for (int s = 0; s < t.GetNbrBanque(b); ++s) {
                text += std::string(s > 0 ? " " : "") + t.lectureNomBanque(b, s) + "(";
                for (int p = 0; p < t.GetNbrInstrument(b, s); ++p) {
                    text += std::string(p > 0 ? " " : "") + t.lectureNomInstrument(b, s, p);
                }
                text += ")";
            }
            text += "]";
        }
        return text;
    }

    // The first token of a name file (what the tree reads back).
    std::string nameIn(const std::string& relative) const {
        const std::string bytes = get(relative);
        return bytes.substr(0, bytes.find_first_of(std::string(" \0", 2)));
    }

    // The library folders as describe() shows the tree, without "All": the description the tree must
    // agree with after every change.
    std::string describeDisk() const {
        std::string text;
        for (int b = 0; exists("save/P" + std::to_string(b) + "/NomPreset"); ++b) {
            const std::string bank = "save/P" + std::to_string(b);
            text += std::string(b > 0 ? " " : "") + nameIn(bank + "/NomPreset") + "[";
            for (int s = 0; exists(bank + "/B" + std::to_string(s) + "/NomBanque"); ++s) {
                const std::string sub = bank + "/B" + std::to_string(s);
                text += std::string(s > 0 ? " " : "") + nameIn(sub + "/NomBanque") + "(";
                for (int p = 0; exists(sub + "/I" + std::to_string(p) + "/NomInstrument"); ++p) {
                    text += std::string(p > 0 ? " " : "") +
                            nameIn(sub + "/I" + std::to_string(p) + "/NomInstrument");
                }
                text += ")";
            }
            text += "]";
        }
        return text;
    }

    // describe() without its "All" bank.
    static std::string realBanks(const PresetTree& t) {
        const std::string text = describe(t);
        const size_t all = text.rfind("All[");
        return all == 0 ? std::string() : text.substr(0, all - 1);
    }

    std::unique_ptr<PresetTree> tree;
};

} // namespace presets_test
