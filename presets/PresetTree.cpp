/*
 * Keeps the preset library as numbered folders under the save folder, each holding a name file,
 * and mirrors it as banks of sub-banks of presets. It also keeps an "All" bank at index nbBanks()
 * that merges, by name, the sub-banks of every bank. Create, rename and delete calls change the
 * folders first and the tree second. Then EndOfChange rebuilds "All", frees the retired objects
 * and tells the listeners. A recursive mutex guards the tree. Name refusals made while a ReadLock
 * is held are queued and shown once the outermost ReadLock is let go.
 */
#include "presets/PresetTree.h"

#include "midimap/TemporarySibling.h"
#include "presets/BankExchange.h"
#include "presets/FileOperations.h"
#include "presets/LibraryFolders.h"
#include "presets/PluginSpecific.h"
#include "presets/PresetDialogs.h"
#include "presets/RecoveredItems.h"

#include <cstring>
#include <limits>

namespace lf = library_folders;

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

// Copies a name found by MakeUniqueName (shorter than PresetTree::kNameBufferSize) into a caller's buffer.
void copyOut(char* buffer, const std::string& name) {
    // A null buffer means the caller does not want the name back. The copy takes name.size() + 1
    // bytes, terminator included, which fits only because MakeUniqueName refuses names of
    // kNameBufferSize characters or more.
    if (buffer != nullptr) {
        std::memcpy(buffer, name.c_str(), name.size() + 1);
    }
}

// Used for a new bank's first sub-bank and preset, which have no siblings. MakeUniqueName then
// keeps the requested name as it is, or gives DEFAULT_NAME followed by "0" when it is empty.
bool neverTaken(const std::string&) {
    return false;
}

// Whether an item of a level, other than the one at except, bears a name that the library reads back
// like name (library_folders::StoredName): the same name, or "My Bank" beside "My Pads", which both
// come back as "My" at the next start.
template <typename NameAt>
bool readsBackLikeAnother(int count, NameAt nameAt, const std::string& name, int except = -1) {
    // Both sides are compared in stored form. except = -1 skips nothing, which is what creating
    // needs. Renaming passes the item's own index so that the item does not clash with itself.
    const std::string stored = lf::StoredName(name);
    for (int i = 0; i < count; ++i) {
        if (i != except && lf::StoredName(nameAt(i)) == stored) {
            return true;
        }
    }
    return false;
}
} // namespace

// --- The lock ---

PresetTree::ReadLock::ReadLock(const PresetTree& tree) : tree(tree), owned(true) {
    // The mutex is recursive, so readLockDepth counts the ReadLocks nested on the owning thread,
    // and only that thread changes it.
    tree.guard.lock();
    ++tree.readLockDepth;
}

// owned is false when another thread holds the guard. readLockDepth is then left alone, and the
// destructor does nothing.
PresetTree::ReadLock::ReadLock(const PresetTree& tree, std::try_to_lock_t)
    : tree(tree), owned(tree.guard.try_lock()) {
    if (owned) {
        ++tree.readLockDepth;
    }
}

PresetTree::ReadLock::~ReadLock() {
    if (!owned) {
        return;
    }
    // The refusals made inside the outermost ReadLock are shown once it is let go. (Only the thread
    // that made them can let it go: anywhere else nothing waits, and nothing is freed.)
    std::vector<std::string> refusals;
    // Only the outermost release collects the queue; inner releases just unlock. The swap happens
    // while the lock is still held, and the boxes are shown after the unlock, so a modal box never
    // keeps the tree locked.
    if (--tree.readLockDepth == 0) {
        refusals.swap(tree.deferredRefusals);
    }
    tree.guard.unlock();
    for (const std::string& message : refusals) {
        ShowRefusal(message);
    }
}

// Every Notify raises this count. Two equal values mean no change was announced in between.
unsigned PresetTree::Generation() const {
    Guard lock(guard);
    return generation;
}

PresetTree::PresetTree(PluginSpecific* settings)
    : nameList(kNameListSize), chunk(std::make_unique<CChunk>()), settings(settings),
      bankAll(std::make_unique<CBank>(settings)) {
    Guard lock(guard);
    rebuildFromFolders = false;
    std::memcpy(treeVersion, "0000", sizeof treeVersion);
    // The new session is numbered one past the sessions already counted, before
    // CheckSessionFileLaunch runs.
    sessionNumber = GetNbSessions() + 1;
    CheckSessionFileLaunch();
    BankExchange::RemoveStaleImportFolders(settings); // what imports killed part-way left
    if (BuildTreeCache() != 0) {
        // The cache was damaged (or a name file vanished): drop what the attempt appended and build
        // from the folders, which rewrites the cache.
        banks.clear();
        rebuildFromFolders = true;
        BuildTreeCache();
    }
    // "All" can only be filled once the banks are in place, whichever way the cache was built.
    FillBankAll();
}

PresetTree::~PresetTree() {
    Guard lock(guard);
    // The tree file is written and the session is closed under the lock, so no other thread
    // changes the tree while it is saved.
    BuildTreeFile(false);
    CheckSessionFileQuit();
}

// --- Listeners ---

void PresetTree::AddPresetTreeListener(PresetTreeListener* listener) {
    Guard lock(guard);
    // Nothing checks for duplicates. A listener added twice is called twice, and each
    // RemovePresetTreeListener call takes out only the first matching entry.
    listeners.push_back(listener);
}

void PresetTree::RemovePresetTreeListener(PresetTreeListener* listener) {
    Guard lock(guard);
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (*it == listener) {
            listeners.erase(it);
            return;
        }
    }
}

void PresetTree::ClearAll() {
    Guard lock(guard);
    listeners.clear();
    // "All" is emptied before the banks are freed, because its sub-banks list presets that the
    // banks own.
    bankAll->RemoveAllSubBank();
    banks.clear();
    retiredBanks.clear();
    retiredSubBanks.clear();
    retiredPresets.clear();
}

void PresetTree::Notify(void (PresetTreeListener::*callback)()) {
    Guard lock(guard);
    // The count is raised before any listener runs, so a listener reading Generation already sees
    // the new value. The recursive lock stays held through the callbacks: a listener may call back
    // into the tree on this thread, while other threads wait.
    ++generation;
    // A copy: the list is walked as it stood when the notification began.
    const std::vector<PresetTreeListener*> told = listeners;
    for (PresetTreeListener* listener : told) {
        (listener->*callback)();
    }
}

void PresetTree::NotifyBankList() {
    Notify(&PresetTreeListener::BankListChanged);
}

void PresetTree::NotifySubBankList() {
    Notify(&PresetTreeListener::SubBankListChanged);
}

void PresetTree::NotifyPresetList() {
    Notify(&PresetTreeListener::PresetListChanged);
}

// --- Counts and names ---

int PresetTree::GetNbBank() const {
    Guard lock(guard);
    return nbBanks();
}

// Counts "All" as one more bank. With 3 real banks this gives 4: indices 0 to 2 are real, and
// index 3 is "All".
int PresetTree::GetNbrFichiers() const {
    return GetNbBank() + 1;
}

CBank* PresetTree::GetBankAt(int b) const {
    Guard lock(guard);
    if (IsRealBank(b)) {
        return banks[static_cast<size_t>(b)].get();
    }
    // Index nbBanks() is "All"; any other index out of range gives null.
    return b == nbBanks() ? bankAll.get() : nullptr;
}

int PresetTree::SearchBankName(const char* text) const {
    Guard lock(guard);
    return lf::IndexOfName(banks, text);
}

CSubBank* PresetTree::GetRealSubBank(long b, long s) const {
    // Takes no lock of its own, so callers hold the guard. s arrives as a long and is
    // range-checked before it is narrowed to int.
    if (!IsRealBank(b) || s < 0 || s > std::numeric_limits<int>::max()) {
        return nullptr;
    }
    return banks[static_cast<size_t>(b)]->GetSubBankAt(static_cast<int>(s));
}

CSubBank* PresetTree::GetAnySubBank(long b, long s) const {
    if (b == nbBanks()) {
        // Only for "All". Every other index goes to GetRealSubBank, which also returns null for an
        // out-of-range bank.
        return s >= 0 && s <= std::numeric_limits<int>::max() ? bankAll->GetSubBankAt(static_cast<int>(s))
                                                              : nullptr;
    }
    return GetRealSubBank(b, s);
}

int PresetTree::GetNbSubBank(long b) const {
    Guard lock(guard);
    if (b == nbBanks()) {
        return bankAll->GetNbSubBank();
    }
    return IsRealBank(b) ? banks[static_cast<size_t>(b)]->GetNbSubBank() : 0;
}

int PresetTree::GetNbPresets(long b, long s) const {
    Guard lock(guard);
    const CSubBank* sub = GetAnySubBank(b, s);
    if (sub != nullptr) {
        return sub->GetNbPresets();
    }
    // A bad sub-bank index under "All" counts as 0 presets, while a bad real bank or sub-bank
    // gives -1.
    return b == nbBanks() ? 0 : -1;
}

const char* PresetTree::GetBankName(int b) const {
    Guard lock(guard);
    if (b == nbBanks()) {
        return kAllBankName;
    }
    // Bad indices give kErrorName rather than null, so callers can always print the result.
    return IsRealBank(b) ? banks[static_cast<size_t>(b)]->GetName() : kErrorName;
}

const char* PresetTree::GetSubBankName(int b, int s) const {
    Guard lock(guard);
    const CSubBank* sub = GetAnySubBank(b, s);
    return sub != nullptr ? sub->GetName() : kErrorName;
}

const char* PresetTree::GetPresetName(int b, int s, int p) const {
    Guard lock(guard);
    const CSubBank* sub = GetAnySubBank(b, s);
    const CPreset* preset = sub != nullptr ? sub->GetPresetAt(p) : nullptr;
    return preset != nullptr ? preset->GetName() : kErrorName;
}

bool PresetTree::IsBankWritable(int b) const {
    Guard lock(guard);
    return IsRealBank(b) && banks[static_cast<size_t>(b)]->writable;
}

std::string PresetTree::getBankPath(int b) const {
    return bankPath(b);
}

std::string PresetTree::bankPath(long b) const {
    // The folder is FICHIER_STRING followed by the decimal position, so bank 2 lives in
    // FICHIER_STRING + "2". These path helpers take no lock and use the position in banks, so they
    // hold only while SortAndRenumber keeps folder numbers in step with positions.
    return lf::Join(settings, settings->saveFolder,
                    std::string(CCPFileIO::FICHIER_STRING).append(std::to_string(b)));
}

std::string PresetTree::subBankPath(long b, long s) const {
    return lf::Join(settings, bankPath(b), std::string(CCPFileIO::BANQUE_STRING).append(std::to_string(s)));
}

std::string PresetTree::presetPath(long b, long s, long p) const {
    return lf::Join(settings, subBankPath(b, s),
                    std::string(CCPFileIO::INSTRUMENT_STRING).append(std::to_string(p)));
}

// --- Unique names ---

bool PresetTree::MakeUniqueName(const char* requested, bool emptyGivesDefault,
                                const std::function<bool(const std::string&)>& taken, std::string& unique) {
    // A null request fails. A name that cannot be stored fails too, unless emptyGivesDefault
    // holds, in which case it is treated as empty and gets the default name.
    if (requested == nullptr) {
        return false;
    }
    std::string found = requested;
    if (!lf::IsStorableName(requested)) {
        if (!emptyGivesDefault) {
            return false;
        }
        found.clear();
    }
    if (found.empty()) {
        const std::string base = CCPFileIO::DEFAULT_NAME;
        // The condition assigns found before testing it, so the loop ends on the first free
        // number. If DEFAULT_NAME0 and DEFAULT_NAME1 are taken, the result is DEFAULT_NAME2.
        for (int k = 0; taken(found = base + std::to_string(k)); ++k) {
        }
    } else if (taken(found)) {
        // Numbered as the library reads the name back: "My Pads0" would come back as "My" again.
        const std::string base = lf::StoredName(found);
        for (int k = 0; taken(found = base + std::to_string(k)); ++k) {
        }
    }
    // The length is checked after numbering, so a name one character short of the limit can still
    // fail once a suffix is added. This keeps copyOut inside the caller's buffer.
    if (found.size() >= static_cast<size_t>(kNameBufferSize)) {
        return false;
    }
    unique = found;
    return true;
}

void PresetTree::RefuseName(const char* message) {
    {
        // The lock is taken only to read the depth and queue the message. It is released before a
        // box is shown directly.
        Guard lock(guard);
        // Held now, the lock tells: a ReadLock that lives is the calling thread's.
        if (readLockDepth > 0) {
            deferredRefusals.emplace_back(message);
            return;
        }
    }
    ShowRefusal(message);
}

void PresetTree::ShowRefusal(const std::string& message) {
    // With no dialogs installed, the refusal is dropped without a word. The shared_ptr keeps the
    // dialogs alive for the whole call.
    if (const std::shared_ptr<PresetDialogs> dialogs = PresetDialogs::current()) {
        dialogs->showMessageBox(kRefusedNameTitle, juce::String::fromUTF8(message.c_str()));
    }
}

const char* PresetTree::RenameRefusal(const std::string& current, const char* name,
                                      bool readsBackLikeASibling) {
    // No refusal, so the caller goes on as for any accepted name.
    if (current == name) {
        return nullptr; // the name it bears: nothing new for the library to keep
    }
    if (readsBackLikeASibling) {
        return kTakenNameMessage;
    }
    // The length limit is checked only when the name is not taken.
    return std::strlen(name) >= static_cast<size_t>(kNameBufferSize) ? kRefusedNameMessage : nullptr;
}

// except is the bank's own index when renaming and -1 when creating.
bool PresetTree::BankNameTaken(const std::string& name, int except) const {
    // "All" is the bank that lists every preset: a real bank read back so would stand for it wherever a
    // bank is found by its name (the position's names, the save's search).
    return lf::StoredName(name) == kAllBankName ||
           readsBackLikeAnother(
               nbBanks(), [this](int i) { return banks[static_cast<size_t>(i)]->GetName(); }, name, except);
}

// --- Creating ---

int PresetTree::CreerRepertoireFichier(char* name, char* subBankName, char* presetName) {
    // Null buffers fail at once, without a refusal box.
    if (name == nullptr || subBankName == nullptr || presetName == nullptr) {
        return -1;
    }
    {
        // The scope ends before RefuseName, so this call's Guard is let go before the refusal is
        // shown or queued.
        Guard lock(guard);
        std::string bank, sub, preset;
        const auto bankTaken = [this](const std::string& n) { return BankNameTaken(n, -1); };
        // The new bank's sub-bank and preset have their scopes to themselves.
        if (MakeUniqueName(name, true, bankTaken, bank) &&
            MakeUniqueName(subBankName, true, neverTaken, sub) &&
            MakeUniqueName(presetName, true, neverTaken, preset)) {
            // On success the chosen names are copied back into name, subBankName and presetName,
            // up to kNameBufferSize bytes each.
            return CreateBank(bank, sub, preset, name, subBankName, presetName);
        }
    }
    RefuseName(kRefusedNameMessage);
    return -1;
}

int PresetTree::CreerRepertoireBanque(char* name, char* presetName, int b) {
    if (name == nullptr || presetName == nullptr) {
        return -1;
    }
    {
        Guard lock(guard);
        if (!IsRealBank(b)) {
            return -1;
        }
        const CBank* bank = banks[static_cast<size_t>(b)].get();
        // Sub-bank names need to be unique only inside their own bank.
        const auto subTaken = [bank](const std::string& n) {
            return readsBackLikeAnother(
                bank->GetNbSubBank(), [bank](int i) { return bank->GetSubBankAt(i)->GetName(); }, n);
        };
        std::string sub, preset;
        if (MakeUniqueName(name, true, subTaken, sub) &&
            MakeUniqueName(presetName, true, neverTaken, preset)) {
            return CreateSubBank(sub, preset, b, name, presetName);
        }
    }
    RefuseName(kRefusedNameMessage);
    return -1;
}

int PresetTree::CreerRepertoireInstrument(char* name, int b, int s) {
    if (name == nullptr) {
        return -1;
    }
    {
        Guard lock(guard);
        const CSubBank* sub = GetRealSubBank(b, s);
        if (sub == nullptr) {
            return -1;
        }
        const auto presetTaken = [sub](const std::string& n) {
            return readsBackLikeAnother(
                sub->GetNbPresets(), [sub](int i) { return sub->GetPresetAt(i)->GetName(); }, n);
        };
        std::string preset;
        if (MakeUniqueName(name, true, presetTaken, preset)) {
            return CreatePreset(preset, b, s, name);
        }
    }
    RefuseName(kRefusedNameMessage);
    return -1;
}

int PresetTree::CreateBank(const std::string& name, const std::string& subBankName,
                           const std::string& presetName, char* nameOut, char* subBankOut, char* presetOut) {
    auto bank = std::make_unique<CBank>(settings);
    bank->SetName(name.c_str());
    // AddBank creates the folder at number nbBanks(). Sort may then renumber it, so the bank is
    // found again by name before its sub-bank is made.
    if (const int code = AddBank(std::move(bank), true); code != 0) {
        return code;
    }
    copyOut(nameOut, name);
    Sort();
    const int code =
        CreateSubBank(subBankName, presetName, SearchBankName(name.c_str()), subBankOut, presetOut);
    // The nested creations have already called EndOfChange for the preset list and the sub-bank
    // list. Listeners are told about presets, then sub-banks, then banks, and "All" is rebuilt
    // three times. This call runs even when the sub-bank failed, since the bank itself now exists.
    EndOfChange(List::Bank);
    return code;
}

int PresetTree::CreateSubBank(const std::string& name, const std::string& presetName, int b, char* nameOut,
                              char* presetOut) {
    if (!IsRealBank(b)) {
        return -1;
    }
    CBank* bank = banks[static_cast<size_t>(b)].get();
    const std::string path = getBankPath(b);
    auto sub = std::make_unique<CSubBank>(settings);
    sub->SetName(name.c_str());
    if (const int code = bank->AddSubBank(std::move(sub), path, true); code != 0) {
        return code;
    }
    copyOut(nameOut, name);
    // Sorting renumbers the sub-bank folders, so the new sub-bank's index is looked up by name
    // afterwards.
    bank->Sort(path);
    const int code = CreatePreset(presetName, b, bank->SearchSubBankName(name.c_str()), presetOut);
    EndOfChange(List::SubBank);
    return code;
}

int PresetTree::CreatePreset(const std::string& name, int b, int s, char* nameOut) {
    CSubBank* sub = GetRealSubBank(b, s);
    if (sub == nullptr) {
        return -1;
    }
    const std::string path = getBankPath(b);
    auto preset = std::make_unique<CPreset>();
    preset->SetName(name.c_str());
    if (const int code = sub->AddPreset(std::move(preset), path, s, true); code != 0) {
        return code;
    }
    copyOut(nameOut, name);
    sub->Sort(path, s);
    EndOfChange(List::Preset);
    return 0;
}

// --- Renaming ---

int PresetTree::EcritureNomFichier(const char* name, int b) {
    // The refusal is kept outside the locked scope so that it is shown or queued after this call's
    // Guard is released.
    const char* refusal = nullptr;
    {
        Guard lock(guard);
        if (!lf::IsStorableName(name) || !IsRealBank(b)) {
            return -1;
        }
        CBank* bank = banks[static_cast<size_t>(b)].get();
        refusal = RenameRefusal(bank->name, name, BankNameTaken(name, b));
        if (refusal == nullptr) {
            // The name file is written first. The name in memory changes only when the write
            // succeeds, so a failed write leaves the tree as it was.
            if (const int code = SetBankFileName(name, b); code != 0) {
                return code;
            }
            bank->SetName(name);
            // A new name can move the bank in the order, which renumbers the folders.
            Sort();
            EndOfChange(List::Bank);
            return 0;
        }
    }
    RefuseName(refusal);
    return -1;
}

int PresetTree::EcritureNomBanque(const char* name, int b, int s) {
    const char* refusal = nullptr;
    {
        Guard lock(guard);
        CSubBank* sub = GetRealSubBank(b, s);
        if (!lf::IsStorableName(name) || sub == nullptr) {
            return -1;
        }
        CBank* bank = banks[static_cast<size_t>(b)].get();
        refusal = RenameRefusal(
            sub->name, name,
            readsBackLikeAnother(
                bank->GetNbSubBank(), [bank](int i) { return bank->GetSubBankAt(i)->GetName(); }, name, s));
        if (refusal == nullptr) {
            // Same order as for banks: the file first, then the name in memory, then a re-sort
            // inside the bank.
            if (const int code = SetSubBankFileName(name, b, s); code != 0) {
                return code;
            }
            sub->SetName(name);
            bank->Sort(getBankPath(b));
            EndOfChange(List::SubBank);
            return 0;
        }
    }
    RefuseName(refusal);
    return -1;
}

int PresetTree::EcritureNomInstrument(const char* name, int b, int s, int p) {
    const char* refusal = nullptr;
    {
        Guard lock(guard);
        CSubBank* sub = GetRealSubBank(b, s);
        CPreset* preset = sub != nullptr ? sub->GetPresetAt(p) : nullptr;
        if (!lf::IsStorableName(name) || preset == nullptr) {
            return -1;
        }
        refusal = RenameRefusal(
            preset->name, name,
            readsBackLikeAnother(
                sub->GetNbPresets(), [sub](int i) { return sub->GetPresetAt(i)->GetName(); }, name, p));
        if (refusal == nullptr) {
            // The preset's name file is rewritten before its name in memory, then the sub-bank is
            // re-sorted.
            if (const int code = SetPresetFileName(name, b, s, p); code != 0) {
                return code;
            }
            preset->SetName(name);
            sub->Sort(getBankPath(b), s);
            EndOfChange(List::Preset);
            return 0;
        }
    }
    RefuseName(refusal);
    return -1;
}

// --- Deleting ---

int PresetTree::DeleteBank(int b) {
    Guard lock(guard);
    if (!IsRealBank(b)) {
        // An out-of-range bank is not an error here, and 0 is reported.
        return 0;
    }
    const int code = RemoveBank(b);
    // Sorting runs even when the removal failed, and on success it closes the gap in the folder
    // numbers.
    Sort();
    EndOfChange(List::Bank);
    return code;
}

int PresetTree::DeleteSubBank(int b, int s) {
    Guard lock(guard);
    if (!IsRealBank(b)) {
        return -1;
    }
    CBank* bank = banks[static_cast<size_t>(b)].get();
    const std::string path = getBankPath(b);
    int code = 0;
    // An absent sub-bank changes nothing on disk, but the sort and the notification still run.
    if (bank->GetSubBankAt(s) != nullptr) {
        std::unique_ptr<CSubBank> removed;
        code = bank->RemoveSubBankAt(path, s, removed);
        if (removed != nullptr) {
            // Kept alive because "All" still lists its presets until EndOfChange refreshes "All"
            // and frees the retired objects.
            retiredSubBanks.push_back(std::move(removed));
        }
    }
    bank->Sort(path);
    EndOfChange(List::SubBank);
    return code;
}

int PresetTree::DeletePreset(int b, int s, int p) {
    Guard lock(guard);
    CSubBank* sub = GetRealSubBank(b, s);
    if (sub == nullptr) {
        return 0;
    }
    const std::string path = getBankPath(b);
    int code = 0;
    if (sub->GetPresetAt(p) != nullptr) {
        std::unique_ptr<CPreset> removed;
        code = sub->RemovePresetAt(path, s, p, removed);
        if (removed != nullptr) {
            retiredPresets.push_back(std::move(removed));
        }
    }
    sub->Sort(path, s);
    EndOfChange(List::Preset);
    return code;
}

int PresetTree::RemoveBank(int b) {
    Guard lock(guard);
    if (!IsRealBank(b)) {
        return CCPFileIO::kErrRefused;
    }
    // The folder is removed first. On failure the bank stays in the list.
    if (const int code = DeleteBankFile(b); code != 0) {
        return code;
    }
    // Retired rather than freed, because "All" still points at its presets.
    retiredBanks.push_back(std::move(banks[static_cast<size_t>(b)]));
    banks.erase(banks.begin() + b);
    return 0;
}

int PresetTree::DeleteBankFile(int b) {
    Guard lock(guard);
    if (!IsRealBank(b)) {
        return CCPFileIO::kErrRefused;
    }
    return lf::RemoveFolder(settings, settings->saveFolder, lf::Numbered(CCPFileIO::FICHIER_STRING, b));
}

// --- Sorting and "All" ---

bool PresetTree::CompareBanks(const CBank* a, const CBank* b) {
    // Banks that are not writable, whose name file gets " FACTORY", sort before writable ones.
    // Ties are ordered by name.
    if (a->writable != b->writable) {
        return !a->writable;
    }
    return lf::NameLess(*a, *b);
}

int PresetTree::Sort() {
    Guard lock(guard);
    const int code = lf::SortAndRenumber(settings, settings->saveFolder, CCPFileIO::FICHIER_STRING, banks,
                                         [](const CBank& a, const CBank& b) { return CompareBanks(&a, &b); });
    // Sorting changes positions, and with them the home indices recorded in "All", so "All" is
    // rebuilt.
    RefreshBankAll();
    return code;
}

int PresetTree::SortFiles() {
    Guard lock(guard);
    // This comparator sets no order between any two banks. What the call is for is bringing the
    // folder numbers in line with the positions.
    return lf::SortAndRenumber(settings, settings->saveFolder, CCPFileIO::FICHIER_STRING, banks,
                               [](const CBank&, const CBank&) { return false; });
}

int PresetTree::RenameFileTemp(int from, int to) {
    // Step one of a two-step renumbering moves a numbered folder to a bare number. With a swap of
    // 0 and 1, the two moves to "1" and "0" never meet an existing numbered folder before
    // RenameFile gives the prefix back.
    return lf::RenameEntry(settings, settings->saveFolder, lf::Numbered(CCPFileIO::FICHIER_STRING, from),
                           std::to_string(to));
}

int PresetTree::RenameFile(int k) {
    return lf::RenameEntry(settings, settings->saveFolder, std::to_string(k),
                           lf::Numbered(CCPFileIO::FICHIER_STRING, k));
}

int PresetTree::RefreshBankAll() {
    Guard lock(guard);
    const int code = RefillBankAll();
    // The retired objects are freed only after "All" has been refilled, because only then does it
    // stop pointing into them.
    FreeRetired();
    return code;
}

int PresetTree::RefillBankAll() {
    bankAll->RemoveAllSubBank();
    return FillBankAll();
}

void PresetTree::FreeRetired() {
    // Nothing lists the objects taken out any more, and no reader is inside: they can go.
    retiredPresets.clear();
    retiredSubBanks.clear();
    retiredBanks.clear();
}

int PresetTree::FillBankAll() {
    // Stops at the first error, which leaves "All" partly filled.
    for (int b = 0; b < nbBanks(); ++b) {
        if (const int code = FillSubBankAll(b); code != 0) {
            return code;
        }
    }
    return 0;
}

int PresetTree::FillSubBankAll(int b) {
    if (!IsRealBank(b)) {
        return -1;
    }
    const CBank* bank = banks[static_cast<size_t>(b)].get();
    for (int s = 0; s < bank->GetNbSubBank(); ++s) {
        CSubBank* source = bank->GetSubBankAt(s);
        // Sub-banks that share a name are merged into one: "Pads" in bank 0 and bank 2 become a
        // single sub-bank of "All". New names are appended at the end.
        int merged = bankAll->SearchSubBankName(source->GetName());
        if (merged == -1) {
            auto sub = std::make_unique<CSubBank>(settings);
            sub->SetName(source->GetName());
            // "All" has no folder, so the sub-bank is added with an empty path and no file.
            bankAll->AddSubBank(std::move(sub), std::string(), false);
            merged = bankAll->GetNbSubBank() - 1;
        }
        if (const int code = FillPresetBankAll(b, s, source, bankAll->GetSubBankAt(merged)); code != 0) {
            return code;
        }
    }
    return 0;
}

int PresetTree::FillPresetBankAll(int b, int s, CSubBank* source, CSubBank* merged) {
    if (source == nullptr || merged == nullptr) {
        return -1;
    }
    for (int p = 0; p < source->GetNbPresets(); ++p) {
        CPreset* preset = source->GetPresetAt(p);
        // Each preset records where it lives, so an entry picked in "All" leads back to its bank,
        // sub-bank and index. Every sort makes these values stale, which is why each change ends
        // by refreshing "All".
        preset->homeBank = b;
        preset->homeSubBank = s;
        preset->homePreset = p;
        merged->AddPresetAll(preset);
    }
    return 0;
}

void PresetTree::EndOfChange(List list) {
    // "All" is rebuilt before listeners are told, so they read a tree that is consistent. The
    // session is marked modified last.
    RefreshBankAll();
    switch (list) {
    case List::Bank:
        NotifyBankList();
        break;
    case List::SubBank:
        NotifySubBankList();
        break;
    case List::Preset:
        NotifyPresetList();
        break;
    }
    FileSessionModified();
}

// --- Banks and name files ---

int PresetTree::AddBank(std::unique_ptr<CBank> bank, bool createFile) {
    Guard lock(guard);
    if (bank == nullptr) {
        // A null bank is ignored, and 0 is reported.
        return 0;
    }
    // The new bank takes the next folder number. Its folder is created before the push, so a
    // failed create leaves the list unchanged.
    const int number = nbBanks();
    if (createFile) {
        if (const int code = CreateBankFile(bank->GetName(), number); code != 0) {
            return code;
        }
    }
    bank->folderNumber = number;
    banks.push_back(std::move(bank));
    return 0;
}

int PresetTree::CreateBankFile(const char* name, int k) {
    if (name == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    return lf::CreateFolderWithFiles(settings, settings->saveFolder,
                                     lf::Numbered(CCPFileIO::FICHIER_STRING, k),
                                     {{CCPFileIO::PRESET_NAME, name}});
}

int PresetTree::WriteNameFile(const std::string& path, const std::string& bytes) {
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
    if (const int code = file->Open(path.c_str(), "wb"); code != 0) {
        return code;
    }
    const int written = file->Write(bytes.data(), 1, static_cast<int>(bytes.size()));
    const int closed = file->Close();
    // The write's code wins; the close's code is reported only when the write reported 0.
    return written != 0 ? written : closed;
}

int PresetTree::SetBankFileName(const char* name, int b) {
    Guard lock(guard);
    if (name == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    std::string bytes = name;
    if (IsRealBank(b) && !banks[static_cast<size_t>(b)]->writable) {
        // With a name of "Pads", such a bank's file holds "Pads FACTORY" plus a terminating zero
        // byte. An out-of-range b writes the plain name.
        bytes += " FACTORY";
    }
    bytes.push_back('\0');
    return WriteNameFile(lf::Join(settings, getBankPath(b), CCPFileIO::PRESET_NAME), bytes);
}

int PresetTree::SetSubBankFileName(const char* name, int b, int s) {
    if (name == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    return WriteNameFile(lf::Join(settings, subBankPath(b, s), CCPFileIO::BANQUE_NAME),
                         std::string(name) + '\0');
}

int PresetTree::SetPresetFileName(const char* name, int b, int s, int p) {
    if (name == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    return WriteNameFile(lf::Join(settings, presetPath(b, s, p), CCPFileIO::INSTRUMENT_NAME),
                         std::string(name) + '\0');
}

// --- Name files ---

int PresetTree::ReadNameFile(const std::string& path, std::string* second) {
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
    if (const int code = file->Open(path.c_str(), "rb"); code != 0) {
        return code;
    }
    // The result is left in the member textBuffer, shared by all reads, and cleared first so that
    // an empty file reads as an empty string.
    textBuffer[0] = '\0';
    file->ScanString(textBuffer, kTextBufferSize);
    if (second != nullptr) {
        char token[kTextBufferSize] = {};
        // When asked for, second receives the next string from the same file.
        file->ScanString(token, kTextBufferSize);
        *second = token;
    }
    file->Close();
    // Once the file has opened, 0 is always returned, whatever the scans found.
    return 0;
}

// --- Parameter texts ---

std::unique_ptr<CCPFileIO> PresetTree::OpenParameterText(long b, long s, long p, const char* mode) const {
    Guard lock(guard);
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
    // Returns null when the file cannot be opened; otherwise the caller owns the open file.
    if (file->Open(lf::Join(settings, presetPath(b, s, p), CCPFileIO::PARAMETERS_NAME).c_str(), mode) != 0) {
        return nullptr;
    }
    return file;
}

std::unique_ptr<CCPFileIO> PresetTree::OuvrirFichierMultiPatchLecture(long b, long s, long p) const {
    return OpenParameterText(b, s, p, "rt");
}

std::unique_ptr<CCPFileIO> PresetTree::OuvrirFichierMultiPatchEcriture(long b, long s, long p) const {
    return OpenParameterText(b, s, p, "wb");
}

std::unique_ptr<CCPFileIO> PresetTree::OpenStagedParameterText(std::string& stagedPath) const {
    // The save folder stays where it is: only the folders inside it are renumbered.
    const juce::File staged = TemporarySibling::create(
        DataFile(lf::Join(settings, settings->saveFolder, CCPFileIO::PARAMETERS_NAME)));
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
    stagedPath = staged.getFullPathName().toStdString();
    // The path is already full, so it is opened as an absolute path. Callers write the text, then
    // either place the staged file or discard it.
    if (file->OpenAbsolute(stagedPath.c_str(), "wb") != 0) {
        return nullptr;
    }
    return file;
}

int PresetTree::PlaceStagedParameterText(const std::string& stagedPath, long b, long s, long p) const {
    Guard lock(guard);
    const juce::File staged(juce::String::fromUTF8(stagedPath.c_str()));
    const juce::File target = DataFile(lf::Join(settings, presetPath(b, s, p), CCPFileIO::PARAMETERS_NAME));
    int code = CCPFileIO::kOk;
    // The preset folder may be gone by the time the text is written. That fails with kErrOpen
    // rather than creating the folder.
    if (!target.getParentDirectory().isDirectory()) {
        code = CCPFileIO::kErrOpen;
    } else if (!FileOperations::current().replaceFile(staged, target)) {
        code = CCPFileIO::kErrRefused;
    }
    if (code != CCPFileIO::kOk) {
        // On any failure the staged file is deleted, so that none is left behind in the save
        // folder.
        DiscardStagedParameterText(stagedPath);
    }
    return code;
}

void PresetTree::DiscardStagedParameterText(const std::string& stagedPath) const {
    FileOperations::current().deleteFile(juce::File(juce::String::fromUTF8(stagedPath.c_str())));
}
