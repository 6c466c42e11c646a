// The state chunk, its byte order, the single program with its name and path, and the MIDI input
// channel.
//
// Repairs made here, each of a fault in the plain design:
// - The byte order is judged only on cells the chunk carried, and only those cells are reversed:
//   the tail of a short chunk keeps the init patch (in this machine's order), which a whole-record
//   swap would scramble; the control-map id is reversed with the rest when the chunk carried it,
//   else a chunk from the other byte order would lose its map.
// - The texts read from a chunk may lack their terminator: they are read no further than their
//   field. A joined path or a host's program name longer than its field is cut and terminated.
// - Every stored value is checked against its range before anything applies it (a value that is
//   no number keeps the init patch's; see ParameterModel::AdmitValue).
// - getChunk hands the host a copy of the record taken under the engine lock, so the host's copy
//   of the bytes never meets a store from another thread.
// - The position travels twice: as the path's names and as 696..698 (index / count of each level).
//   Another instance may change the library between the moment a position is stored and the moment
//   a state is taken or restored, so that the indices lead elsewhere: getChunk stores the position
//   found again by name first, and setChunk follows the path's names wherever they lead to an entry
//   of the library, the indices only where they lead nowhere.
#include "plugin/CDuziraz.h"

#include "parameters/ParameterModel.h"
#include "parameters/ParameterTable.h"
#include "platform/vst2/VstText.h"

#include <algorithm>
#include <cstring>

namespace {

// The cells judged for the byte order, in this order: general volume and tune (342, 343), then
// the first envelope settings of both amplifiers.
constexpr int kCellulesTemoins[] = {816, 817, 1, 3, 4, 6, 14, 16, 17, 19};
constexpr int kDerniereCelluleFloat = 817; // cells 0..817 are floats, then 846
constexpr int kCelluleMidiChannel = 846;
constexpr int kCelluleControlMapId = 847;

bool DansZeroUn(float v) {
    return v >= 0.0f && v <= 1.0f;
}

// Copies at most `largeur` bytes of a field that may lack its terminator; always terminated in
// `destination` (of `taille` bytes).
void CopieChamp(char* destination, std::size_t taille, const char* champ, std::size_t largeur) {
    std::size_t n = 0;
    while (n < largeur && n + 1 < taille && champ[n] != '\0') {
        destination[n] = champ[n];
        ++n;
    }
    destination[n] = '\0';
}

void InverseCellule(void* cellule) {
    auto* octets = static_cast<unsigned char*>(cellule);
    std::swap(octets[0], octets[3]);
    std::swap(octets[1], octets[2]);
}

} // namespace

// ---- Byte order ----

int CDuziraz::shouldSwapChunk(float valeur) {
    float inverse = valeur;
    swapFloat(&inverse);
    const bool a = DansZeroUn(valeur);
    const bool b = DansZeroUn(inverse);
    if (a == b) {
        return 0;
    }
    return b ? 1 : 2;
}

void CDuziraz::swapFloat(float* valeur) {
    InverseCellule(valeur);
}

void CDuziraz::swapChunk(PatchRecord& r) {
    auto* cellules = reinterpret_cast<unsigned char*>(&r);
    for (int i = 0; i <= kDerniereCelluleFloat; ++i) {
        InverseCellule(cellules + 4 * i);
    }
    InverseCellule(cellules + 4 * kCelluleMidiChannel);
}

// ---- The chunk ----

VstInt32 CDuziraz::getChunk(void** data, bool) {
    if (data == nullptr || record == nullptr) {
        return 0;
    }
    PriseMoteur prise(verrou);
    // The position as it stands now: another instance's change of the tree since it was stored (a new
    // bank sorted before it, an import, a rename, a delete) has it found again by name, and its
    // parameters follow.
    Position();
    const int id = cartes->currentMapId();
    if (id >= 0) {
        record->controlMapId = id;
    }
    ParameterModel::CopieRecord(chunkCopie, *record);
    *data = &chunkCopie;
    return kTailleRecord;
}

VstInt32 CDuziraz::setChunk(void* data, VstInt32 byteSize, bool) {
    if (record == nullptr) {
        return 0;
    }
    // The editor leaves what it receives during the load (the init patch's values first) for after it.
    struct ChargementPatch {
        CDuziraz& instance;
        explicit ChargementPatch(CDuziraz& i) : instance(i) { instance.DebutChargementPatch(); }
        ~ChargementPatch() { instance.FinChargementPatch(); }
    } chargement(*this);
    PriseMoteur prise(verrou);
    // A program change that found its preset already selected waits for the next position store;
    // the positions this load stores are not that store, or the preset on disk would replace the
    // state the host restores.
    programChangePending = 0;
    // 1..3: silence, the init patch, the default control map.
    moteur.PanicReStart();
    DuzirazDefaut();
    const int defaut = cartes->defaultMapId();
    if (defaut >= 0) {
        record->controlMapId = defaut;
    }

    // 4. The chunk's bytes over the start of the record, in a copy of it: the record takes the
    // result whole, each cell as other threads read it (the host's parameter reads take no lock).
    PatchRecord init{};
    ParameterModel::CopieRecord(init, *record);
    PatchRecord charge = init;
    const int taille = data == nullptr ? 0 : std::clamp<int>(byteSize, 0, kTailleRecord);
    if (taille > 0) {
        std::memcpy(&charge, data, static_cast<std::size_t>(taille));
    }

    // 5. Byte order, judged and reversed on the whole cells the chunk carried.
    const int cellulesLues = taille / 4;
    auto* cellules = reinterpret_cast<unsigned char*>(&charge);
    int decision = 0;
    for (int c : kCellulesTemoins) {
        if (c < cellulesLues) {
            float v;
            std::memcpy(&v, cellules + 4 * c, 4);
            decision = shouldSwapChunk(v);
            if (decision != 0) {
                break;
            }
        }
    }
    if (decision == 1) {
        for (int i = 0; i < cellulesLues; ++i) {
            if (i <= kDerniereCelluleFloat || i == kCelluleMidiChannel || i == kCelluleControlMapId) {
                InverseCellule(cellules + 4 * i);
            }
        }
    }

    // 5b. Each stored value checked against its range; one that is no number keeps the init patch's.
    for (int i = 0; i < ParameterModel::kNbrParametresStockes; ++i) {
        const float lu = ParameterModel::GetParameter(charge, i);
        const float admise = ParameterModel::AdmitValue(i, lu, ParameterModel::GetParameter(init, i));
        ParameterModel::SetParameter(charge, i, admise);
    }
    ParameterModel::CopieRecord(*record, charge);

    // 6. The names of the path, also as the names of the next save.
    LectureNomProgramme();
    ParameterModel::PositionPreset& pos = Position();
    std::memcpy(pos.nouveauNomFichier, pos.nomFichier, sizeof(pos.nomFichier));
    std::memcpy(pos.nouveauNomBanque, pos.nomBanque, sizeof(pos.nomBanque));
    std::memcpy(pos.nouveauNomInstrument, pos.nomInstrument, sizeof(pos.nomInstrument));

    // 7. Every stored parameter through the parameter road.
    setProgram(0);

    // 7b. The position: where the state's names lead in the library, as it may have changed since the
    // state was taken (by another instance, before the song was saved or after); the stored indices
    // only for a level whose name leads nowhere.
    RestaurePosition(charge);

    // 8. The MIDI channel, 0..16 (anything else, not-a-number included, becomes 0).
    const float lu = record->midiChannel;
    long canal = 0;
    if (lu >= 0.0f && lu < 17.0f) {
        canal = static_cast<long>(lu);
    }
    canalMidi = canal;
    record->midiChannel = static_cast<float>(canal);
    if (editeur != nullptr) {
        editeur->MidiChannelChanged(canal);
    }

    // 9. The control map of the record.
    cartes->load(record->controlMapId);
    return 0;
}

// ---- The program ----

void CDuziraz::setProgram(VstInt32 program) {
    if (program < 0 || program >= kNbrProgrammes || record == nullptr) {
        return;
    }
    PriseMoteur prise(verrou);
    curProgram = program;
    // While the record is re-applied the vowel keeps the stored formant bands (the lock keeps other
    // threads' stores out until it is done).
    const bool dejaEnCours = reapplicationPatch;
    reapplicationPatch = true;
    // Applied, not reported: the host asked for this program or restores this state, so it is no
    // edit of the user's (a host would take it for one, mark its song modified and, writing
    // automation, record every parameter).
    for (int i = 0; i < ParameterModel::kNbrParametresStockes; ++i) {
        setParameter(i, getParameter(i));
    }
    reapplicationPatch = dejaEnCours;
}

void CDuziraz::setProgramName(char* name) {
    if (record == nullptr || name == nullptr) {
        return;
    }
    PriseMoteur prise(verrou);
    std::memset(record->programName, 0, sizeof(record->programName));
    CopieChamp(record->programName, sizeof(record->programName), name, sizeof(record->programName) - 1);
}

void CDuziraz::getProgramName(char* name) {
    if (name == nullptr) {
        return;
    }
    if (record == nullptr) {
        name[0] = '\0';
        return;
    }
    PriseMoteur prise(verrou);
    CopieChamp(name, vst2::kTextScratchBytes, record->programName, sizeof(record->programName));
}

bool CDuziraz::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
    if (index < 0 || index >= kNbrProgrammes || text == nullptr) {
        return false;
    }
    getProgramName(text);
    return true;
}

bool CDuziraz::copyProgram(VstInt32 destination) {
    // One program: a copy of the record onto itself.
    return destination >= 0 && destination < kNbrProgrammes;
}

// ---- The MIDI channel ----

void CDuziraz::ChangeMidiChannel(long canal) {
    PriseMoteur prise(verrou);
    if (record != nullptr) {
        record->midiChannel = static_cast<float>(canal);
    }
    canalMidi = canal;
}

// ---- The path of the preset the state came from ----

void CDuziraz::LectureNomProgramme() {
    PriseMoteur prise(verrou);
    ParameterModel::PositionPreset& pos = Position();
    ++nbrNommages; // a load or save that copied the position before keeps these names
    pos.nomFichier[0] = pos.nomBanque[0] = pos.nomInstrument[0] = '\0';
    if (record == nullptr) {
        return;
    }
    char* noms[3] = {pos.nomFichier, pos.nomBanque, pos.nomInstrument};
    int courant = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < sizeof(record->programPath) && record->programPath[i] != '\0'; ++i) {
        const char c = record->programPath[i];
        if (c == '/' && courant < 2) {
            noms[courant][n] = '\0';
            ++courant;
            n = 0;
            continue;
        }
        if (n + 1 < static_cast<std::size_t>(kTailleNom)) {
            noms[courant][n++] = c;
        }
    }
    noms[courant][n] = '\0';
}

void CDuziraz::ChangementNomProgramme() {
    if (record == nullptr) {
        return;
    }
    PriseMoteur prise(verrou);
    const ParameterModel::PositionPreset& pos = Position();
    char chemin[kTailleProgramPath] = {};
    std::size_t n = 0;
    const auto ajoute = [&](const char* texte) {
        for (std::size_t i = 0; texte[i] != '\0' && n + 1 < sizeof(chemin); ++i) {
            chemin[n++] = texte[i];
        }
    };
    ajoute(pos.nomFichier);
    ajoute("/");
    ajoute(pos.nomBanque);
    ajoute("/");
    ajoute(pos.nomInstrument);
    chemin[n] = '\0';
    std::memcpy(record->programPath, chemin, sizeof(chemin));
}

void CDuziraz::SetNomsCourants(const char* fichier, const char* banque, const char* instrument) {
    PriseMoteur prise(verrou);
    ParameterModel::PositionPreset& pos = Position();
    ++nbrNommages; // a load or save that copied the position before keeps these names
    CopieChamp(pos.nomFichier, sizeof(pos.nomFichier), fichier != nullptr ? fichier : "",
               sizeof(pos.nomFichier));
    CopieChamp(pos.nomBanque, sizeof(pos.nomBanque), banque != nullptr ? banque : "", sizeof(pos.nomBanque));
    CopieChamp(pos.nomInstrument, sizeof(pos.nomInstrument), instrument != nullptr ? instrument : "",
               sizeof(pos.nomInstrument));
}
