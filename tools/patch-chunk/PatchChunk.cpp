// fluxgrid-patch-chunk: writes the state chunk of an instrument with the given parameters set,
// for a host to load (fluxgrid-host render --chunk FILE). Any stored index 0..798 may be set,
// cables included, which hosts cannot reach through the 344 host-visible parameters.
//
//     fluxgrid-patch-chunk -o patch.bin [INDEX=VALUE]...
//
// The instance starts from the init patch; each INDEX=VALUE goes through setParameter in the
// order given.
#include "parameters/ParameterTable.h"
#include "plugin/CDuziraz.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: fluxgrid-patch-chunk -o FILE [INDEX=VALUE]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* sortie = nullptr;
    std::vector<std::pair<int, float>> valeurs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            sortie = argv[++i];
            continue;
        }
        const char* egal = std::strchr(argv[i], '=');
        if (egal == nullptr) {
            return Usage();
        }
        char* fin = nullptr;
        const long index = std::strtol(argv[i], &fin, 10);
        const float valeur = std::strtof(egal + 1, nullptr);
        const ParameterModel::ParameterInfo* parametre =
            index >= 0 && index <= INT_MAX ? ParameterModel::FindParameter(static_cast<int>(index)) : nullptr;
        if (fin != egal || parametre == nullptr) {
            std::fprintf(stderr, "fluxgrid-patch-chunk: not a parameter: %s\n", argv[i]);
            return 2;
        }
        valeurs.emplace_back(static_cast<int>(index), valeur);
    }
    if (sortie == nullptr) {
        return Usage();
    }

    auto instance = std::make_unique<CDuziraz>(nullptr);
    for (const auto& [index, valeur] : valeurs) {
        instance->setParameter(index, valeur);
    }
    void* donnees = nullptr;
    const VstInt32 taille = instance->getChunk(&donnees);
    std::FILE* f = std::fopen(sortie, "wb");
    if (f == nullptr ||
        std::fwrite(donnees, 1, static_cast<std::size_t>(taille), f) != static_cast<std::size_t>(taille)) {
        std::fprintf(stderr, "fluxgrid-patch-chunk: cannot write %s\n", sortie);
        if (f != nullptr) {
            std::fclose(f);
        }
        return 1;
    }
    std::fclose(f);
    std::printf("wrote %s: %d bytes, %zu parameters set\n", sortie, static_cast<int>(taille), valeurs.size());
    return 0;
}
