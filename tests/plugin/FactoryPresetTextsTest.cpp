// The factory bank's preset texts (presets/factory/*.txt) hold only what the preset reader takes:
// one keyword of the patch keyword table and one value per line, each keyword once, a number in
// 0..1 for a value row and the name of an engine output (or "None") for a cable row. A misspelt
// keyword would be dropped silently by the reader and the preset would not sound as designed.
#include "parameters/OutputNames.h"
#include "parameters/PatchKeywords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(FactoryPresetTexts, HoldKnownKeywordsWithValuesInRange) {
    std::map<std::string, ParameterModel::GenreLigne> keywords;
    for (long index = 0; index <= 798; ++index) {
        const ParameterModel::GenreLigne kind = ParameterModel::Genre(index);
        if (kind == ParameterModel::GenreLigne::Valeur || kind == ParameterModel::GenreLigne::Cable) {
            keywords[ParameterModel::MotCle(index)] = kind;
        }
    }
    std::set<std::string> outputs{"None"};
    for (long id = 0; id <= 158; ++id) {
        if (const char* name = ParameterModel::NomSortie(id); name != nullptr && name[0] != '\0') {
            outputs.insert(name);
        }
    }

    int presets = 0;
    for (const auto& entry : fs::directory_iterator(FLUXGRID_FACTORY_PRESETS_DIR)) {
        if (entry.path().extension() != ".txt") {
            continue;
        }
        ++presets;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path());
        std::set<std::string> seen;
        std::string line;
        int values = 0;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') {
                continue;
            }
            std::istringstream words(line);
            std::string keyword, value, extra;
            words >> keyword >> value;
            EXPECT_FALSE(words >> extra) << "one keyword and one value: " << line;
            const auto row = keywords.find(keyword);
            ASSERT_NE(row, keywords.end()) << "not a keyword the reader takes: " << line;
            EXPECT_TRUE(seen.insert(keyword).second) << "given twice: " << keyword;
            if (row->second == ParameterModel::GenreLigne::Cable) {
                EXPECT_EQ(outputs.count(value), 1u) << "not an output: " << line;
            } else {
                char* end = nullptr;
                const double number = std::strtod(value.c_str(), &end);
                EXPECT_TRUE(end != value.c_str() && *end == '\0' && std::isfinite(number) && number >= 0.0 &&
                            number <= 1.0)
                    << "not a value in 0..1: " << line;
            }
            ++values;
        }
        EXPECT_GT(values, 10);
    }
    EXPECT_GE(presets, 24);
}

} // namespace
