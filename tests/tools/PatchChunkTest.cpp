// fluxgrid-patch-chunk run as a program: without arguments it prints its usage; an argument it cannot
// take is refused, named, and nothing is written; cables take output names; the chunk written holds
// the values given.
#include "RunTool.h"
#include "parameters/ParameterModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each process gets its own folder; its config subfolder stands in for the user's configuration.
class PatchChunkTest : public ::testing::Test {
protected:
    void SetUp() override {
        dossier = fs::temp_directory_path() / ("fluxgrid-patch-chunk-" + std::to_string(::getpid()));
        fs::create_directories(dossier / "config");
    }
    void TearDown() override { fs::remove_all(dossier); }

    // Prepends the executable and points XDG_CONFIG_HOME into the test folder, so the tool reads
    // no configuration outside it.
    fluxtest::ToolRun Lance(const std::vector<std::string>& arguments) {
        std::vector<std::string> commande = {FLUXGRID_PATCH_CHUNK_EXECUTABLE};
        commande.insert(commande.end(), arguments.begin(), arguments.end());
        return fluxtest::runTool(commande, {"XDG_CONFIG_HOME=" + (dossier / "config").string()});
    }

    fs::path dossier;
};

TEST_F(PatchChunkTest, WithoutArgumentsPrintsItsUsage) {
    const fluxtest::ToolRun r = Lance({});
    // With nothing to do, the tool exits with 2 and writes its usage to standard error.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: fluxgrid-patch-chunk"), std::string::npos) << r.err;
}

TEST_F(PatchChunkTest, RefusesWhatItCannotTake) {
    const fs::path sortie = dossier / "patch.bin";
    for (const char* argument :
         {"6=loud", "6=0.5abc", "6=", "6=nan", "6=inf", "6=1e40", "6=1.5", "6=-0.1", "660=OUT_PAS_UNE",
          "660=159", "660=-3", "660=2.5", "412=6", "418=15", "1029=0.5", "-1=0.5", "x=1", "6 =0.5"}) {
        SCOPED_TRACE(argument);
        // The valid "40=0.5" comes first, so refusing the later argument must also keep the
        // earlier one from being written out.
        const fluxtest::ToolRun r = Lance({"-o", sortie.string(), "40=0.5", argument});
        EXPECT_EQ(r.status, 2);
        // The refused argument must appear verbatim in the error message.
        EXPECT_NE(r.err.find(argument), std::string::npos) << r.err;
        // The same path serves every case; it stays valid because no case may create the file.
        EXPECT_FALSE(fs::exists(sortie));
    }
}

TEST_F(PatchChunkTest, CablesTakeOutputNames) {
    const fs::path sortie = dossier / "patch.bin";
    const fluxtest::ToolRun r = Lance({"-o", sortie.string(), "660=OUT_OSC1_SAW", "699=OUT_TRIGG_ON_CLAVIER",
                                       "577=3", "577=None", "661=-2", "412=5", "6=0.75"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream f(sortie, std::ios::binary);
    const std::vector<char> octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The file is exactly one PatchRecord, with nothing around it.
    ASSERT_EQ(octets.size(), sizeof(PatchRecord));
    const auto cellule = [&](int index) {
        float v = 0.0f;
        // Cells are 4-byte floats in memory order, placed by SlotOfIndex rather than by the
        // parameter index itself.
        std::memcpy(&v, octets.data() + 4 * ParameterModel::SlotOfIndex(index), sizeof v);
        return v;
    };
    EXPECT_EQ(cellule(660), 0.0f);
    EXPECT_EQ(cellule(699), 77.0f);
    // "None" is stored as -1.
    EXPECT_EQ(cellule(577), -1.0f);
    // -2 is taken for 661, although -3 is refused for 660.
    EXPECT_EQ(cellule(661), -2.0f);
    EXPECT_EQ(cellule(412), 5.0f);
    EXPECT_EQ(cellule(6), 0.75f);
}

TEST_F(PatchChunkTest, StartsFromTheInitPatchWhateverTheLibraryHolds) {
    // Runs the tool with the same single setting and returns the bytes it wrote.
    const auto chunk = [&](const fs::path& fichier) {
        const fluxtest::ToolRun r = Lance({"-o", fichier.string(), "6=0.75"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::ifstream f(fichier, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    const std::vector<char> vide = chunk(dossier / "vide.bin");
    // The factory bank imported into the data directory: its first preset is what a new instance plays.
    const fs::path autoload = dossier / "config" / "ZalkFluxgrid2" / "autoload";
    fs::create_directories(autoload);
    // Copied under its own file name into the autoload folder.
    fs::copy_file(FLUXGRID_FACTORY_BANK, autoload / fs::path(FLUXGRID_FACTORY_BANK).filename());
    const std::vector<char> avecBanque = chunk(dossier / "banque.bin");
    ASSERT_EQ(vide.size(), sizeof(PatchRecord));
    ASSERT_EQ(avecBanque.size(), sizeof(PatchRecord));
    const int cellules = ParameterModel::kNbrParametresStockes;
    for (int i = 0; i < cellules; ++i) {
        const int slot = ParameterModel::SlotOfIndex(i);
        // Each stored parameter is compared at its slot, so a value taken from the bank shows up
        // as the index that differs.
        EXPECT_EQ(std::memcmp(vide.data() + 4 * slot, avecBanque.data() + 4 * slot, 4), 0)
            << "parameter " << i;
    }
}

} // namespace
