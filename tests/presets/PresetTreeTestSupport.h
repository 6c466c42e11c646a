#pragma once

#include "PresetsTestSupport.h"

#include "presets/PresetTree.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace presets_test {

struct SubBankSpec {
    std::string name;
    std::vector<std::string> presets;
};

struct BankSpec {
    std::string name;
    std::vector<SubBankSpec> subBanks;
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
        for (int i = 0; i < count; ++i)
            if (names[level] == nameAt(i)) {
                index[level] = i;
                return;
            }
    }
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
    void writeLibrary(const std::vector<BankSpec>& banks) {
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

    PresetTree& build(const std::vector<BankSpec>& banks) {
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
                for (int p = 0; p < t.GetNbrInstrument(b, s); ++p)
                    text += std::string(p > 0 ? " " : "") + t.lectureNomInstrument(b, s, p);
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
                for (int p = 0; exists(sub + "/I" + std::to_string(p) + "/NomInstrument"); ++p)
                    text += std::string(p > 0 ? " " : "") +
                            nameIn(sub + "/I" + std::to_string(p) + "/NomInstrument");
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
