#pragma once

// CDuziraz: the plug-in instance a VST 2.4 host loads. It owns its engine (CModZalk), the engine's
// argument record (ParamModZalk), its patch record (the state chunk), its access to the MIDI
// control maps and its editor, and with the first instance of the process it makes the objects
// all instances share (the preset tree, the product settings, the JUCE runtime), which the last
// one frees.
//
// Sources, by what they do:
//   CDuziraz.cpp            construction, destruction, the process-wide objects, the factory
//   CDuzirazHote.cpp        host identity and host queries (names, canDo, vendor requests)
//   CDuzirazChunk.cpp       state chunk, byte order, program name and path, MIDI channel
//   CDuzirazRoutage.cpp     output and input names, cable connections, the editor's lamps
//   CDuzirazParametres.cpp  setParameter: store, dispatch, positions, polyphony, ganged controls
//   CDuzirazModules.cpp     the module handlers' dispatch; envelopes, oscillators, filters,
//                           output effects, play modes
//   CDuzirazModulateurs.cpp mixer, modulators, LFOs, sequencer, trigger delay, followers
//   CDuzirazAudio.cpp       audio callbacks, sample rate, tempo and transport
//   CDuzirazMidi.cpp        MIDI input, controllers, note queue
//   CDuzirazPresets.cpp     preset navigation: selection, editing, exchange, the tree listener
//
// Threads. The host calls from its audio thread (processing, events, automation) and its main
// thread (dispatcher, chunks); the editor from its GUI thread. One engine lock (VerrouMoteur)
// serialises engine commands, connections and rendering: every thread but the audio thread waits
// for it; the audio thread (the thread of the processing callbacks) tries it for at most 100 us.
// A block that cannot get it renders silence and keeps its queued notes; a parameter store or a
// MIDI event list that cannot get it on the audio thread is kept, in order, for the start of the
// next block that renders. The patch record's cells are read without the lock (single aligned
// 32-bit reads), and the flags the editor polls are atomic.

#include "engine/CModZalk.h"
#include "engine/ParamModZalk.h"
#include "midimap/MidiNRPNListener.h"
#include "parameters/ParameterNames.h"
#include "parameters/PatchKeywords.h"
#include "parameters/PatchRecord.h"
#include "patchtext/PatchTextPreset.h"
#include "platform/vst2/AudioEffectX.h"
#include "plugin/ControlMapAccess.h"
#include "plugin/EditeurInstrument.h"
#include "plugin/VerrouMoteur.h"
#include "presets/PresetTree.h"
#include "presets/PresetTreeListener.h"
#include "widgets/VstInstInterface.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CCPFileIO;
class PluginSpecific;
class PresetTree;

/// What sets the two editions of the bundle apart: the instrument "ZalkFluxgrid2.vst" and its
/// effect edition "Fluxgrid Efx.vst" (same sources; the bundle's entry picks one).
struct EditionPlugin {
    const char* nomEffet; ///< effect name and product string
    VstInt32 idUnique;    ///< the unique id declared to the host
    bool instrument;      ///< declared a synth (instrument) or an effect
};

/// The instrument: "Fluxgrid", unique id 0x00514B58, a synth.
extern const EditionPlugin kEditionInstrument;
/// The effect edition loaded by the Audio Unit wrapper: "Fluxgrid Efx", unique id 0x00514B59,
/// an effect (stereo in, stereo out, MIDI in).
extern const EditionPlugin kEditionEffet;

class CDuziraz : public AudioEffectX,
                 public PresetTreeListener,
                 public VstInstInterface,
                 public MidiNRPNListener,
                 public ControlMapAccess::Receiver,
                 public ParameterModel::EtatEntrees {
public:
    // ---- Sizes and constants ----
    static constexpr VstInt32 kNbrProgrammes = 1;
    static constexpr VstInt32 kNbrParametres = 344; // host-visible parameters 0..343
    static constexpr int64_t kNbrCanauxSortie = 2;
    static constexpr VstInt32 kVendorVersion = 2630;
    static constexpr int kTailleFileNotes = 128;   // note events per block
    static constexpr int kTailleDifferes = 1024;   // stores and MIDI events kept for the next block
    static constexpr int kReserveNotesOff = 256;   // of which only note offs may take the last ones
    static constexpr int kTailleNom = 1024;        // nomFichier and the other name texts
    static constexpr int kTailleListeAttente = 16; // WaitControlMidi entries
    static constexpr double kTempoMin = 1.0, kTempoMax = 350.0;
    /// The sample rates accepted from the host, in Hz; any other rate is refused.
    static constexpr float kFreqEchMin = 1000.0f, kFreqEchMax = 768000.0f;
    static constexpr VstInt32 kMasqueTemps = 0x602; // tempo, musical position, transport
    /// How long the audio thread tries the engine lock before it renders silence.
    static constexpr std::chrono::microseconds kAttenteAudio{100};
    /// Vendor-specific request codes.
    static constexpr VstInt32 kVendorStCA = vstFourCC('s', 't', 'C', 'A');
    static constexpr VstIntPtr kVendorWhee = vstFourCC('W', 'h', 'e', 'e');
    static constexpr VstInt32 kVendorPlmX = vstFourCC('P', 'l', 'm', 'X');
    /// The identification word answered to 'PlmX' with option -1 ("ZFG2").
    static constexpr VstIntPtr kMotIdentification = vstFourCC('Z', 'F', 'G', '2');

    // ---- Life (CDuziraz.cpp) ----

    /// Builds an instance for `audioMaster` (may be null: nothing is declared to a host).
    CDuziraz(audioMasterCallback audioMaster, const EditionPlugin& edition = kEditionInstrument);
    /// The host closes the instance: engine stopped, record freed, the last instance frees the shared
    /// objects.
    ~CDuziraz() override;

    /// The instance is allocated zero-filled.
    static void* operator new(std::size_t taille);
    static void operator delete(void* p) noexcept;

    /// The factory of one bundle edition: asks the host's version (null for 0), builds the
    /// instance, and answers null (freeing it) when its editor could not be made.
    static AudioEffect* Cree(audioMasterCallback audioMaster, const EditionPlugin& edition);

    /// Installs the editor factory used by every later construction (null: no editor).
    static void InstalleFabriqueEditeur(FabriqueEditeur fabrique);
    /// Installs the control-map factory used by every later construction (null: the least one).
    using FabriqueCartes = std::unique_ptr<ControlMapAccess> (*)(MidiNRPNListener* listener);
    static void InstalleFabriqueCartes(FabriqueCartes fabrique);

    /// The process-wide objects (null while no instance exists) and the instance count.
    static PresetTree* ptree;
    static PluginSpecific* mPluginSpecific;
    static int InstancesVivantes();

    /// False when construction stopped because the editor could not be made.
    bool EstConstruite() const { return construite; }
    /// The instance's editor, null when it has none.
    EditeurInstrument* Editeur() const { return editeur; }
    /// The instance's access to the MIDI control maps (the editor's learn operations).
    ControlMapAccess* Cartes() const { return cartes.get(); }

    // ---- VstInstInterface and parameters (CDuzirazParametres.cpp) ----

    /// Host, editor or map sets a value: checked against its range (ParameterModel::AdmitValue),
    /// stored (0..798), applied to the engine, the editor told.
    void setParameter(VstInt32 index, float value) override;
    /// As setParameter, and 0..343 also reported to the host as automation.
    void setParameterAutomated(VstInt32 index, float value) override;
    /// Host or editor reads a value: the stored float of 0..798 unchanged, 0.0 for any other index.
    float getParameter(VstInt32 index) override;
    /// The editor's integer store: unused, nothing is stored.
    void setIntParameter(int, int) override {}
    /// The editor's integer read: unused, always 0.
    int getIntParameter(int) override { return 0; }
    /// The editor asks a value's text: the stored value in its unit, in paramText ("" for none).
    const char* ParamToValue(int index) override;
    /// The editor asks a display name: the long name of 0..1028, in paramText ("" for none).
    const char* ParamName(int index) override;
    /// The editor starts learn for index: it joins the wait list; answers the list's length.
    int WaitControlMidi(int index) override;
    /// The editor stops learn: the wait list emptied; answers its capacity.
    int StopWaitControlMidi() override;
    /// The editor asks whether MIDI may drive index: 1 for index <= 411, else 0.
    int TestParametreMidi(int index) override;
    /// The editor asks the product settings: the process-wide PluginSpecific.
    PluginSpecific* getPluginSpecific() override { return mPluginSpecific; }

    /// The data directory (created when missing) and the preferences file in it.
    static juce::File getPluginDataDirectory();
    static juce::File getFichierPreference();

    /// The three bank, sub-bank and preset positions 696..698 as indices, and their counts.
    // The editor reads the position on its own thread while a chunk or a preset load may move it:
    // under the engine lock (recursive for its owner), as every reader and writer of the position.
    int64_t GetIndiceFichier() {
        PriseMoteur prise(verrou);
        return Position().indiceFichier;
    }
    int64_t GetIndiceBanque() {
        PriseMoteur prise(verrou);
        return Position().indiceBanque;
    }
    int64_t GetIndiceInstrument() {
        PriseMoteur prise(verrou);
        return Position().indiceInstrument;
    }
    int64_t GetNbrFichiers() const;
    int64_t GetNbrBanque(int64_t fichier) const;
    int64_t GetNbrInstrument(int64_t fichier, int64_t banque) const;

    /// Loads the preset at the current position (the patch text reader): answers 0, or 1 when its
    /// text does not open (the record then holds the init patch, not yet applied). The values reach
    /// the engine and the editor, not the host: a load of the user's choice in the editor goes through
    /// the selections below, which also report them to the host as automation.
    virtual int ReadDuvozudParameter();
    /// Saves the sound into the current preset (the patch text writer); main thread.
    int WriteDuvozudParameter();
    /// Writes the init patch into the record (the rack slots emptied through setParameter).
    void DuzirazDefaut();

    /// The preset-load counter: while it is not 0 the audio callbacks render silence. The first
    /// raise waits until a block in progress has finished. Main thread.
    void DebutChargementPreset();
    void FinChargementPreset();
    int32_t GetLockCount() const { return lockCount.load(); }

    /// A patch load (state chunk or preset) in progress, for the editor: it leaves the values it
    /// receives meanwhile for after the load. The preset-load counter raises it too.
    void DebutChargementPatch();
    void FinChargementPatch();
    bool PatchLoading() const override { return chargementsPatch.load() != 0; }
    unsigned PatchLoadEpoch() const override { return epoqueChargement.load(); }

    /// Whether the patch differs from the preset at the current position through an edit made in
    /// the editor. The editor sets it (and clears it when it reports the patch clean); every load
    /// (preset, program change, state chunk) and every write of the patch into the library that
    /// succeeds clears it. Kept here, so that an editor opened again shows it. Any thread.
    bool PatchModifie() const { return patchModifie.load(std::memory_order_relaxed); }
    void SetPatchModifie(bool modifie) { patchModifie.store(modifie, std::memory_order_relaxed); }

    // ---- Host identity and queries (CDuzirazHote.cpp) ----

    /// Host asks a parameter's name: the short name of 0..343, else "param N".
    void getParameterName(VstInt32 index, char* text) override;
    /// Host asks a parameter's unit label: " %" for every index.
    void getParameterLabel(VstInt32 index, char* label) override;
    /// Host asks a parameter's text: the stored value printed "%.4f".
    void getParameterDisplay(VstInt32 index, char* text) override;
    /// Host asks the effect name: the edition's name ("Fluxgrid" or "Fluxgrid Efx").
    bool getEffectName(char* name) override;
    /// Host asks the product name: the edition's name.
    bool getProductString(char* text) override;
    /// Host asks the vendor: "Pelmora".
    bool getVendorString(char* text) override;
    /// Host asks the version: 2630.
    VstInt32 getVendorVersion() override { return kVendorVersion; }
    /// Host asks a capability: 1 for the MIDI, program-name and 1in2out ones, else -1.
    VstInt32 canDo(char* text) override;
    /// Host asks a level meter: always 0.5.
    float getVu() override { return 0.5f; }
    /// Host asks output pin 0 or 1: "Vstx 1"/"Vstx 2", active and stereo; false for others.
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    /// Host asks the category: synth for the instrument, effect for the effect edition.
    VstPlugCategory getPlugCategory() override;
    /// Host asks MIDI program names: none (-1).
    VstInt32 getMidiProgramName(VstInt32, MidiProgramName*) override { return -1; }
    /// Host asks the current MIDI program: none (-1).
    VstInt32 getCurrentMidiProgram(VstInt32, MidiProgramName*) override { return -1; }
    /// Host asks MIDI program categories: none (0).
    VstInt32 getMidiProgramCategory(VstInt32, MidiProgramCategory*) override { return 0; }
    /// Host asks whether MIDI programs changed: never.
    bool hasMidiProgramsChanged(VstInt32) override { return false; }
    /// Host asks a key's name: none.
    bool getMidiKeyName(VstInt32, MidiKeyName*) override { return false; }
    /// Host's private requests: the editor's wheel ('stCA') and the maker's queries ('PlmX').
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    /// A gesture starts on index: the host is told, but for the editor's internal widget tags.
    bool beginEdit(VstInt32 index) override;
    /// A gesture ends on index: the host is told, but for the editor's internal widget tags.
    bool endEdit(VstInt32 index) override;
    /// The editor asks the host to resize its window: the host's answer.
    bool sizeWindow(VstInt32 width, VstInt32 height) override;
    /// We ask the host's vendor name: the host's answer.
    bool getHostVendorString(char* text) override;

    virtual bool isRunningDXI();
    virtual bool isRunningRTAS();
    virtual bool isRunningMAS();
    virtual bool isRunningFL4() { return false; }
    virtual bool isRunningFL();
    virtual bool isRunningLogic();
    virtual bool isRunningAudioUnit();
    bool getViewPosition(long& x, long& y);
    bool setViewPosition(long x, long y);

    // ---- State chunk, program name and MIDI channel (CDuzirazChunk.cpp) ----

    /// Host asks the state: a copy of the patch record (3392 bytes), with the current control map.
    VstInt32 getChunk(void** data, bool isPreset = false) override;
    /// Host restores a state: init patch, the chunk's bytes over it (swapped if need be), all re-applied.
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) override;
    /// Host selects program 0 (the only one): every stored parameter re-applied.
    void setProgram(VstInt32 program) override;
    /// Host renames the program: the record's program name, cut to 47 bytes.
    void setProgramName(char* name) override;
    /// Host asks the program name: the record's program name.
    void getProgramName(char* name) override;
    /// Host asks program index's name: the program name for 0, false for others.
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    /// Host copies the program to destination: true for 0 (nothing to copy), false for others.
    bool copyProgram(VstInt32 destination) override;
    void ChangeMidiChannel(long canal);
    long GetMidiChannel() const { return canalMidi.load(); }
    void LectureNomProgramme();
    void ChangementNomProgramme();
    /// 0 both readings agree, 1 only the reversed one is in 0..1 (swap), 2 only the direct one.
    static int shouldSwapChunk(float valeur);
    static void swapFloat(float* valeur);
    static void swapChunk(PatchRecord& record);
    /// The names of the current bank, sub-bank and preset, and those the next save writes under.
    std::string NomFichier() const;
    std::string NomBanque() const;
    std::string NomInstrument() const;
    /// Sets the three current names (the preset navigation's operation); each is cut to fit.
    void SetNomsCourants(const char* fichier, const char* banque, const char* instrument);
    /// The patch record (the state chunk).
    const PatchRecord& Record() const { return *record; }

    // ---- Routing, names and the editor's state (CDuzirazRoutage.cpp) ----

    void GestionConnection(float valeur, long entree);
    /// The patch text asks the output connected to engine input 0..204: its id, -1 for none.
    long GetEtatEntree(long entree) override;
    long GetEtatSortie(long sortie);
    static long GetIndexEntree(long index);
    static void GetNomSortie(char* text, long sortie);
    static long GetIndexSortie(const char* nom);
    long GetNomParametre(char* motCle, float* valeur, long index, char* nomSortie);
    int64_t GetNbrEntrees() const { return nbrEntrees; }
    int64_t GetNbrSorties() const { return nbrSorties; }
    void ResetResonnateur();

    int64_t GetEtatMidi();
    int64_t GetEtatNote(long voix);
    int64_t GetEtatSeq();
    int64_t GetPulseLfo(long n);
    int64_t GetPulseSequencer();
    int64_t GetPulseSuiveur(long n);
    int64_t GetEtatEntreeLeft();
    int64_t GetEtatEntreeRight();
    void IdleFunction();
    void beep(bool on);
    bool bankNameExists(const char* name);
    bool subbankNameExists(const char* name, int bank);
    bool presetNameExists(const char* name, int bank, int subBank);

    // ---- Audio (CDuzirazAudio.cpp) ----

    /// Host asks a block: the engine's output written over the buffers (silence while busy).
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    /// Host asks a block to add: the engine's output added to the buffers.
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    /// Host sets the sample rate: the engine follows (held within 1 Hz..10 MHz).
    void setSampleRate(float rate) override;
    /// Host sets the largest block: noted; the engine renders any length.
    void setBlockSize(VstInt32 size) override;
    /// Host switches processing on: we ask for MIDI events.
    void resume() override;
    void initProcess();
    void MiseAJourControler();
    double GetTempoHote() const { return hostTempo; }

    // ---- MIDI (CDuzirazMidi.cpp) ----

    /// Host hands MIDI events: notes queued by offset, controllers, bends and programs applied; answers 1.
    VstInt32 processEvents(VstEvents* events) override;
    /// The editor's keyboard plays a note (velocity 0: off) straight into the engine.
    void TraitEvenement(long note, long velocite, long canal) override;
    void ProgrammationControler(int64_t controle, int64_t valeur);
    /// The NRPN parser completed one: routed to the control maps as controller 128 + number.
    void receivedNRPN(int number, int value) override;
    /// The RPN parser got a bend range: stored as the oscillators' bend range (at most 48).
    void receivedPitchBendRange(int semitones) override;
    /// A control map drives a parameter: setParameter.
    void handleControl(int parameter, float value) override;

    // ---- Preset navigation (CDuzirazPresets.cpp) ----
    // The editor's operations on the preset library, on the host's main thread. Indices are those of
    // the tree: the number of real banks is "All". Every selection wraps its index into the level's
    // count (at or past the count: 0; negative: the last) and loads with the audio silent (the
    // preset-load counter). The position parameters 696..698 hold index / count, 0 for a count of 0.
    // A selection tells the host of the values it loads, as automation; an edit below that moves the
    // position (its indices or its names) tells it the same way, so that the host knows its song
    // changed.

    /// The tree's names and counts at any position ("Error" for an index that names nothing); a
    /// name stays valid until the tree changes.
    const char* LectureNomFichier(int64_t fichier) const;
    const char* LectureNomBanque(int64_t fichier, int64_t banque) const;
    const char* LectureNomInstrument(int64_t fichier, int64_t banque, int64_t instrument) const;
    /// False for "All", a factory bank and an index that names no bank.
    bool IsBankWritable(int64_t fichier) const;

    /// Selects and loads a preset: answers 0, or 1 when its text does not open.
    int SetIndicePreset(int64_t fichier, int64_t banque, int64_t instrument);
    /// Move one level and load; a lower level keeps its index while the new count holds it, else 0.
    /// All three position parameters are stored. Answer the load's result.
    int SetIndiceFichier(int64_t fichier);
    int SetIndiceBanque(int64_t banque);
    int SetIndiceInstrument(int64_t instrument);
    /// Find one level's index by name (the first entry of that name within the level found above);
    /// the level's count is read again; nothing is loaded; an unknown name keeps the index.
    void MajIndiceFichier(const char* nom);
    void MajIndiceBanque(const char* nom);
    void MajIndiceInstrument(const char* nom);
    /// While set, a selection moves the position and the names but keeps the sound playing.
    void CopieEnCours(int64_t copie);

    /// Create a bank (with one sub-bank and one preset), a sub-bank in the current bank or a preset
    /// in the current sub-bank ("Default" and a number), holding the current sound, and select it.
    /// Through "All", in the home bank or sub-bank of the preset selected there.
    void NewFichier();
    void NewBanque();
    void NewInstrument();
    /// Rename, find the position again by the new name, then save the sound into the current
    /// preset; the save's result (0, or 1 when the preset's text does not open). The name is not
    /// checked here (the editor does); a null name changes nothing and answers 1.
    int EcritureNomFichier(const char* nom, int64_t fichier);
    int EcritureNomBanque(const char* nom, int64_t fichier, int64_t banque);
    int EcritureNomInstrument(const char* nom, int64_t fichier, int64_t banque, int64_t instrument);
    /// Delete with the folders. When the position, as the tree's callbacks leave it, is the entry
    /// named, the first entry of that level (and of the levels below) is selected and loaded;
    /// otherwise the position is found again by name.
    void SupprimeRepertoireFichier(int64_t fichier);
    void SupprimeRepertoireBanque(int64_t fichier, int64_t banque);
    void SupprimeRepertoireInstrument(int64_t fichier, int64_t banque, int64_t instrument);

    /// Write the current bank, sub-bank or preset into an open file as a bank exchange file. Through
    /// "All", the entries it lists, each read from its home folder: the preset as its home bank
    /// exports it, a merged sub-bank or all of them in a bank named "All". 0 when written; 1 for a
    /// null file or a failed export. The file stays open and belongs to the caller.
    int ExportBank(CCPFileIO* file);
    int ExportSubbank(CCPFileIO* file);
    int ExportPreset(CCPFileIO* file);
    /// Adds the bank of an open exchange file as a new bank under a unique name; the position is
    /// found again by name, nothing is loaded. Always 0 (a failed import leaves the library as it was).
    int ImportBank(CCPFileIO* file);

    /// The tree listener: the position is to be found again by its names, level by level, then the
    /// editor told. Nothing is loaded. Runs on the thread of the change, for every instance, with the
    /// tree's lock held: it takes no lock of the instance (the instance takes the tree's lock inside
    /// its own), so the search by name runs at the next reading of the position, under the engine
    /// lock, before anything reads it.
    /// The preset tree's banks changed: the position found again by name, the editor told.
    void BankListChanged() override;
    /// The preset tree's sub-banks changed: the position found again by name, the editor told.
    void SubBankListChanged() override;
    /// The preset tree's presets changed: the position found again by name, the editor told.
    void PresetListChanged() override;

protected:
    /// The module handlers: each recomputes its module group from the stored values and sends
    /// its commands (CDuzirazModules.cpp, CDuzirazModulateurs.cpp).
    enum class Groupe {
        Aucun,
        EnveloppesAmplis,  // envelopes, amplifiers
        Oscillateurs,      // oscillators
        FiltresSuivis,     // filters, keyboard followers
        MixeurModulateurs, // mixer, noise, sample-and-hold, ring modulator, shifter, formant
        LfoSequenceur,     // LFOs, sequencer, trigger delay, envelope followers
        EffetsSortie,      // pans, resonator bank, delay, chorus, phaser
        JeuPerformance,    // glide, play mode, wheels, pads, bend ranges, reference tone, general
    };
    static Groupe GroupeDe(int index);
    void AppliqueModule(Groupe groupe, int index);
    virtual void ParametresEnveloppesAmplis(int index);
    virtual void ParametresOscillateurs(int index);
    virtual void ParametresFiltresSuivis(int index);
    virtual void ParametresMixeurModulateurs(int index);
    virtual void ParametresLfoSequenceur(int index);
    virtual void ParametresEffetsSortie(int index);
    virtual void ParametresJeuPerformance(int index);
    /// Level and soft clip of amplifier k (0, 1), with the resonator's volume when its bus has it.
    void EnvoieVca(int k);

    /// Sends one engine command with the instance's record (the lock must be held). Virtual so
    /// that a test can see each command with the record as it was sent.
    virtual void Commande(int64_t code) { moteur.Parametrage(param, code); }
    /// The sequencer row (0..2) last chosen with a set-row button; a set-step button selects it.
    int64_t ligneSequenceur = 0;
    /// Set while setProgram re-applies the whole record (chunk, preset load). The vowel then leaves
    /// the stored formant bands as they are: they follow it in index order and are sent after it,
    /// so the engine ends with the bands the record was saved with.
    bool reapplicationPatch = false;

    // ---- Members ----
    const EditionPlugin& edition;
    ParamModZalk param;
    CModZalk moteur;
    std::unique_ptr<ControlMapAccess> cartes;
    mutable VerrouMoteur verrou; // also taken by the const readers of the preset position
    PatchRecord* record = nullptr;
    PatchRecord chunkCopie{};             // what getChunk hands the host
    EditeurInstrument* editeur = nullptr; // owned by the VST base
    bool construite = false;
    bool enregistreArbre = false;

    float freqEch = 44100.0f;
    float periodeEch = 1.0f / 44100.0f;
    int64_t nbrEntrees = 0, nbrSorties = 0;

    // Audio and MIDI state.
    int64_t initialised = 0;
    int64_t inProcess = 0;
    std::atomic<int64_t> sampleRateChanging{0};
    double hostTempo = 120.0;
    int64_t transportPosition = -1;
    int64_t transportRunning = 0;
    std::atomic<int64_t> midiActivity{0};
    std::atomic<int64_t> canalMidi{-1}; // channelFilter: 0 or below all channels, 1..16 that one
    int64_t eventNote[kTailleFileNotes] = {};
    int64_t eventVelocity[kTailleFileNotes] = {};
    int64_t eventChannel[kTailleFileNotes] = {};
    int64_t eventDelta[kTailleFileNotes] = {};
    int64_t eventCount = 0;
    int64_t eventReadIndex = 0;
    std::atomic<int32_t> lockCount{0};
    std::atomic<int32_t> chargementsPatch{0};
    std::atomic<unsigned> epoqueChargement{0};
    std::atomic<bool> patchModifie{false};
    std::atomic<std::thread::id> threadAudio{};
    int64_t pasSequenceurVu = -1;
    std::atomic<int64_t> pulseSequenceur{0};
    std::atomic<int64_t> sequencerButtonLatch[13] = {};

    // Stores and MIDI events kept on the audio thread for the next block that renders.
    struct Differe {
        bool midi;
        int index;
        float valeur;
        unsigned char octets[3];
        VstInt32 decalage;
    };
    Differe differes[kTailleDifferes] = {};
    int nbrDifferes = 0;

    // Preset position: indices, counts, the current names and those of the next save. Guarded by the
    // engine lock: read and written only while it is held, through Position() by the first reading
    // of a critical section. The load and the save work on a copy and hand it back
    // (PubliePosition), so the lock is never held across their file work or their tree changes.
    ParameterModel::PositionPreset position;
    // Changes of the preset tree told to this instance, and the last of them the position has been
    // found again after (under the engine lock).
    std::atomic<unsigned> generationArbre{0};
    unsigned generationPosition = 0;
    // What moves the position while a load or a save works on its copy, under the engine lock: the
    // stores of 696..698 (the host's automation, a bank select, a program change), each with its
    // number in the count of such stores, and the names given from elsewhere (another load or save, a
    // restored state). What came after the copy stands over the copy's hand-back (PubliePosition).
    struct Stockage {
        uint64_t numero = 0; // 0: never stored
        float valeur = 0.0f;
    };
    Stockage stockages[3] = {}; // 696, 697, 698
    uint64_t nbrStockages = 0;
    uint64_t nbrNommages = 0;
    // Taken with a copy of the position: the counts above at that moment, and whether the copy is a
    // load's.
    struct Releve {
        uint64_t stockages = 0;
        uint64_t nommages = 0;
        bool chargement = false;
    };
    int64_t programChangePending = 0;

    // Learn wait list, the editor's view position and the shared text buffer.
    int64_t listeAttente[kTailleListeAttente] = {};
    int64_t nbrAttente = 0;
    int64_t attenteControle = 0;
    long vueX = 0, vueY = 0;
    char paramText[ParameterModel::kTailleParamText] = {};

private:
    // What the patch text's load and save ask of the instance.
    class AdaptateurPreset;
    friend class AdaptateurPreset;
    // What the bank autoload asks of the instance.
    class Autochargeur;

    // Construction steps 8..19, and the teardown steps that the destructor (or a construction left
    // by an exception) runs.
    void Construit(FabriqueEditeur fabrique, audioMasterCallback audioMaster);
    void Demonte();

    // Helpers of the sources above.
    void AppliqueParametre(int index, float valeur);
    void AppliquePosition(int index);
    // The position as a store of 696, 697 or 698 moves it: the levels from the one stored down taken
    // from the stored values and the tree's counts (the engine lock held, the position current).
    void DecodePosition(int index);
    void AppliquePolyphonie();
    bool EstThreadAudio() const {
        return threadAudio.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    void MarqueThreadAudio() { threadAudio.store(std::this_thread::get_id(), std::memory_order_relaxed); }
    bool AjouteDiffere(const Differe& d);
    // A MIDI event, a store kept for the next block (a note off always, anything else while the
    // room before the note offs' reserve lasts).
    void DiffereMidi(const unsigned char octets[3], VstInt32 decalage);
    void DiffereStockage(int index, float valeur);
    // Replays what was kept, in order; what must wait again stays kept, with everything after it.
    void RejoueDifferes();
    // On the audio thread, a section that may read the preset tree holds the tree's lock, tried and
    // never waited for: a change of the tree holds it across its folder work (a save across its
    // renames), and the audio thread waits for no other thread's disk work. False when the tree is
    // busy: the section waits for a later block, as when the engine lock is. Elsewhere true, with
    // nothing taken (the tree's calls wait for it).
    bool PrendArbreAudio(std::optional<PresetTree::ReadLock>& prise) const;
    void TraiteMidi(const unsigned char octets[3], VstInt32 decalage);
    void FileNote(int64_t note, int64_t velocite, int64_t canal, int64_t decalage);
    void Bloc(float** inputs, float** outputs, VstInt32 sampleFrames, bool remplace);
    void TempsHote();
    void Transport(bool marche);
    void SuitSequenceur();
    static bool NomCompare(const char* nomHote, const char* attendu);

    // Preset navigation: position parameter 696, 697 or 698 stored straight into the record as
    // index / count of its level (0 for a count of 0), or all three; a creation (its flag set for one save,
    // then its level's position parameter stored); the three levels found again by the new names; an export
    // of the current position in a mode of BankExchange.
    void StockePosition(int index);
    void StockePositions();
    // The levels whose stored value no longer leads to the position (the position was found again by
    // name since it was stored) stored again; a stored value that still leads there stays as it is.
    void AccordePositions();
    // A restored state's position: the levels its names lead to in the library, each of the others
    // decoded from the state's value of 696..698 (the engine lock held, the record already restored).
    void RestaurePosition(const PatchRecord& etat);
    void CreeEntree(int64_t ParameterModel::PositionPreset::*drapeau, int index);
    void RetrouvePosition();
    // The position's indices and names, to tell whether an editing operation moved it. When it did,
    // SuitPosition stores the position parameters again and tells the host, as of a preset the user
    // chose: every host-visible value as automation, then a display update.
    struct Empreinte {
        int64_t fichier, banque, instrument;
        std::string noms[3];
        bool operator==(const Empreinte&) const = default;
    };
    Empreinte EmpreintePosition();
    void SuitPosition(const Empreinte& avant);
    // The preset load; with rapporteAuHote its values also reach the host as automation.
    int Charge(bool rapporteAuHote);
    // The position, found again by name first when the tree changed since it was last; the engine
    // lock must be held, and a critical section reads it through here once, then uses `position`.
    ParameterModel::PositionPreset& Position();
    // A copy of the position taken under the engine lock, with what it saw of the stores and names.
    ParameterModel::PositionPreset CopiePosition(Releve& releve);
    // A load's or save's position taken back as the instance's, found in the tree of generation
    // `generation`; what came after the copy stands (see CDuzirazPresets.cpp).
    void PubliePosition(const ParameterModel::PositionPreset& nouvelle, unsigned generation,
                        const Releve& releve);
    int Exporte(CCPFileIO* file, int mode);
};
