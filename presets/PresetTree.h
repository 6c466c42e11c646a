#pragma once

#include "presets/CBank.h"
#include "presets/CCPFileIO.h"
#include "presets/CChunk.h"
#include "presets/PresetTreeListener.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class PluginSpecific;
class RecoveredItems;

// The process-wide view of the preset library: every bank of the "save" folder with its sub-banks and
// presets, in one order addressed by index, followed by the aggregate bank "All". With n real banks,
// indices 0..n-1 are the banks (factory banks first, then user banks, each by byte-wise name) and
// index n is "All"; any other index names no bank. The bank at index i lives in the folder save/Pi.
//
// "All" is never on disk. It holds one sub-bank per distinct sub-bank name of the real banks, in order
// of first appearance, each listing the real banks' own presets of that name in bank order; every
// preset it lists carries its place (bank, sub-bank, preset index) in its home fields.
//
// Every change of the library goes through the tree: it changes folders and objects together, keeps
// each bank's folder number equal to its index, refreshes "All" and then tells the listeners. A change
// whose folder work fails leaves the library as it was and answers the file layer's code.
//
// On disk beside the folders, the tree keeps a cache of the library's names, "xqbt.dat" in the data
// directory (TreeCache.cpp), and a few session files through which processes sharing the data directory
// find each other (TreeSessions.cpp): files beginning with "running" in the session folder (the product
// id) count the sessions, empty "modified<n>" files tell session n that the library changed, and an empty
// "session.dat" left by a run of exactly one session lets the next start read the cache. The library check
// (LibraryCheck.cpp) repairs the save folder; what it takes out of the library is moved into
// "recovered/<date and time>/" of the data directory, never deleted.
//
// Threads. Changes come from the host's main thread, but a MIDI program change reads the tree on the
// audio thread. One recursive lock guards the tree: every operation takes it, a change holds it from
// its first step through its notifications (its folder work included), and a reader that keeps names,
// objects or indices across several calls holds a ReadLock around all of them. The audio thread only
// tries it (see ReadLock), so that it never waits for another thread's disk work. Objects taken out
// of the tree are freed only under the lock once "All" no longer lists them, so no reader can meet a
// freed or half-changed bank, sub-bank or preset. Names and objects handed out stay valid until the
// next change: on the thread that makes the changes, or while a ReadLock is held.
class PresetTree {
public:
    // A name made unique by the tree, with its number, must fit this many bytes with its terminator;
    // the buffers of the create operations must hold at least this many bytes.
    static constexpr int kNameBufferSize = 128;
    static constexpr int kTextBufferSize = 512;
    static constexpr int kNameListSize = 1024;
    // The refusals of a name, as the editor words them: one the library cannot keep (longer than
    // kNameBufferSize - 1 bytes, or whose unique form does not fit), and a rename to a name that would
    // read back like a sibling's.
    static constexpr const char* kRefusedNameTitle = "Unable to rename";
    static constexpr const char* kRefusedNameMessage = "This name contains invalid characters";
    static constexpr const char* kTakenNameMessage = "This name is already taken. Please choose another one.";
    static constexpr const char* kAllBankName = "All";
    static constexpr const char* kErrorName = "Error";

    // Holds the tree still: no change runs while a ReadLock lives. Taking it waits while a change runs,
    // which lasts as long as that change's folder work; the audio thread therefore only tries it
    // (std::try_to_lock), which never waits, and leaves for a later block what needs the tree when it
    // is busy. A ReadLock the thread holds already is taken again at once, tried or not. A name refused
    // by a change made inside a ReadLock is shown once the thread's outermost ReadLock is let go (see
    // RefuseName).
    class [[nodiscard]] ReadLock {
    public:
        explicit ReadLock(const PresetTree& tree);
        ReadLock(const PresetTree& tree, std::try_to_lock_t);
        ~ReadLock();
        ReadLock(const ReadLock&) = delete;
        ReadLock& operator=(const ReadLock&) = delete;
        // Whether the lock is held (always, unless tried while another thread held it).
        bool held() const { return owned; }

    private:
        const PresetTree& tree;
        bool owned;
    };

    // Takes this session's number (the session count plus one), runs the start-of-run step
    // (CheckSessionFileLaunch), builds the banks from the tree cache when it may be read and is whole,
    // otherwise from the library folders in folder order (rewriting the cache), and fills "All"; tells
    // nobody. The plug-in makes the tree under its creation lock.
    explicit PresetTree(PluginSpecific* settings);
    // Rewrites the tree cache from the folders as they are on disk, runs the end-of-run step
    // (CheckSessionFileQuit), then frees the banks still listed and "All"; never a listener.
    ~PresetTree();
    PresetTree(const PresetTree&) = delete;
    PresetTree& operator=(const PresetTree&) = delete;

    // --- Listeners ---

    // Appends the listener (not owned); one listed already is appended again.
    void AddPresetTreeListener(PresetTreeListener* listener);
    // Removes the first entry equal to the listener; nothing when it is not listed.
    void RemovePresetTreeListener(PresetTreeListener* listener);
    // Empties the listener list and the bank list, freeing the banks and emptying "All" (the last
    // plug-in instance calls it just before it destroys the tree).
    void ClearAll();
    // Call BankListChanged, SubBankListChanged or PresetListChanged on every listener, in list order.
    void NotifyBankList();
    void NotifySubBankList();
    void NotifyPresetList();

    // --- Counts and names ---

    // n, the number of real banks.
    int GetNbBank() const;
    // n + 1: the banks and "All".
    int GetNbrFichiers() const;
    // The bank at index b, "All" for b = n; null for any other index.
    CBank* GetBankAt(int b) const;
    // Index of the first real bank of exactly this name; -1 when none ("All" is not searched).
    int SearchBankName(const char* text) const;
    // Sub-banks of bank b (of "All" for b = n); 0 for a missing bank.
    int GetNbSubBank(long b) const;
    int GetNbrBanque(int b) const { return GetNbSubBank(b); }
    // Presets of sub-bank s of bank b. For b = n the merged sub-bank's count, 0 when "All" has no
    // sub-bank s; otherwise -1 when the bank or the sub-bank is missing.
    int GetNbPresets(long b, long s) const;
    int GetNbrInstrument(int b, int s) const { return GetNbPresets(b, s); }
    // "All" for b = n, the bank's name, "Error" for a missing bank.
    const char* GetBankName(int b) const;
    const char* lectureNomFichier(int b) const { return GetBankName(b); }
    // The sub-bank's name ("All"'s merged sub-bank for b = n); "Error" when missing.
    const char* GetSubBankName(int b, int s) const;
    const char* lectureNomBanque(int b, int s) const { return GetSubBankName(b, s); }
    // The preset's name; "Error" when missing.
    const char* GetPresetName(int b, int s, int p) const;
    const char* lectureNomInstrument(int b, int s, int p) const { return GetPresetName(b, s, p); }
    // False for "All" and for a missing bank, else the bank's writable flag (false: factory bank).
    bool IsBankWritable(int b) const;
    // The folder path of bank index b, save/Pb, for any b.
    std::string getBankPath(int b) const;

    // --- Changes ---
    // Index n ("All") names no bank here. A name is taken in its scope (the banks, the sub-banks of a
    // bank, the presets of a sub-bank) when an item there bears a name that the library reads back
    // like it (library_folders::StoredName): "Factory Extras" and "Factory", "My Pads" and "My Bank"
    // would be two of one name from the next start on. Among the banks a name read back as "All"
    // ("All", "All Things") is taken too: the bank that lists every preset bears it. Each create makes
    // its names unique in their scope (see MakeUniqueName: "Factory Extras" beside "Factory" becomes
    // "Factory0", "All" among the banks "All0") and writes the names used back into the caller's
    // buffers (kNameBufferSize bytes at least). A name whose unique form does not fit kNameBufferSize
    // bytes is refused before anything changes: the editor's message (kRefusedNameMessage) is shown
    // and -1 answered. A null name answers -1.

    // A new user bank holding one sub-bank that holds one preset, sorted into place. Listeners are told
    // of the preset list, the sub-bank list and the bank list, in this order.
    int CreerRepertoireFichier(char* name, char* subBankName, char* presetName);
    // A new sub-bank holding one preset in bank b; -1 for a missing bank. Tells preset, then sub-bank.
    int CreerRepertoireBanque(char* name, char* presetName, int b);
    // A new preset in sub-bank s of bank b; -1 when missing. Tells preset.
    int CreerRepertoireInstrument(char* name, int b, int s);
    // Rename bank b, sub-bank s or preset p, as they are (never made unique), then re-sort the level.
    // -1 when missing, and for a null name or one that the library would read back empty, "." or ".."
    // (library_folders::IsStorableName). A new name that another item of the scope takes (the same
    // name, or one read back alike; for a bank, one read back as "All"), or one longer than
    // kNameBufferSize - 1 bytes, is refused as the editor refuses a name: its message is shown
    // (kTakenNameMessage, kRefusedNameMessage), nothing changes and -1 is answered. The name the item
    // bears already passes, whatever its siblings (a bank of an older library may bear "All"): the
    // save writes it again after every write. The name file is rewritten first: when that fails
    // nothing changes and its code is answered.
    int EcritureNomFichier(const char* name, int b);
    int EcritureNomBanque(const char* name, int b, int s);
    int EcritureNomInstrument(const char* name, int b, int s, int p);
    // Delete bank b with its folder tree; 0 and no change for a missing bank.
    int DeleteBank(int b);
    int SuprimeRepertoireFichier(int b) { return DeleteBank(b); }
    // Delete a sub-bank; -1 for a missing bank. An s out of range deletes nothing, but the level is
    // still re-sorted and the listeners told.
    int DeleteSubBank(int b, int s);
    int SuprimeRepertoireBanque(int b, int s) { return DeleteSubBank(b, s); }
    // Delete a preset; 0 and no change for a missing bank or sub-bank. A p out of range deletes nothing,
    // but the level is still re-sorted and the listeners told.
    int DeletePreset(int b, int s, int p);
    int SuprimeRepertoireInstrument(int b, int s, int p) { return DeletePreset(b, s, p); }
    // Stable sort of the banks in the bank order, renumbering of their folders (SortFiles), refresh of
    // "All"; tells nobody. SortFiles' answer: when a rename fails, list and folders stay as they were.
    int Sort();
    // Refills "All" from the real banks and frees what the tree took out of its lists; tells nobody.
    int RefreshBankAll();
    // Builds the bank list again from the library folders as they are on disk (another process may
    // have changed them), rewriting the cache, refills "All" and tells the listeners of the bank, the
    // sub-bank and the preset lists; BuildTreeFile's result.
    int ReadFolders();

    // --- Supporting operations ---

    // Appends the bank with folder number n. With createFile its folder save/Pn and name file are made
    // first (CreateBankFile); when that fails the bank is not listed (it is destroyed) and the code
    // answered. Nothing for a null bank. Neither sorts nor refreshes "All".
    int AddBank(std::unique_ptr<CBank> bank, bool createFile);
    // Makes save/Pk with "NomPreset" holding exactly the name's bytes; on failure nothing of it is left
    // and the code answered.
    int CreateBankFile(const char* name, int k);
    // Rewrite save/Pb/NomPreset with the name and a NUL byte, for a factory bank the name, " FACTORY"
    // and a NUL byte; the two others rewrite save/Pb/Bs/NomBanque and save/Pb/Bs/Ip/NomInstrument with
    // the name and a NUL byte. The first failing step's code (open, write, close); a failed write leaves
    // the old file.
    int SetBankFileName(const char* name, int b);
    int SetSubBankFileName(const char* name, int b, int s);
    int SetPresetFileName(const char* name, int b, int s, int p);
    // Deletes the folder tree of bank b and takes the bank out of the list, to be freed by the next
    // refresh of "All". -21 for a missing bank; when the folder cannot be removed the bank stays listed
    // and the code is answered.
    int RemoveBank(int b);
    // Deletes the folder save/Pb with everything in it: it leaves its place in one rename, so a failure
    // leaves it whole. -21 for a missing bank or when the file system refuses.
    int DeleteBankFile(int b);
    // Inside the save folder: renames "P" + from to the bare number to; the rename's code.
    int RenameFileTemp(int from, int to);
    // Inside the save folder: renames the bare number k to "P" + k; the rename's code.
    int RenameFile(int k);
    // Renames the bank folders so that each bank's folder number is its index (two phases through
    // bare-number names); when a rename fails every rename is undone and its code answered.
    int SortFiles();
    // The bank order: factory banks before user banks, each kind by byte-wise name. A strict weak
    // ordering, so the stable sort gives one order whatever the previous one.
    static bool CompareBanks(const CBank* a, const CBank* b);

    // Makes a name unique: requested itself when taken(requested) is false, otherwise what the library
    // reads back of requested (library_folders::StoredName) followed by the first number 0, 1, 2, ...
    // that makes it free ("Bass" gives "Bass0", "My Pads" gives "My0"). A requested name that is no name
    // (read back empty, "." or "..": library_folders::IsStorableName) gives "Default" followed by the first
    // free number when emptyGivesDefault, and is refused otherwise. False (unique unchanged) for a null
    // or refused name, or when the name found does not fit kNameBufferSize bytes with its terminator.
    static bool MakeUniqueName(const char* requested, bool emptyGivesDefault,
                               const std::function<bool(const std::string&)>& taken, std::string& unique);

    // --- Tree cache "xqbt.dat" (the settings' treeCacheFile) ---
    // A stream of chunk records: the brand id with treeVersion, "NBBK" and the bank count, then per bank
    // in folder order "BANK" name, "TYPE" "FACTORY" or "USER", "NBSB" count, per sub-bank "SBNK" name and
    // "NBPR" count, per preset "PRST" name. Counts are decimal text of at least two digits; names are the
    // first tokens of the name files, without terminator. Every operation answers 0 or the first error:
    // -1 a name file or the cache does not open, -2 a record comes short, -5 a count below 1 (or no
    // number), -6 a record longer than 512 bytes.

    // Rewrites the cache from the folders (counted as CBank::GetNbBank and its kin count them). With
    // build, every bank, sub-bank and preset written is also made and appended to the tree (without
    // files), which is how the tree is built from the folders; a bank or sub-bank whose writing failed is
    // not appended. A cache that cannot be written whole is deleted rather than left stale; the scan and
    // the building go on all the same. The writer's result.
    int BuildTreeFile(bool build);
    // The writer on an open file (the chunk stays bound to it).
    int BuildTreeFile(CCPFileIO* file, bool build);
    // Write bank b, sub-bank s of bank b, preset p of sub-bank s with everything below it; the CBank or
    // CSubBank is the object being built, null when not building.
    int BuildBankCacheFile(int b, bool build);
    int BuildSubBankCacheFile(CBank* bank, int b, int s);
    int BuildPresetCacheFile(int b, CSubBank* subBank, int s, int p);
    // Builds the tree from the cache when it opens and rebuildFromFolders is clear, otherwise from the
    // folders (BuildTreeFile with build); that result.
    int BuildTreeCache();
    // Reads an open cache into the tree: treeVersion from the opening record, then the banks, appended
    // (without files) as they are read. Records are taken by position whatever their ids; the first
    // failure ends the read, and a bank or sub-bank whose reading failed is not appended. Bytes after
    // the last record are ignored; a name longer than 511 bytes is cut.
    int BuildTreeCache(CCPFileIO* file);
    // Read one bank, sub-bank or preset with everything below it, make it and append it to the tree,
    // the bank or the sub-bank.
    int BuildBankCache(int b);
    int BuildSubBankCache(CBank* bank);
    int BuildPresetCache(CSubBank* subBank);

    // --- Sessions ---
    // The session count: files of the session folder (named by the product id) whose names begin with
    // "running", letter case counting. No part of the system writes them, so it is 0 in normal operation.
    int GetNbSessions();
    // Start of run: deletes "session.dat" when it is there (the cache is then kept and read), otherwise
    // deletes the cache, so that the tree is built from the folders. 0.
    int CheckSessionFileLaunch();
    // End of run, after the cache was rewritten: with exactly one session, leaves an empty
    // "session.dat". 0.
    int CheckSessionFileQuit();
    // After every create, rename and delete: with a session count n other than 1, makes the change
    // marker of every session 1..n but this one. 0.
    int FileSessionModified();
    // The empty change marker "modified<n>" of the data directory: make it (the open's code), whether it
    // opens for reading, delete it (the delete's code).
    int CreateMSF(int n);
    bool IsMSFExisting(int n);
    int RemoveMSF(int n);
    // The reload, called from the editor's idle: with two sessions or more and this session's marker
    // present, rewrites the cache from the folders, reads it back into an emptied bank list (from the
    // folders when the cache cannot be read whole), deletes the marker, refreshes "All" and tells the
    // listeners of the bank, sub-bank and preset lists, in this order. Holds the tree's lock throughout,
    // so a reader under a ReadLock finishes with the old banks before they go. 0.
    int UpdateSessionTree();

    // --- Library check ---
    // Repairs the save folder, each level and everything below it: files that are not the level's own
    // and unexpected sub-folders are moved (with their content) into "recovered/<date and time>/" of the
    // data directory under the path they had, missing name files are written with default names, an
    // empty level gets its first sub-folder, and the numbered sub-folders are renamed to 0..n-1 in the
    // order of their numbers. Listings of any length are taken whole. A step the file system refuses
    // leaves its entry as it is and the check goes on. When the check changed the folders, the tree is
    // built again from them and the listeners told (bank, sub-bank, preset lists), so that no later
    // change writes into a folder the tree did not know. Each takes the tree's lock; the plug-in runs
    // CheckRootDir under its creation lock. 0.
    int CheckRootDir();
    int CheckBankDir(int b);
    int CheckSubBankDir(int b, int s);
    int CheckPresetDir(int b, int s, int p);
    // The folder of the data directory that receives what the check takes out of the library.
    static constexpr const char* kRecoveredFolder = "recovered";

    // --- Parameter texts ---
    // b, s and p are folder numbers: a real preset's indices, or the home fields of one selected
    // through "All". The text save/Pb/Bs/Ip/Parametres opened with the mode "rt" (reading) or "wb"
    // (replacing it); null when it does not open. The caller reads or writes and closes it.
    std::unique_ptr<CCPFileIO> OuvrirFichierMultiPatchLecture(long b, long s, long p) const;
    std::unique_ptr<CCPFileIO> OuvrirFichierMultiPatchEcriture(long b, long s, long p) const;
    // A text written without the tree's lock, which would hold every reader (a program change on the
    // audio thread among them) for the time of the disk write, then put in its preset's place under
    // the lock. The staged file lies in the save folder, which no change renumbers, under a hidden
    // sibling's name that no walk of the library takes for an entry (TemporarySibling; the library
    // check deletes one a killed save left). OpenStagedParameterText opens a new one for writing
    // ("wb") and gives its full path; null when it does not open. PlaceStagedParameterText puts it in
    // the place of save/Pb/Bs/Ip/Parametres in one step: 0; kErrOpen when the preset's folder is not
    // there; kErrRefused when the file system refuses. The staged file is gone afterwards whatever the
    // answer, and DiscardStagedParameterText deletes one that is not to be placed.
    std::unique_ptr<CCPFileIO> OpenStagedParameterText(std::string& stagedPath) const;
    int PlaceStagedParameterText(const std::string& stagedPath, long b, long s, long p) const;
    void DiscardStagedParameterText(const std::string& stagedPath) const;
    // The count of the changes the tree told its listeners of. Read under a ReadLock, it dates the tree
    // as the reader saw it: a later reading that differs follows a change of the tree between them.
    unsigned Generation() const;

    // --- Fields of the tree cache and the session markers ---
    int sessionNumber = 0;                      // this process's session number
    char treeVersion[4] = {'0', '0', '0', '0'}; // version of the tree cache
    char textBuffer[kTextBufferSize] = {};      // scratch text: name tokens, cache records
    std::vector<std::array<char, CCPFileIO::kListNameSize>> nameList; // folder listings
    std::unique_ptr<CChunk> chunk;                                    // the tree cache's records
    bool rebuildFromFolders = false; // build from the folders even with a cache
    bool sessionUpdateBusy = false;  // a reload from another session runs
    PluginSpecific* settings;        // not owned

private:
    int nbBanks() const { return static_cast<int>(banks.size()); }
    bool IsRealBank(long b) const { return b >= 0 && b < nbBanks(); }
    std::string bankPath(long b) const;
    std::string subBankPath(long b, long s) const;
    std::string presetPath(long b, long s, long p) const;
    CSubBank* GetRealSubBank(long b, long s) const;
    CSubBank* GetAnySubBank(long b, long s) const;

    // Reads the first token of a name file into textBuffer and, when second is not null, the second
    // token into *second (empty when there is none). The open's code.
    int ReadNameFile(const std::string& path, std::string* second);

    int FillBankAll();
    int FillSubBankAll(int b);
    int FillPresetBankAll(int b, int s, CSubBank* source, CSubBank* merged);

    // The create steps, under the lock, with names already unique; each writes the name used into its
    // buffer (when not null) once its level is made.
    int CreateBank(const std::string& name, const std::string& subBankName, const std::string& presetName,
                   char* nameOut, char* subBankOut, char* presetOut);
    int CreateSubBank(const std::string& name, const std::string& presetName, int b, char* nameOut,
                      char* presetOut);
    int CreatePreset(const std::string& name, int b, int s, char* nameOut);

    // Writes a name file through a file object of its own: open ("wb"), write, close.
    int WriteNameFile(const std::string& path, const std::string& bytes);
    std::unique_ptr<CCPFileIO> OpenParameterText(long b, long s, long p, const char* mode) const;

    // Cache records: write the id with the bytes (at most 512 of them), with textBuffer, with a count as
    // "%.2d" text; read the next record, its text into textBuffer, its count.
    int WriteRecord(const char* id, const char* data, size_t length);
    int WriteTextRecord(const char* id);
    int WriteCountRecord(const char* id, int count);
    int ReadTextRecord(const char* id);
    int ReadCountRecord(const char* id, int& count);
    // The first four bytes of the brand id, padded with zero bytes.
    std::array<char, CChunk::kIdSize> BrandRecordId() const;
    // Opens the cache for reading and reads it into the tree: the reader's result, none when the cache
    // does not open.
    std::optional<int> ReadTreeCache();

    // The names of the files (or of the folders) directly inside path: listed into nameList, through a
    // larger table when the folder holds more entries than nameList.
    std::vector<std::string> ListFolder(const std::string& path, bool folders);
    // Puts every bank into retiredBanks and empties the bank list.
    void RetireBanks();
    // The end of a replacement of the whole bank list: refill "All", tell the listeners of the three
    // lists, then free the old objects.
    void BanksReplaced();

    // The library check of one level: the steps shared by the save folder, a bank and a sub-bank.
    struct CheckLevel;
    void CheckFolder(const CheckLevel& level, const std::function<void(int)>& checkBelow);
    // Moves the entry name of folder into the recovered folder; notes a change when it moved.
    void RecoverEntry(const std::string& folder, const std::string& name);
    // Writes a file of the check with exactly these bytes; notes a change when it was written.
    void WriteCheckFile(const std::string& path, const std::string& bytes);
    // The file or folder at path, relative to the data directory.
    juce::File DataFile(const std::string& path) const;
    // Runs check under the lock when the folder exists. The outermost check makes the keeper of the
    // recovered items, and at its end builds the tree again when the folders changed.
    void RunCheck(const std::string& folder, const std::function<void()>& check);
    bool BeginCheck();
    void EndCheck(bool outermost);

    enum class List { Bank, SubBank, Preset };
    // The end of every create, rename and delete: refresh of "All", then the listeners of that list, then
    // the marking of the other sessions (FileSessionModified).
    void EndOfChange(List list);
    void Notify(void (PresetTreeListener::*callback)());
    // RefreshBankAll's two halves: refill "All" from the banks; free what the tree took out of its lists.
    int RefillBankAll();
    void FreeRetired();
    // Shows the refusal of a name with this message, after the change let its own lock go. A change
    // made inside a ReadLock of the caller (a save holds one across the renames it makes) leaves the
    // message to be shown once the caller's outermost ReadLock is let go: no dialog is shown under the
    // tree's lock.
    void RefuseName(const char* message);
    static void ShowRefusal(const std::string& message);
    // The message refusing the rename of an item named current to name, null when the rename may go on;
    // readsBackLikeASibling: whether another item of its scope bears a name read back like name.
    static const char* RenameRefusal(const std::string& current, const char* name,
                                     bool readsBackLikeASibling);
    // Whether a bank may not take name: read back as "All", or like the name of a real bank other than
    // the one at except (-1: none). Called under the lock.
    bool BankNameTaken(const std::string& name, int except) const;

    mutable std::recursive_mutex guard;
    // Under the lock: how deep the holder's ReadLocks are nested, the refusals waiting for its outermost
    // one to go, and the count of changes told (Generation).
    mutable int readLockDepth = 0;
    mutable std::vector<std::string> deferredRefusals;
    unsigned generation = 0;
    std::vector<std::unique_ptr<CBank>> banks;  // the real banks, in index order
    std::vector<PresetTreeListener*> listeners; // registration order; not owned
    std::unique_ptr<CBank> bankAll;             // "All": owns its merged sub-banks, not their presets
    // Taken out of the lists; freed by the next refresh of "All", once nothing lists them any more.
    std::vector<std::unique_ptr<CBank>> retiredBanks;
    std::vector<std::unique_ptr<CSubBank>> retiredSubBanks;
    std::vector<std::unique_ptr<CPreset>> retiredPresets;
    // The library check running: its keeper of recovered items, whether it changed the folders.
    std::unique_ptr<RecoveredItems> recovered;
    bool checkChanged = false;
};
