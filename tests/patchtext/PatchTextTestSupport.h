#pragma once

// Shared by the preset text tests: the init patch as a record, an engine connection table, and
// texts read and written through the library's file access in a temporary data directory.

#include "parameters/DuzirazDefaut.h"
#include "parameters/OutputNames.h"
#include "parameters/ParameterModel.h"
#include "parameters/PatchKeywords.h"
#include "patchtext/PatchTextPreset.h"
#include "patchtext/PatchTextReader.h"
#include "patchtext/PatchTextWriter.h"
#include "presets/CJuceFileIO.h"
#include "presets/PresetsTestSupport.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace patchtext_test {

using namespace ParameterModel;

// The init patch, written into a record whose other cells are zero.
inline PatchRecord RecordInit() {
    PatchRecord record;
    std::memset(&record, 0, sizeof record);
    DuzirazDefaut(record, [&](int index, float value) { SetParameter(record, index, value); });
    return record;
}

// The bits of a float, for comparisons to the bit.
inline std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// The engine's connections: the output plugged into each input, -1 for none.
class Connexions : public EtatEntrees {
public:
    Connexions() { sorties.fill(-1); }
    long GetEtatEntree(long entree) override {
        return entree >= 0 && entree < kNbrEntrees ? sorties[static_cast<std::size_t>(entree)] : -1;
    }
    // Plugs output into the input of cable parameter index.
    void Branche(int index, long sortie) {
        sorties[static_cast<std::size_t>(GetIndexEntree(index))] = sortie;
    }

    std::array<long, kNbrEntrees> sorties;
};

// Collects the attributes a text hands over.
class Attributs : public AttributsLus {
public:
    void ConsiderAttribut(const char* texte) override { lus.emplace_back(texte); }
    std::vector<std::string> lus;
};

// The plug-in instance as the load and save see it: its record, and its engine connected as the
// record's cable values say.
class Instance : public InstancePreset {
public:
    long GetEtatEntree(long entree) override {
        for (int index = 0; index < kNbrParametresStockes; ++index) {
            if (GetIndexEntree(index) == entree && GetParameter(record, index) >= 0.0f) {
                return static_cast<long>(GetParameter(record, index));
            }
        }
        return -1;
    }
    void PanicReStart() override { journal += "panic "; }
    void DuzirazDefaut() override {
        journal += "defaut ";
        record = RecordInit();
    }
    void ChangementNomProgramme() override {
        journal += "nom ";
        const std::string chemin =
            std::string(position.nomFichier) + "/" + position.nomBanque + "/" + position.nomInstrument;
        std::memset(record.programPath, 0, sizeof record.programPath);
        chemin.copy(record.programPath, sizeof record.programPath - 1);
    }
    void setParameterAutomated(int index, float value) override { appliques.emplace_back(index, value); }
    void updateDisplay() override { journal += "display "; }

    PatchRecord record = RecordInit();
    PositionPreset position;
    std::string journal;
    std::vector<std::pair<int, float>> appliques;
};

// A data directory for texts: write one and read it into a record, or write a record as text.
class PatchTextTest : public presets_test::DataDirectoryTest {
protected:
    // Reads bytes as a preset text into record; the attributes go to attributs when given.
    void Lire(const std::string& bytes, PatchRecord& record, AttributsLus* attributs = nullptr) {
        put("texte", bytes);
        CJuceFileIO fichier(&settings);
        ASSERT_EQ(fichier.Open("texte", "rt"), 0);
        LireTextePatch(fichier, record, attributs);
        fichier.Close();
    }

    // The init patch with bytes read into it.
    PatchRecord LireInit(const std::string& bytes) {
        PatchRecord record = RecordInit();
        Lire(bytes, record);
        return record;
    }

    // The text of record as the writer makes it, with the names "Usine", "Basses", "Init".
    std::string Ecrire(const PatchRecord& record, EtatEntrees& entrees, const CPreset* preset = nullptr) {
        std::filesystem::create_directories(dataDir);
        CJuceFileIO fichier(&settings);
        EXPECT_EQ(fichier.Open("ecrit", "wb"), 0);
        EXPECT_EQ(EcrireTextePatch(fichier, record, entrees, "Usine", "Basses", "Init", preset), 0);
        EXPECT_EQ(fichier.Close(), 0);
        return get("ecrit");
    }
};

} // namespace patchtext_test
