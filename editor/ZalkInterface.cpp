/*
 * Implements the bridge from the widgets to the instrument. Every write through setParameter first
 * reports the preset modified, then takes one road: a driver id goes to each of its oscillator
 * targets, an effect toggle to its two member ids, polyphony and release notes are clamped against
 * each other, the learn range goes to the control-map client, cable tension goes to the GUI
 * bridge, and any other id goes to the instrument as an automated edit. getParameter reads these
 * same roads backwards. The preset library, status and MIDI-learn calls forward to the instance or
 * its control-map client. Selecting or saving a preset ends by reporting it clean. Import and
 * export wait for a file dialog and then run in a lambda.
 */
#include "editor/ZalkInterface.h"

#include "editor/EditorContent.h"
#include "editor/OscillatorDrivers.h"
#include "editor/SeamPresetDialogs.h"
#include "editor/ZalkEditor.h"
#include "editor/ZalkGuiInterface.h"
#include "midimap/ControlManager.h"
#include "midimap/ControlMapClient.h"
#include "plugin/CDuziraz.h"
#include "presets/CCPFileIO.h"
#include "presets/PluginSpecific.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A driver or effect toggle reads "on" when both members stand at or above this.
constexpr float kOnThreshold = 0.5f;
// Steps of the sequencer's next-step choices (the display shows the middle of each tenth).
constexpr float kStepNextSteps = 10.0f;
// The release-note count n is stored as (n - 1) / 63.
constexpr double kReleaseNoteScale = 63.0;

} // namespace

ZalkInterface::ZalkInterface(CDuziraz* instance, ZalkEditor* editor)
    : InstrumentInterface(instance), instance(instance), editor(editor) {}

ZalkInterface::~ZalkInterface() {
    // The closed window is freed first and then the open one, so neither of them outlives the
    // bridge.
    EditorContent::deleteLearnWindow(closedLearnWindow);
    EditorContent::deleteLearnWindow(learnWindow);
}

void ZalkInterface::presetModified() {
    if (instance) {
        // The instance is null only in tests of the value road; the toolbar report still goes out
        // then.
        instance->SetPatchModifie(true);
    }
    if (zalkGui) {
        zalkGui->presetModified();
    }
}

void ZalkInterface::presetClean() {
    if (instance) {
        instance->SetPatchModifie(false);
    }
    if (zalkGui) {
        zalkGui->presetClean();
    }
}

// Without an instance the preset never reads as modified.
bool ZalkInterface::isPresetModified() {
    return instance && instance->PatchModifie();
}

void ZalkInterface::setPlain(int id, float value) {
    // Skips this bridge's routing, the modified report and the host's automation report, so it is
    // used only where the value is already final.
    instrument->setParameter(id, value);
}

// Splits 0..1 into thirds: 0.2 gives 16 voices, 0.5 gives 32 and 0.7 gives 64.
int ZalkInterface::polyphonyCap(float polyphony) {
    const double v = polyphony;
    if (v < 1.0 / 3.0) {
        return 16;
    }
    if (v < 2.0 / 3.0) {
        return 32;
    }
    return 64;
}

// ---------------------------------------------------------------------------------------------
// Value road

void ZalkInterface::setParameter(int id, float value) {
    // This runs before any routing, so the recursive member writes of an effect pair each report
    // an edit too.
    presetModified();

    // One driver value is written to every oscillator of its group as an automated edit, and
    // nothing else is done with it.
    if (OscillatorDrivers::isDriver(id)) {
        for (int which = 0; which < OscillatorDrivers::kOscillatorsPerGroup; ++which) {
            instrument->setParameterAutomated(OscillatorDrivers::target(id, which), value);
        }
        return;
    }
    if (const EditorParams::EffectPair* pair = EditorParams::effectPairOf(id)) {
        // Writing "on" (0.5 or more) turns both sends off: the toolbar's switches show the inverse.
        const float member = value < kOnThreshold ? 1.0f : 0.0f;
        // Each member goes back through setParameter, so it is written like any other id, through
        // the switch below.
        setParameter(pair->first, member);
        setParameter(pair->second, member);
        return;
    }
    switch (id) {
    case kPolyphonyParam: {
        const int cap = polyphonyCap(value);
        // Decodes the stored release count: 0.8 * 63 + 0.5 = 50.9, which truncates to 50, so 51
        // notes.
        const int releasing =
            static_cast<int>(getParameter(kReleaseNotesParam) * kReleaseNoteScale + 0.5) + 1;
        // Polyphony 0.2 (cap 16) against 51 releasing notes stores (16 - 1) / 63 ≈ 0.238, which
        // means 16 notes. The release count is lowered before the polyphony is written, and both
        // writes are plain.
        if (cap < releasing) {
            setPlain(kReleaseNotesParam, static_cast<float>((cap - 1) / kReleaseNoteScale));
        }
        setPlain(kPolyphonyParam, value);
        return;
    }
    case kReleaseNotesParam: {
        const int cap = polyphonyCap(getParameter(kPolyphonyParam));
        // With polyphony 0.5 (cap 32), a release value of 1.0 decodes to 64 notes and is stored as
        // 31 / 63 instead; smaller values pass unchanged.
        const int releasing = static_cast<int>(value * kReleaseNoteScale + 0.5) + 1;
        setPlain(kReleaseNotesParam,
                 cap < releasing ? static_cast<float>((cap - 1) / kReleaseNoteScale) : value);
        return;
    }
    // The learn range belongs to the control-map client, not to the instrument.
    case kLearnMinParam:
        setControlMin(value);
        return;
    case kLearnMaxParam:
        setControlMax(value);
        return;
    case kCableTensionParam:
        // Without a GUI bridge the tension is dropped, although the preset was already reported
        // modified.
        if (zalkGui) {
            zalkGui->setCableTension(value);
        }
        return;
    default:
        // The automated write lets the host record the edit.
        instrument->setParameterAutomated(id, value);
    }
}

float ZalkInterface::getParameter(int id) {
    if (OscillatorDrivers::isDriver(id)) {
        // setParameter writes every target of a driver alike, so the first oscillator's target
        // stands for the whole group.
        return instrument->getParameter(OscillatorDrivers::target(id, 0));
    }
    if (const EditorParams::EffectPair* pair = EditorParams::effectPairOf(id)) {
        // A toggle reads 1 only when both members stand at 0.5 or more; any lower member reads 0.
        return getParameter(pair->first) >= kOnThreshold && getParameter(pair->second) >= kOnThreshold ? 1.0f
                                                                                                       : 0.0f;
    }
    if (id >= kFirstStepNextParam && id <= kLastStepNextParam) {
        const float q = instrument->getParameter(id);
        // Snaps to the middle of the stored tenth: 0.37 gives int(3.7) = 3, and (3 + 0.5) / 10 =
        // 0.35.
        return (static_cast<float>(static_cast<int>(q * kStepNextSteps)) + 0.5f) / kStepNextSteps;
    }
    if (id == kLearnMinParam || id == kLearnMaxParam) {
        // Both bounds belong to the client's learnt parameter; without a client both read 0.
        ControlMapClient* client = getControlMapClient();
        if (!client) {
            return 0.0f;
        }
        const int p = client->mLearntParameter;
        const Type type = getControlType(p);
        const int control = getControlId(p);
        return id == kLearnMinParam ? getControlMin(type, control, p) : getControlMax(type, control, p);
    }
    if (id == kCableTensionParam) {
        return zalkGui ? static_cast<float>(zalkGui->getCableTension()) : 0.0f;
    }
    return instrument->getParameter(id);
}

// ---------------------------------------------------------------------------------------------
// Host

int ZalkInterface::getKnobMode() {
    // The listed hosts force linear knobs whatever the editor holds. Without an instance the
    // editor decides, and without an editor the mode is circular.
    if (instance && (instance->isRunningDXI() || instance->isRunningRTAS() || instance->isRunningMAS() ||
                     instance->isRunningLogic() || instance->isRunningAudioUnit())) {
        return kLinearMode;
    }
    return editor ? editor->getKnobMode() : kCircularMode;
}

bool ZalkInterface::isParameterAutomatable(int id) {
    int group = 0, member = 0;
    // A driver is automatable only when its member's flag is set and its first target passes this
    // same test.
    if (OscillatorDrivers::decompose(id, group, member)) {
        return OscillatorDrivers::kMembers[static_cast<std::size_t>(member)].automatable &&
               isParameterAutomatable(OscillatorDrivers::target(id, 0));
    }
    // The unsigned cast turns negative ids into huge values, so only 0..411 passes.
    return static_cast<unsigned>(id) <= static_cast<unsigned>(kLastAutomatableParam);
}

void ZalkInterface::beginParameterAutomated(int id) {
    // Edit gestures go to the host only for ids it can automate; the same test guards endEdit.
    if (isParameterAutomatable(id)) {
        instrument->beginEdit(id);
    }
}

void ZalkInterface::endParameterAutomated(int id) {
    if (isParameterAutomatable(id)) {
        instrument->endEdit(id);
    }
}

// ---------------------------------------------------------------------------------------------
// MIDI learn

ControlMapClient* ZalkInterface::getControlMapClient() {
    // Without an instance, its maps or its manager there is no client. Each learn method below
    // then does nothing or returns its default: kTypeNone, -1, 0, 1 or false.
    if (!instance || !instance->Cartes()) {
        return nullptr;
    }
    ControlManager* manager = instance->Cartes()->Manager();
    return manager ? &manager->mClient : nullptr;
}

void ZalkInterface::assignControl(Type type, int controlId, int parameterId) {
    if (ControlMapClient* client = getControlMapClient()) {
        client->assign(type, controlId, parameterId);
    }
}

void ZalkInterface::clearControl(int parameterId) {
    if (ControlMapClient* client = getControlMapClient()) {
        client->clear(parameterId);
    }
}

Type ZalkInterface::getControlType(int parameterId) {
    ControlMapClient* client = getControlMapClient();
    return client ? client->getControlType(parameterId) : kTypeNone;
}

int ZalkInterface::getControlId(int parameterId) {
    ControlMapClient* client = getControlMapClient();
    return client ? client->getControlId(parameterId) : -1;
}

void ZalkInterface::setControlMin(float value) {
    // Any exception from the client is swallowed here.
    try {
        if (ControlMapClient* client = getControlMapClient()) {
            client->setMin(value);
        }
    } catch (...) {
        // The learn window's range follows the next request.
    }
}

void ZalkInterface::setControlMax(float value) {
    // Same as setControlMin: a failure is swallowed and the range stays as it was.
    try {
        if (ControlMapClient* client = getControlMapClient()) {
            client->setMax(value);
        }
    } catch (...) {
    }
}

float ZalkInterface::getControlMin(Type type, int controlId, int parameterId) {
    ControlMapClient* client = getControlMapClient();
    return client ? client->getMin(type, controlId, parameterId) : 0.0f;
}

float ZalkInterface::getControlMax(Type type, int controlId, int parameterId) {
    ControlMapClient* client = getControlMapClient();
    // Without a client the range defaults to the full 0..1.
    return client ? client->getMax(type, controlId, parameterId) : 1.0f;
}

bool ZalkInterface::isLearningControl() {
    ControlMapClient* client = getControlMapClient();
    // The learn flag is read through its load().
    return client && client->mLearnMode.load();
}

void ZalkInterface::startLearningControl(int parameterId) {
    if (ControlMapClient* client = getControlMapClient()) {
        // The parameter is set before learn mode turns on, so anything that sees the mode on also
        // finds the parameter.
        client->setLearntParameter(parameterId);
        client->mLearnMode = true;
    }
}

// The parameter is ignored: learning stops for whichever parameter was being learnt.
void ZalkInterface::stopLearningControl(int) {
    if (ControlMapClient* client = getControlMapClient()) {
        client->mLearnMode = false;
    }
}

void ZalkInterface::openLearnWindow(AAssignableComponent* component, int parameterId) {
    // Closing moves the open window into the closed slot and freeing empties that slot, so
    // afterwards only the new window is held.
    closeLearnWindow();
    freeClosedLearnWindow();
    // This form passes the component with no panel and a default point; the panel form below
    // passes a null component instead.
    learnWindow = EditorContent::openLearnWindow(*this, component, nullptr, CPoint(), parameterId);
}

void ZalkInterface::openLearnWindow(APanel* panel, CPoint where, int parameterId) {
    closeLearnWindow();
    freeClosedLearnWindow();
    learnWindow = EditorContent::openLearnWindow(*this, nullptr, panel, where, parameterId);
}

void ZalkInterface::closeLearnWindow() {
    if (!learnWindow) {
        return;
    }
    AMidiLearnWindow* window = learnWindow;
    // The field is cleared before the close, so a close that re-enters from the window's own
    // handlers finds null and returns.
    learnWindow = nullptr;
    EditorContent::closeLearnWindow(window);
    // The window closed before this one is freed now; this one waits in the closed slot.
    freeClosedLearnWindow();
    closedLearnWindow = window;
}

void ZalkInterface::freeClosedLearnWindow() {
    AMidiLearnWindow* window = closedLearnWindow;
    // The slot is cleared before the delete, so it never holds a freed window.
    closedLearnWindow = nullptr;
    EditorContent::deleteLearnWindow(window);
}

// ---------------------------------------------------------------------------------------------
// Connections and filter types

void ZalkInterface::setConnection(int inputId, int outputId) {
    // A negative output is written as -1 and output 5 as 5.0. Going through setParameter makes a
    // driver input reach all its oscillators.
    setParameter(inputId, outputId < 0 ? -1.0f : static_cast<float>(outputId));
    presetModified();
}

int ZalkInterface::getConnection(int inputId) {
    if (!instance) {
        return -1;
    }
    if (OscillatorDrivers::isDriver(inputId)) {
        // A driver's group is read through its first target, as in getParameter.
        inputId = OscillatorDrivers::target(inputId, 0);
    }
    const long input = CDuziraz::GetIndexEntree(inputId);
    // Returns -1 when the id maps to no input index or when there is no instance.
    return input < 0 ? -1 : static_cast<int>(instance->GetEtatEntree(input));
}

void ZalkInterface::setFilterType(int filter, int type) {
    if (filter < 0 || filter > 2) {
        return;
    }
    // Filter 2 with type 2 writes id 453 + 4 * 2 = 461 with the value 2 / 3 ≈ 0.667.
    setPlain(kFirstFilterTypeParam + kFilterTypeStride * filter, static_cast<float>(type) / 3.0f);
}

// ---------------------------------------------------------------------------------------------
// Preset library

int ZalkInterface::getBankCount() {
    // The library calls forward straight to the instance and cast its answers to int; unlike the
    // value road, they need a non-null instance.
    return static_cast<int>(instance->GetNbrFichiers());
}

int ZalkInterface::getSubBankCount(int bank) {
    return static_cast<int>(instance->GetNbrBanque(bank));
}

int ZalkInterface::getPresetCount(int bank, int subBank) {
    return static_cast<int>(instance->GetNbrInstrument(bank, subBank));
}

int ZalkInterface::getCurrentBank() {
    return static_cast<int>(instance->GetIndiceFichier());
}

int ZalkInterface::getCurrentSubBank() {
    return static_cast<int>(instance->GetIndiceBanque());
}

int ZalkInterface::getCurrentPreset() {
    return static_cast<int>(instance->GetIndiceInstrument());
}

const char* ZalkInterface::getBankName(int bank) {
    return instance->LectureNomFichier(bank);
}

const char* ZalkInterface::getSubBankName(int bank, int subBank) {
    return instance->LectureNomBanque(bank, subBank);
}

const char* ZalkInterface::getPresetName(int bank, int subBank, int preset) {
    return instance->LectureNomInstrument(bank, subBank, preset);
}

int ZalkInterface::setBankName(int bank, const char* name) {
    return instance->EcritureNomFichier(name, bank);
}

int ZalkInterface::setSubBankName(int bank, int subBank, const char* name) {
    return instance->EcritureNomBanque(name, bank, subBank);
}

int ZalkInterface::setPresetName(int bank, int subBank, int preset, const char* name) {
    return instance->EcritureNomInstrument(name, bank, subBank, preset);
}

bool ZalkInterface::bankNameExists(const char* name) {
    return instance->bankNameExists(name);
}

bool ZalkInterface::subbankNameExists(int bank, const char* name) {
    return instance->subbankNameExists(name, bank);
}

bool ZalkInterface::presetNameExists(int bank, int subBank, const char* name) {
    return instance->presetNameExists(name, bank, subBank);
}

bool ZalkInterface::isBankWritable(int bank) {
    return instance->IsBankWritable(bank);
}

void ZalkInterface::setCurrentPreset(int bank, int subBank, int preset) {
    instance->SetIndicePreset(bank, subBank, preset);
    // The sequencer-off parameter is pulsed on and then off. These writes report the preset
    // modified, so presetClean has to come after them.
    setParameter(kSequencerOffParam, 1.0f);
    setParameter(kSequencerOffParam, 0.0f);
    presetClean();
}

void ZalkInterface::incrementPreset() {
    const int bank = getCurrentBank();
    const int subBank = getCurrentSubBank();
    const int next = getCurrentPreset() + 1;
    // Moves only within the current sub-bank; at its last preset nothing happens.
    if (next < getPresetCount(bank, subBank)) {
        setCurrentPreset(bank, subBank, next);
    }
}

void ZalkInterface::decrementPreset() {
    const int previous = getCurrentPreset() - 1;
    if (previous >= 0) {
        setCurrentPreset(getCurrentBank(), getCurrentSubBank(), previous);
    }
}

int ZalkInterface::createBank() {
    instance->NewFichier();
    return 0;
}

int ZalkInterface::createSubBank(int bank) {
    // The bank's first preset is selected with CopieEnCours raised to 1, which is lowered before
    // NewBanque. The answer is always 0.
    instance->CopieEnCours(1);
    setCurrentPreset(bank, 0, 0);
    instance->CopieEnCours(0);
    instance->NewBanque();
    return 0;
}

int ZalkInterface::createPreset(int bank, int subBank) {
    instance->CopieEnCours(1);
    setCurrentPreset(bank, subBank, 0);
    instance->CopieEnCours(0);
    instance->NewInstrument();
    return 0;
}

int ZalkInterface::deletePreset(int bank, int subBank, int preset) {
    const int count = getPresetCount(bank, subBank);
    // With one preset left the answer is 0, and with none it is -1; nothing is deleted in either
    // case.
    if (count < 2) {
        return count - 1;
    }
    instance->SupprimeRepertoireInstrument(bank, subBank, preset);
    return 0;
}

int ZalkInterface::deleteSubBank(int bank, int subBank) {
    const int count = getSubBankCount(bank);
    if (count < 2) {
        return count - 1;
    }
    instance->SupprimeRepertoireBanque(bank, subBank);
    return 0;
}

int ZalkInterface::deleteBank(int bank) {
    const int count = getBankCount();
    if (count < 2) {
        return count - 1;
    }
    const int writable = countWritableBanks();
    // Three banks with only one writable answer 0 and stay as they are.
    if (writable < 2) {
        return writable - 1;
    }
    instance->SupprimeRepertoireFichier(bank);
    return 0;
}

int ZalkInterface::countWritableBanks() {
    const int count = getBankCount();
    int writable = 0;
    for (int bank = 0; bank < count; ++bank) {
        if (isBankWritable(bank)) {
            ++writable;
        }
    }
    return writable;
}

void ZalkInterface::save() {
    // A write that failed leaves the preset as it was: the edit is still the patch's alone.
    if (instance->WriteDuvozudParameter() == 0) {
        presetClean();
    }
}

void ZalkInterface::saveAs(int bank, int subBank, int preset) {
    if (bank < getBankCount()) {
        // A sub-bank index at or beyond the count makes a new sub-bank and ignores the preset
        // index. A bank index at or beyond the count makes a new bank. save then writes into
        // whatever is current.
        if (subBank >= getSubBankCount(bank)) {
            createSubBank(bank);
        } else if (preset < getPresetCount(bank, subBank)) {
            // An existing preset is selected with the copy flag raised, as in createPreset, before
            // the write.
            instance->CopieEnCours(1);
            setCurrentPreset(bank, subBank, preset);
            instance->CopieEnCours(0);
        } else {
            createPreset(bank, subBank);
        }
    } else {
        instance->NewFichier();
    }
    save();
}

CFrame* ZalkInterface::dialogOwner() const {
    return editor ? editor->getFrame() : nullptr;
}

void ZalkInterface::importBank() {
    // The file is asked first; the import runs once it is chosen.
    askingLibrary(dialogOwner(), [this] {
        // The lambda runs once the dialog is answered. The unique_ptr frees the file on each way
        // out.
        std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(instance->getPluginSpecific()));
        if (!file) {
            return;
        }
        char none[1] = {};
        // 0 means a file was chosen; only then is the bank imported and the preset reported clean.
        if (file->OpenWithFileDialog(instance, none, none, none) == 0) {
            instance->ImportBank(file.get());
            presetClean();
        }
    });
}

void ZalkInterface::exportCurrent(Export what) {
    const int bank = getCurrentBank();
    const int subBank = getCurrentSubBank();
    const char* current = what == Export::bank      ? getBankName(bank)
                          : what == Export::subBank ? getSubBankName(bank, subBank)
                                                    : getPresetName(bank, subBank, getCurrentPreset());
    // A copy: the tree's names change with the library while the dialog is up.
    const std::string name = current ? current : "";
    PluginSpecific* settings = instance->getPluginSpecific();
    // The extension is empty when the instance has no plug-in settings.
    const std::string extension = settings ? settings->bankExtension : std::string();
    // The file (and whether to replace it) is asked first; the export runs once it is chosen.
    askingLibrary(dialogOwner(), [this, what, name, extension] {
        std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(instance->getPluginSpecific()));
        if (!file) {
            return;
        }
        if (file->NewWithFileDialog(name.c_str(), extension.c_str(), nullptr) == 0) {
            if (what == Export::bank) {
                instance->ExportBank(file.get());
            } else if (what == Export::subBank) {
                instance->ExportSubbank(file.get());
            } else {
                instance->ExportPreset(file.get());
            }
        }
        // The file is closed whether or not the dialog succeeded.
        file->Close();
    });
}

void ZalkInterface::exportBank() {
    exportCurrent(Export::bank);
}

void ZalkInterface::exportSubbank() {
    exportCurrent(Export::subBank);
}

void ZalkInterface::exportPreset() {
    exportCurrent(Export::preset);
}

// ---------------------------------------------------------------------------------------------
// Status

bool ZalkInterface::getMidiActive() {
    // Any nonzero MIDI state reads as active.
    return instance->GetEtatMidi() != 0;
}

int ZalkInterface::getSequencerStatus() {
    return static_cast<int>(instance->GetPulseSequencer());
}

int ZalkInterface::getCurrentSequencerStep() {
    return static_cast<int>(instance->GetEtatSeq());
}

int ZalkInterface::getLfoStatus(int which) {
    return static_cast<int>(instance->GetPulseLfo(which));
}

int ZalkInterface::getPulseSuiveur(int which) {
    return static_cast<int>(instance->GetPulseSuiveur(which));
}

int ZalkInterface::getNoteStatus(int voice) {
    return static_cast<int>(instance->GetEtatNote(voice));
}

void ZalkInterface::beep(bool on) {
    instance->beep(on);
}

int ZalkInterface::getAudioInStatus(int channel) {
    // Channel 0 reads the left input, and any other value reads the right.
    return static_cast<int>(channel == 0 ? instance->GetEtatEntreeLeft() : instance->GetEtatEntreeRight());
}

long ZalkInterface::getMidiChannel() {
    return instance->GetMidiChannel();
}

void ZalkInterface::setMidiChannel(long channel) {
    instance->ChangeMidiChannel(channel);
}
