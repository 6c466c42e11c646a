#include "parameters/ParameterNames.h"

#include "parameters/ParameterModel.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace ParameterModel {
namespace {

struct NomParametre {
    int index;
    const char* court; // "" for an index the host does not see
    const char* long_;
};

constexpr NomParametre kNoms[] = {
#include "parameters/ParameterNames.inc"
};

struct Tables {
    std::array<const char*, kNbrIndices> longs{};
    std::array<const char*, kNbrParametresHote> courts{};
};

// Spreads the rows over the index space; fails to compile when a row is out of place, a host
// name is missing or too long, or an internal index carries a host name.
constexpr Tables ConstruitTables() {
    Tables t;
    for (auto& n : t.longs)
        n = "";
    int precedent = -1;
    for (const NomParametre& nom : kNoms) {
        if (nom.index <= precedent || nom.index >= kNbrIndices)
            throw "rows must be in increasing index order within 0..1028";
        precedent = nom.index;
        t.longs[static_cast<std::size_t>(nom.index)] = nom.long_;
        const std::size_t longueur = std::string_view(nom.court).size();
        if (nom.index < kNbrParametresHote) {
            if (longueur == 0 || longueur > kLongueurMaxNomCourt)
                throw "a host name has 1..13 characters";
            t.courts[static_cast<std::size_t>(nom.index)] = nom.court;
        } else if (longueur != 0) {
            throw "only indices 0..343 have a host name";
        }
    }
    for (const char* court : t.courts)
        if (court == nullptr)
            throw "every index 0..343 has a host name";
    return t;
}

constexpr Tables kTables = ConstruitTables();

} // namespace

const char* LongName(int index) {
    if (index < 0 || index >= kNbrIndices)
        return "";
    return kTables.longs[static_cast<std::size_t>(index)];
}

const char* ShortName(int index) {
    if (index < 0 || index >= kNbrParametresHote)
        return nullptr;
    return kTables.courts[static_cast<std::size_t>(index)];
}

void ParamName(int index, char* text, std::size_t size) {
    std::snprintf(text, size, "%s", LongName(index));
}

void getParameterName(int index, char* text, std::size_t size) {
    if (const char* court = ShortName(index))
        std::snprintf(text, size, "%s", court);
    else
        std::snprintf(text, size, "param %d", index);
}

void getParameterLabel(int /*index*/, char* text, std::size_t size) {
    std::snprintf(text, size, " %%");
}

} // namespace ParameterModel
