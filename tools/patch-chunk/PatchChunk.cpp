// fluxgrid-patch-chunk: writes the state chunk of an instrument with the given parameters set,
// for a host to load (fluxgrid-host render --chunk FILE). Any stored index 0..798 may be set,
// cables included, which hosts cannot reach through the 344 host-visible parameters.
//
//     fluxgrid-patch-chunk -o patch.bin [INDEX=VALUE]...
//     fluxgrid-patch-chunk --list
//
// The instance starts from the init patch; each INDEX=VALUE goes through setParameter in the
// order given. A VALUE is a decimal number within the parameter's range; a cable also takes the
// name of an output (OUT_OSC1_SAW) or None. Anything else is refused before anything is written:
// the tool names the argument and why, and exits with status 2 (as it does without arguments).
//
// --list prints, as Markdown, every stored parameter (index, patch keyword, kind, values, host
// name) and every output (id and names), read from the parameter table; docs/parameters.md is
// that list.
#include "parameters/ParameterModel.h"
#include "parameters/ParameterTable.h"
#include "plugin/CDuziraz.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ParameterModel::ParameterInfo;
using ParameterModel::ParameterKind;

int Usage() {
    std::fprintf(stderr,
                 "usage: fluxgrid-patch-chunk -o FILE [INDEX=VALUE]...\n"
                 "       fluxgrid-patch-chunk --list\n"
                 "VALUE: a number within the parameter's range; for a cable also an output name or None\n");
    return 2;
}

int Refuse(const char* argument, const std::string& raison) {
    std::fprintf(stderr, "fluxgrid-patch-chunk: %s: %s\n", argument, raison.c_str());
    return 2;
}

std::string Nombre(float v) {
    char texte[32];
    std::snprintf(texte, sizeof texte, "%g", static_cast<double>(v));
    return texte;
}

bool Entier(ParameterKind kind) {
    return kind == ParameterKind::Cable || kind == ParameterKind::Rack1U || kind == ParameterKind::Rack2U;
}

// The value of `texte` for parameter p; an empty answer, or why it is refused.
std::string LitValeur(const ParameterInfo& p, const char* texte, float& valeur) {
    const ParameterInfo& genre =
        p.kind == ParameterKind::Ganged ? *ParameterModel::FindParameter(p.source) : p;
    if (genre.kind == ParameterKind::Cable) {
        if (std::strcmp(texte, "None") == 0) {
            valeur = -1.0f;
            return {};
        }
        if (const ParameterModel::OutputInfo* sortie = ParameterModel::FindOutputByName(texte)) {
            valeur = static_cast<float>(sortie->id);
            return {};
        }
    }
    char* fin = nullptr;
    errno = 0;
    const float v = std::strtof(texte, &fin);
    if (fin == texte || *fin != '\0' || errno == ERANGE || !std::isfinite(v)) {
        return genre.kind == ParameterKind::Cable ? "neither a number nor an output name" : "not a number";
    }
    const ParameterModel::ValueRange r = ParameterModel::RangeOf(p.index);
    if (!(v >= r.min && v <= r.max)) {
        return "outside the parameter's values " + Nombre(r.min) + ".." + Nombre(r.max);
    }
    if (Entier(genre.kind) && v != std::trunc(v)) {
        return "not a whole number";
    }
    valeur = v;
    return {};
}

const char* NomGenre(ParameterKind kind) {
    switch (kind) {
    case ParameterKind::Control:
        return "host-visible";
    case ParameterKind::Setting:
        return "setting";
    case ParameterKind::Button:
        return "button";
    case ParameterKind::Rack2U:
        return "2U rack slot";
    case ParameterKind::Rack1U:
        return "1U rack slot";
    case ParameterKind::Cable:
        return "cable";
    case ParameterKind::Position:
        return "position";
    case ParameterKind::Action:
        return "action";
    case ParameterKind::Ganged:
        return "ganged";
    }
    return "";
}

std::string Valeurs(const ParameterInfo& p) {
    const ParameterModel::ValueRange r = ParameterModel::RangeOf(p.index);
    switch (p.kind) {
    case ParameterKind::Cable:
        return "output id 0.." + Nombre(r.max) + " or name, -1 None, -2 stopper";
    case ParameterKind::Rack2U:
    case ParameterKind::Rack1U:
        return "module 0.." + Nombre(r.max) + ", -1 empty";
    default:
        return Nombre(r.min) + ".." + Nombre(r.max);
    }
}

void Liste() {
    std::printf("# Parameters and outputs\n\n"
                "Generated from the parameter table by `fluxgrid-patch-chunk --list`; do not edit.\n"
                "`fluxgrid-patch-chunk` takes `INDEX=VALUE` for every index below; hosts reach the\n"
                "host-visible ones (0..%d) by their index. A cable's value is the output it takes, by\n"
                "id or by name (the first name below; the patch text writes it so).\n\n"
                "## Stored parameters\n\n"
                "| Index | Keyword | Kind | Values | Host name |\n"
                "|---|---|---|---|---|\n",
                ParameterModel::kNbrParametresHote - 1);
    for (int i = 0; i < ParameterModel::kNbrParametresStockes; ++i) {
        const ParameterInfo& p = *ParameterModel::FindParameter(i);
        std::printf("| %d | %s | %s | %s | %s |\n", i, p.keyword, NomGenre(p.kind), Valeurs(p).c_str(),
                    p.hostName);
    }
    std::printf("\n## Outputs\n\n"
                "| Id | Name | Second name |\n"
                "|---|---|---|\n");
    for (long id = 0;; ++id) {
        const ParameterModel::OutputInfo* s = ParameterModel::FindOutput(id);
        if (s == nullptr) {
            break;
        }
        std::printf("| %ld | %s | %s |\n", id, s->name != nullptr ? s->name : "",
                    s->alias != nullptr ? s->alias : "");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        Liste();
        return 0;
    }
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
        errno = 0;
        const long index = std::strtol(argv[i], &fin, 10);
        const ParameterInfo* parametre =
            fin == egal && fin != argv[i] && errno == 0 && index >= 0 && index <= INT_MAX
                ? ParameterModel::FindParameter(static_cast<int>(index))
                : nullptr;
        if (parametre == nullptr) {
            return Refuse(argv[i],
                          "not a parameter index 0.." + std::to_string(ParameterModel::kDernierIndex));
        }
        float valeur = 0.0f;
        const std::string refus = LitValeur(*parametre, egal + 1, valeur);
        if (!refus.empty()) {
            return Refuse(argv[i], refus);
        }
        valeurs.emplace_back(static_cast<int>(index), valeur);
    }
    if (sortie == nullptr) {
        return Usage();
    }

    auto instance = std::make_unique<CDuziraz>(nullptr);
    // A new instance plays the library's first preset: the chunk starts from the init patch instead.
    instance->DuzirazDefaut();
    instance->setProgram(0);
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
