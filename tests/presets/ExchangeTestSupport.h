#pragma once

#include "PresetsTestSupport.h"

#include "presets/PresetDialogs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace presets_test {

// Dialogs that record every notice ("title | message") and cancel every question.
class RecordedNotices : public PresetDialogs {
public:
    bool browseForFileToOpen(const juce::String&, const juce::File&, const juce::String&,
                             juce::File&) override {
        return false;
    }
    bool browseForFileToSave(const juce::String&, const juce::File&, const juce::String&,
                             juce::File&) override {
        return false;
    }
    bool showOkCancelBox(const juce::String&, const juce::String&, const juce::String&,
                         const juce::String&) override {
        return false;
    }
    void showMessageBox(const juce::String& title, const juce::String& message) override {
        shown.push_back((title + " | " + message).toStdString());
    }
    std::vector<std::string> shown;
};

// One chunk of an exchange file: id, length (high byte first) and payload.
inline std::string chunk(const std::string& id, const std::string& payload) {
    std::string bytes = id;
    bytes.push_back(static_cast<char>(payload.size() >> 8));
    bytes.push_back(static_cast<char>(payload.size() & 0xFF));
    return bytes + payload;
}

using Chunks = std::vector<std::pair<std::string, std::string>>;

inline std::string streamOf(const Chunks& chunks) {
    std::string bytes;
    for (const auto& [id, payload] : chunks) {
        bytes += chunk(id, payload);
    }
    return bytes;
}

// The chunks of a well-formed stream (ids and payloads), for readable comparisons.
inline Chunks chunksOf(const std::string& bytes) {
    Chunks chunks;
    for (size_t at = 0; at + 6 <= bytes.size();) {
        const size_t length =
            static_cast<unsigned char>(bytes[at + 4]) * 256u + static_cast<unsigned char>(bytes[at + 5]);
        chunks.emplace_back(bytes.substr(at, 4), bytes.substr(at + 6, length));
        at += 6 + length;
    }
    return chunks;
}

// The example bank of the format: Bass / Pads / Soft with the one pair CHORUS_DRY 5.000000e-01.
inline Chunks exampleChunks() {
    return {{"ZALK", "0000"}, {"BANK", "Bass"},       {"NBSB", "01"},
            {"SBNK", "Pads"}, {"NBPR", "01"},         {"PRST", "Soft"},
            {"NBPA", "01"},   {"PARA", "CHORUS_DRY"}, {"PARV", "5.000000e-01"}};
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file of tests/presets/data.
inline std::string goldenFile(const std::string& name) {
    const char* source = std::getenv("FLUXGRID_SOURCE_DIR");
    return readFile(std::filesystem::path(source != nullptr ? source : ".") / "tests/presets/data" / name);
}

// Every entry below folder (hidden ones included) with the content of each file; folders map to "/".
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> entries;
    if (!std::filesystem::is_directory(folder)) {
        return entries;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string relative = std::filesystem::relative(entry.path(), folder).string();
        entries[relative] = entry.is_directory() ? "/" : readFile(entry.path());
    }
    return entries;
}

// Writes a bank folder save/Pb: its name file, and per sub-bank its name file and per preset its name
// file and parameter text.
struct PresetFiles {
    std::string name;
    std::string parametres;
};
struct SubBankFiles {
    std::string name;
    std::vector<PresetFiles> presets;
};

class ExchangeLibraryTest : public DataDirectoryTest {
protected:
    void writeBank(int b, const std::string& nameFile, const std::vector<SubBankFiles>& subBanks) {
        const std::string bank = "save/P" + std::to_string(b);
        put(bank + "/NomPreset", nameFile);
        for (size_t s = 0; s < subBanks.size(); ++s) {
            const std::string sub = bank + "/B" + std::to_string(s);
            put(sub + "/NomBanque", subBanks[s].name);
            for (size_t p = 0; p < subBanks[s].presets.size(); ++p) {
                const std::string preset = sub + "/I" + std::to_string(p);
                put(preset + "/NomInstrument", subBanks[s].presets[p].name);
                put(preset + "/Parametres", subBanks[s].presets[p].parametres);
            }
        }
    }

    // The parameter text as the patch writer makes it: three header lines, then the given lines.
    static std::string parameterText(const std::string& bank, const std::string& subBank,
                                     const std::string& preset, const std::string& lines) {
        return "Nom du fichier      : " + bank + "\nNom de la banque    : " + subBank +
               "\nNom de l'instrument : " + preset + "\n" + lines;
    }

    // The example bank of the format as folder save/Pb.
    void writeExampleBank(int b) {
        writeBank(b, "Bass",
                  {{"Pads", {{"Soft", parameterText("Bass", "Pads", "Soft", "CHORUS_DRY 5.000000e-01\n")}}}});
    }

    // A path outside the data directory for exchange files.
    std::filesystem::path outside(const std::string& name) const { return root / "files" / name; }
};

} // namespace presets_test
