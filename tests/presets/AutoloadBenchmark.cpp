// Speed of a first start beside many exchange files: a library of one bank, no record, and n files in
// the data directory's autoload folder, each holding a bank of a name of its own (in an order unlike
// the files', so that each new bank sorts in among the others). One iteration is the tree's
// construction and the autoload, as a plug-in's first instance runs them. Compare the times of 2000
// and 250 files: a start whose cost grows with the number of files, not its square, takes about 8
// times as long for the larger.
#include "AutoloadTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string chunk(const std::string& id, const std::string& payload) {
    std::string bytes = id;
    bytes.push_back(static_cast<char>(payload.size() >> 8));
    bytes.push_back(static_cast<char>(payload.size() & 0xFF));
    return bytes + payload;
}

std::string exchangeFile(const std::string& bankName) {
    return chunk("ZALK", "0000") + chunk("BANK", bankName) + chunk("NBSB", "01") + chunk("SBNK", "Pads") +
           chunk("NBPR", "01") + chunk("PRST", "Soft") + chunk("NBPA", "01") + chunk("PARA", "CHORUS_DRY") +
           chunk("PARV", "5.000000e-01");
}

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void FirstStartBesideExchangeFiles(benchmark::State& state) {
    const auto files = static_cast<int>(state.range(0));
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("fluxgrid-autoload-bench-" + std::to_string(::getpid()));
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    PluginSpecific settings(PluginSpecific::kProductId, PluginSpecific::kBrandId);
    settings.SetProductTexts();
    const std::filesystem::path data = root / PluginSpecific::kProductId;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(root);
        write(data / "save/P0/NomPreset", "Library");
        write(data / "save/P0/B0/NomBanque", "S");
        write(data / "save/P0/B0/I0/NomInstrument", "p");
        write(data / "save/P0/B0/I0/Parametres", "K 1\n");
        for (int f = 0; f < files; ++f) {
            // Bank names in an order of their own: 7919 is prime, so every number comes once.
            const int bank = static_cast<int>((static_cast<long long>(f) * 7919) % files);
            write(data / "autoload" / ("File" + std::to_string(100000 + f) + ".xqb"),
                  exchangeFile("Bank" + std::to_string(100000 + bank)));
        }
        state.ResumeTiming();
        {
            PresetTree tree(&settings);
            presets_test::TreeSupport support(tree, settings);
            support.answerImportResult = true;
            support.loadNewBanksIfNeeded();
            if (tree.GetNbBank() != files + 1) {
                state.SkipWithError("not every file was imported");
            }
        }
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(FirstStartBesideExchangeFiles)->Arg(250)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
