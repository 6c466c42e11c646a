// Fuzz target of the preset text reader: the input is a "Parametres" file, read into the init
// patch with its attributes going to a preset. Besides the sanitizers' faults, it traps when the
// read writes anything but a parameter slot the text may set, stores a value outside its parameter's
// range or a cable value that is no output id, or leaves an attribute longer than the preset keeps.
#include "parameters/DuzirazDefaut.h"
#include "parameters/OutputNames.h"
#include "parameters/ParameterModel.h"
#include "parameters/ParameterTable.h"
#include "parameters/PatchKeywords.h"
#include "patchtext/PatchTextReader.h"
#include "presets/CJuceFileIO.h"
#include "presets/CPreset.h"
#include "presets/PluginSpecific.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using namespace ParameterModel;

PatchRecord RecordInit() {
    PatchRecord record{};
    DuzirazDefaut(record, [&](int index, float value) { SetParameter(record, index, value); });
    return record;
}

class AttributsPreset : public AttributsLus {
public:
    void ConsiderAttribut(const char* texte) override { preset.ConsiderAttribut(texte); }
    CPreset preset;
};

// Whether the reader may change the parameter: every one the text names, but the momentary
// buttons, the positions and the rows without keyword.
bool Modifiable(int index) {
    const GenreLigne genre = Genre(index);
    return genre == GenreLigne::Valeur || genre == GenreLigne::Cable;
}

void Verifie(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string chemin = "/tmp/fluxgrid-patchtext-fuzz-" + std::to_string(::getpid());
    if (FILE* f = std::fopen(chemin.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    static const PatchRecord init = RecordInit();
    PatchRecord record = init;
    AttributsPreset attributs;
    PluginSpecific settings(PluginSpecific::kProductId, PluginSpecific::kBrandId);
    CJuceFileIO fichier(&settings);
    if (fichier.OpenAbsolute(chemin.c_str(), "rt") != 0) {
        return 0;
    }
    LireTextePatch(fichier, record, &attributs);
    fichier.Close();
    ::unlink(chemin.c_str());

    for (int slot = kPremierSlotParametre; slot <= kDernierSlotParametre; ++slot) {
        const int index = IndexOfSlot(slot);
        const bool inchange = std::memcmp(&record.Slot(slot), &init.Slot(slot), sizeof(float)) == 0;
        Verifie(inchange || (index >= 0 && Modifiable(index)));
        if (index >= 0) {
            // Every value held within its parameter's range, as a host's would be.
            const float v = record.Slot(slot);
            const ValueRange r = RangeOf(index);
            Verifie(std::isfinite(v) && v >= r.min && v <= r.max);
        }
        if (index >= 0 && Genre(index) == GenreLigne::Cable) {
            const float sortie = record.Slot(slot);
            Verifie(sortie == -1.0f || NomSortie(static_cast<long>(sortie)) != nullptr);
            Verifie(sortie == static_cast<float>(static_cast<long>(sortie)));
        }
    }
    Verifie(std::memcmp(&record.formatMark, &init.formatMark, sizeof(float)) == 0);
    Verifie(std::memcmp(record.programPath, init.programPath,
                        sizeof record.programPath + sizeof record.programName + sizeof(float) +
                            sizeof(std::int32_t)) == 0);
    for (int a = 0; a < attributs.preset.GetNbAttributs(); ++a) {
        const CAttribut* attribut = attributs.preset.GetAttributAt(a);
        Verifie(std::strlen(attribut->GetAttr()) < kTailleJetonMotCle);
        Verifie(std::strlen(attribut->GetValue()) < kTailleJetonMotCle);
    }
    return 0;
}
