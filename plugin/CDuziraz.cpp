// CDuziraz: construction and destruction of an instance, the objects all instances of a process
// share, the VST factory and the preset-load counter.
#include "plugin/CDuziraz.h"

#include "midimap/ControlManager.h"
#include "parameters/DuzirazDefaut.h"
#include "parameters/ParameterModel.h"
#include "patchtext/PatchTextReader.h"
#include "plugin/JuceRuntime.h"
#include "presets/BankExchange.h"
#include "presets/IAutoloaderSupport.h"
#include "presets/OldControllerTemplate.h"
#include "presets/PluginSpecific.h"
#include "presets/PresetTree.h"
#include "presets/Singleton.h"
#include "presets/juce_zfgPreferencesManagerImplementation.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

const EditionPlugin kEditionInstrument{"Fluxgrid", 0x00514B58, true};
const EditionPlugin kEditionEffet{"Fluxgrid Efx", 0x00514B59, false};

PresetTree* CDuziraz::ptree = nullptr;
PluginSpecific* CDuziraz::mPluginSpecific = nullptr;

namespace {

constexpr const char* kNomDossierDonnees = "ZalkFluxgrid2";
constexpr const char* kNomAffiche = "Zalk Fluxgrid 2";

// Guards instanceCount, ptree, mPluginSpecific, the JUCE runtime's start and stop, the tree's
// listener list during construction and destruction, oome and the factories.
std::recursive_mutex& creationLock() {
    static std::recursive_mutex verrou;
    return verrou;
}

// Serialises the bank autoload of concurrent constructions.
std::recursive_mutex& autoloadLock() {
    static std::recursive_mutex verrou;
    return verrou;
}

int instanceCount = 0;

// The preferences store outlives every instance, but not the library: when a host unloads the
// library (or the process ends) the store that an instance made is freed, after writing what waits.
// Made at the first instance's step 8, after JUCE's own statics, so it goes before them.
struct LiberationPreferences {
    ~LiberationPreferences() { delete Singleton<juce_zfgPreferencesManagerImplementation>::getInstance(); }
};
FabriqueEditeur fabriqueEditeur = nullptr;
CDuziraz::FabriqueCartes fabriqueCartes = nullptr;

} // namespace

// The instance as the bank autoload sees it.
class CDuziraz::Autochargeur final : public IAutoloaderSupport {
public:
    explicit Autochargeur(CDuziraz& i) : instance(i) {}
    bool bankExists(const char* name) override {
        return ptree != nullptr && name != nullptr && ptree->SearchBankName(name) != -1;
    }
    bool importBankFromFile(CCPFileIO* file, std::string& bankName) override {
        return ptree != nullptr &&
               BankExchange::ImportBankIntoTree(*ptree, file, &bankName, BankExchange::Order::Appended) >= 0;
    }
    void sortImportedBanks() override {
        if (ptree != nullptr) {
            BankExchange::SortImportedBanks(*ptree);
        }
    }
    std::string getAutoLoadPath() override {
        return PluginDataDirectory::getAutoloadPath(kNomDossierDonnees);
    }
    PluginSpecific* getPluginSpecific() override { return instance.getPluginSpecific(); }

private:
    CDuziraz& instance;
};

// Both kept out of line: where GCC inlines one of the pair into the creation and not the other
// (-O1 and -O3 differ), it takes calloc and free, or this new and this delete, for a mismatch.
[[gnu::noinline]] void* CDuziraz::operator new(std::size_t taille) {
    void* p = std::calloc(1, taille);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

[[gnu::noinline]] void CDuziraz::operator delete(void* p) noexcept {
    std::free(p);
}

void CDuziraz::InstalleFabriqueEditeur(FabriqueEditeur fabrique) {
    std::lock_guard<std::recursive_mutex> garde(creationLock());
    fabriqueEditeur = fabrique;
}

void CDuziraz::InstalleFabriqueCartes(FabriqueCartes fabrique) {
    std::lock_guard<std::recursive_mutex> garde(creationLock());
    fabriqueCartes = fabrique;
}

int CDuziraz::InstancesVivantes() {
    std::lock_guard<std::recursive_mutex> garde(creationLock());
    return instanceCount;
}

AudioEffect* CDuziraz::Cree(audioMasterCallback audioMaster, const EditionPlugin& edition) {
    if (audioMaster == nullptr || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) {
        return nullptr;
    }
    auto* instance = new CDuziraz(audioMaster, edition);
    if (!instance->EstConstruite()) {
        delete instance;
        // The flag said this construction failed; it must not refuse every later one.
        std::lock_guard<std::recursive_mutex> garde(creationLock());
        oome = false;
        return nullptr;
    }
    return instance;
}

CDuziraz::CDuziraz(audioMasterCallback audioMaster, const EditionPlugin& editionChoisie)
    : AudioEffectX(audioMaster, kNbrProgrammes, kNbrParametres), edition(editionChoisie) {
    // 1..3: the base, the engine record and engine (members), the control-map access.
    {
        std::lock_guard<std::recursive_mutex> garde(creationLock());
        cartes = fabriqueCartes != nullptr ? fabriqueCartes(this) : CreeAccesCartes(this);
    }
    initialised = 0;
    sampleRateChanging = 0;
    vueX = vueY = 0;

    FabriqueEditeur fabrique = nullptr;
    {
        // 4..7: the shared objects with the first instance, the count and the listener.
        std::lock_guard<std::recursive_mutex> garde(creationLock());
        if (ptree == nullptr) {
            juceInit();
            if (mPluginSpecific == nullptr) {
                mPluginSpecific = new PluginSpecific(PluginSpecific::kProductId, PluginSpecific::kBrandId);
                mPluginSpecific->SetProductTexts();
                cartes->openRepository(
                    getPluginDataDirectory().getChildFile(mPluginSpecific->controlFolder.c_str()));
            }
            ptree = new PresetTree(mPluginSpecific);
        }
        ++instanceCount;
        ptree->AddPresetTreeListener(this);
        enregistreArbre = true;
        fabrique = fabriqueEditeur;
    }

    // 8..19 in Construit; an exception there undoes the registration before it passes on.
    try {
        Construit(fabrique, audioMaster);
    } catch (...) {
        Demonte();
        throw;
    }
}

void CDuziraz::Construit(FabriqueEditeur fabrique, audioMasterCallback audioMaster) {
    // 8: the preferences file, before the editor, which reads "windowheight".
    static LiberationPreferences liberationPreferences;
    Singleton<juce_zfgPreferencesManagerImplementation>::getInstance()->setPreferenceFile(
        getFichierPreference());

    // 9: the library check, when exactly one session is counted.
    if (ptree->GetNbSessions() == 1) {
        ptree->CheckRootDir();
    }

    // 10: the editor; without one made, the instance is refused.
    if (fabrique != nullptr) {
        editeur = fabrique(*this);
        if (editeur == nullptr) {
            std::lock_guard<std::recursive_mutex> garde(creationLock());
            oome = true;
            return;
        }
        setEditor(editeur->vstEditor());
    }

    // 11: the bank autoload, for every instance.
    {
        std::lock_guard<std::recursive_mutex> garde(autoloadLock());
        Autochargeur autochargeur(*this);
        autochargeur.loadNewBanksIfNeeded();
    }

    // 12: the patch record, zero-filled, and the rates.
    record = new PatchRecord{};
    freqEch = 44100.0f;
    periodeEch = 1.0f / 44100.0f;

    // 13: what the host is told.
    if (audioMaster != nullptr) {
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        hasVu(false);
        hasClip(false);
        canMono();
        programsAreChunks();
        isSynth(edition.instrument);
        setUniqueID(edition.idUnique);
    }

    // 14, 15: the engine and the audio state; all channels.
    initProcess();
    record->midiChannel = 0.0f;

    // 16: the old controller template, once per preferences file.
    if (ControlManager* manager = cartes->Manager()) {
        ReadDuvozudControlMidi(mPluginSpecific, manager->mClient, ParameterModel::GetTypeParametre);
    }

    // 17, 18: the preset position.
    {
        PriseMoteur prise(verrou);
        generationPosition = generationArbre.load();
        position.indiceFichier = position.indiceBanque = position.indiceInstrument = 0;
        record->Slot(ParameterModel::SlotOfIndex(696)) = 0.0f;
        record->Slot(ParameterModel::SlotOfIndex(697)) = 0.0f;
        record->Slot(ParameterModel::SlotOfIndex(698)) = 0.0f;
        curProgram = 0;
        programChangePending = 0;
        position.copieEnCours = 0;
        position.creerFichier = position.creerBanque = position.creerInstrument = 0;
        StopWaitControlMidi();
        listeAttente[0] = 0;
        position.nbrFichiers = GetNbrFichiers();
        position.nbrBanques = GetNbrBanque(position.indiceFichier);
        position.nbrInstruments = GetNbrInstrument(position.indiceFichier, position.indiceBanque);
    }

    // 19: the first preset, the audio silent meanwhile. Without one (an empty library, or its text
    // missing) the init patch the load wrote is applied, so that the instrument plays.
    DebutChargementPreset();
    if (ReadDuvozudParameter() != 0) {
        DuzirazDefaut();
        setProgram(0);
    }
    FinChargementPreset();
    construite = true;
}

CDuziraz::~CDuziraz() {
    // An editor window still open closes first, while the instance and the JUCE runtime stand.
    if (editeur != nullptr && editeur->vstEditor()->isOpen()) {
        const AEffEditor::HostCall call(editeur->vstEditor());
        editeur->vstEditor()->close();
    }
    Demonte();
}

void CDuziraz::Demonte() {
    // 1. No more tree notifications.
    {
        std::lock_guard<std::recursive_mutex> garde(creationLock());
        if (enregistreArbre && ptree != nullptr) {
            ptree->RemovePresetTreeListener(this);
        }
    }
    // 2, 3: the record and the engine.
    {
        PriseMoteur prise(verrou);
        delete record;
        record = nullptr;
        moteur.Fin();
    }
    // 4..6: the last instance frees the shared objects.
    {
        std::lock_guard<std::recursive_mutex> garde(creationLock());
        if (enregistreArbre) {
            enregistreArbre = false;
            if (--instanceCount == 0) {
                if (ptree != nullptr) {
                    ptree->ClearAll();
                    delete ptree;
                    ptree = nullptr;
                }
                delete mPluginSpecific;
                mPluginSpecific = nullptr;
                juceTerminate();
            }
        }
    }
    // 7 (the destructor): the control maps, then the engine (members), last the VST base with the
    // editor.
    cartes.reset();
}

// The instance as the patch text's load and save see it.
class CDuziraz::AdaptateurPreset final : public ParameterModel::InstancePreset {
public:
    // rapporteAuHote: the load is the user's choice, whose values the host is told as automation;
    // any other load (a state the host restores, its MIDI program change, the first preset of a new
    // instance) applies them without a word to the host, which asked for it or is not listening.
    // releve: what the copy of the position the load or save works on saw (CopiePosition), and
    // whether it is a load's.
    AdaptateurPreset(CDuziraz& i, const Releve& releve, bool rapporteAuHote = false)
        : instance(i), releve(releve), rapporte(rapporteAuHote) {}
    void PanicReStart() override {
        PriseMoteur prise(instance.verrou);
        instance.moteur.PanicReStart();
    }
    void DuzirazDefaut() override { instance.DuzirazDefaut(); }
    void ChangementNomProgramme() override { instance.ChangementNomProgramme(); }
    unsigned GenerationArbre() override { return instance.generationArbre.load(); }
    void PubliePosition(const ParameterModel::PositionPreset& position, unsigned generation) override {
        instance.PubliePosition(position, generation, releve);
    }
    void setParameterAutomated(int index, float value) override {
        if (index >= ParameterModel::kIndicePositionFichier &&
            index <= ParameterModel::kIndicePositionInstrument) {
            // The position re-applied as it stands now: the values stored before the load were taken
            // in the tree as it was then, and the position may have been found again since.
            PriseMoteur prise(instance.verrou);
            instance.Position();
            instance.StockePositions();
            instance.setParameter(index, ParameterModel::GetParameter(*instance.record, index));
            return;
        }
        if (rapporte) {
            instance.setParameterAutomated(index, value);
        } else {
            instance.setParameter(index, value);
        }
    }
    void updateDisplay() override { instance.updateDisplay(); }
    void CopieSon(const PatchRecord& son, PatchRecord& copie) override {
        PriseMoteur prise(instance.verrou); // a load (a program change on the audio thread) holds it
        ParameterModel::CopieRecord(copie, son);
    }
    long GetEtatEntree(long entree) override { return instance.GetEtatEntree(entree); }

private:
    CDuziraz& instance;
    const Releve releve;
    const bool rapporte;
};

juce::File CDuziraz::getPluginDataDirectory() {
    return PluginDataDirectory::getPath(kNomDossierDonnees, kNomAffiche,
                                        mPluginSpecific != nullptr ? mPluginSpecific->registryKey.c_str()
                                                                   : "");
}

juce::File CDuziraz::getFichierPreference() {
    return getPluginDataDirectory().getChildFile(DuzirazZalkPrefs::kPreferencesFile);
}

int CDuziraz::ReadDuvozudParameter() {
    return Charge(false);
}

int CDuziraz::Charge(bool rapporteAuHote) {
    if (ptree == nullptr || record == nullptr) {
        return 1;
    }
    // The load works on a copy of the position and hands it back before anything reads it again.
    Releve releve;
    ParameterModel::PositionPreset copie = CopiePosition(releve);
    releve.chargement = true;
    AdaptateurPreset adaptateur(*this, releve, rapporteAuHote);
    const int resultat = ParameterModel::ReadDuvozudParameter(*ptree, copie, *record, adaptateur);
    SetPatchModifie(false); // the patch is the preset's (or, under a copy, about to be written)
    return resultat;
}

int CDuziraz::WriteDuvozudParameter() {
    if (ptree == nullptr || record == nullptr) {
        return 1;
    }
    Releve releve;
    ParameterModel::PositionPreset copie = CopiePosition(releve);
    AdaptateurPreset adaptateur(*this, releve);
    const int resultat = ParameterModel::WriteDuvozudParameter(*ptree, copie, *record, adaptateur);
    if (resultat == 0) {
        SetPatchModifie(false); // the preset now holds the patch
    }
    return resultat;
}

void CDuziraz::DuzirazDefaut() {
    PriseMoteur prise(verrou);
    ParameterModel::DuzirazDefaut(*record, [this](int index, float valeur) { setParameter(index, valeur); });
}

void CDuziraz::DebutChargementPatch() {
    chargementsPatch.fetch_add(1);
    epoqueChargement.fetch_add(1);
}

void CDuziraz::FinChargementPatch() {
    SetPatchModifie(false); // a state chunk or a preset replaced the patch
    epoqueChargement.fetch_add(1);
    chargementsPatch.fetch_sub(1);
}

void CDuziraz::DebutChargementPreset() {
    DebutChargementPatch();
    if (lockCount.fetch_add(1) == 0 && !verrou.TenuParMoi()) {
        // Wait for the block in progress, if any: the next ones see the counter.
        PriseMoteur prise(verrou);
    }
}

void CDuziraz::FinChargementPreset() {
    lockCount.fetch_sub(1);
    FinChargementPatch();
}

int64_t CDuziraz::GetNbrFichiers() const {
    return ptree != nullptr ? ptree->GetNbrFichiers() : 0;
}

int64_t CDuziraz::GetNbrBanque(int64_t fichier) const {
    return ptree != nullptr ? ptree->GetNbrBanque(static_cast<int>(fichier)) : 0;
}

int64_t CDuziraz::GetNbrInstrument(int64_t fichier, int64_t banque) const {
    return ptree != nullptr ? ptree->GetNbrInstrument(static_cast<int>(fichier), static_cast<int>(banque))
                            : 0;
}
