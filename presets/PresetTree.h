#pragma once

#include "presets/CBank.h"
#include "presets/CCPFileIO.h"
#include "presets/CChunk.h"
#include "presets/PresetTreeListener.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PluginSpecific;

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
// Threads. Changes come from the host's main thread, but a MIDI program change reads the tree on the
// audio thread. One recursive lock guards the tree: every operation takes it, a change holds it from
// its first step through its notifications, and a reader that keeps names, objects or indices across
// several calls holds a ReadLock around all of them. Objects taken out of the tree are freed only
// under the lock once "All" no longer lists them, so no reader can meet a freed or half-changed bank,
// sub-bank or preset. Names and objects handed out stay valid until the next change: on the thread
// that makes the changes, or while a ReadLock is held.
class PresetTree {
public:
    // A name made unique by the tree, with its number, must fit this many bytes with its terminator;
    // the buffers of the create operations must hold at least this many bytes.
    static constexpr int kNameBufferSize = 128;
    static constexpr int kTextBufferSize = 512;
    static constexpr int kNameListSize = 1024;
    // The refusal of a name whose unique form does not fit, as the editor words it.
    static constexpr const char* kRefusedNameTitle = "Unable to rename";
    static constexpr const char* kRefusedNameMessage = "This name contains invalid characters";
    static constexpr const char* kAllBankName = "All";
    static constexpr const char* kErrorName = "Error";

    // Holds the tree still: no change runs while a ReadLock lives. The audio thread's program change
    // takes one around everything it reads of the tree, the opening of the preset's text included, and
    // lets it go before it reads the text. Taking it waits while a change runs, which lasts as long as
    // that change's folder work.
    class [[nodiscard]] ReadLock {
    public:
        explicit ReadLock(const PresetTree& tree) : lock(tree.guard) {}

    private:
        std::lock_guard<std::recursive_mutex> lock;
    };

    // Builds the banks from the library folders (in folder order) and fills "All"; tells nobody.
    explicit PresetTree(PluginSpecific* settings);
    // Frees the banks still listed and "All"; never a listener.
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
    // Index n ("All") names no bank here. Each create makes its names unique in their scope (see
    // MakeUniqueName) and writes the names used back into the caller's buffers (kNameBufferSize
    // bytes at least). A name whose unique form does not fit kNameBufferSize bytes is refused before
    // anything changes: the editor's message is shown and -1 answered. A null name answers -1.

    // A new user bank holding one sub-bank that holds one preset, sorted into place. Listeners are told
    // of the preset list, the sub-bank list and the bank list, in this order.
    int CreerRepertoireFichier(char* name, char* subBankName, char* presetName);
    // A new sub-bank holding one preset in bank b; -1 for a missing bank. Tells preset, then sub-bank.
    int CreerRepertoireBanque(char* name, char* presetName, int b);
    // A new preset in sub-bank s of bank b; -1 when missing. Tells preset.
    int CreerRepertoireInstrument(char* name, int b, int s);
    // Rename bank b, sub-bank s or preset p, as they are (neither made unique nor checked), then
    // re-sort the level. -1 when missing or for a null name. The name file is rewritten first: when
    // that fails nothing changes and its code is answered.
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

    // Makes a name unique: requested itself when taken(requested) is false, otherwise requested
    // followed by the first number 0, 1, 2, ... that makes it free. An empty requested name gives
    // "Default" followed by the first free number when emptyGivesDefault. False (unique unchanged) for
    // a null name or when the name found does not fit kNameBufferSize bytes with its terminator.
    static bool MakeUniqueName(const char* requested, bool emptyGivesDefault,
                               const std::function<bool(const std::string&)>& taken, std::string& unique);

    // --- Parameter texts ---
    // b, s and p are folder numbers: a real preset's indices, or the home fields of one selected
    // through "All". The text save/Pb/Bs/Ip/Parametres opened with the mode "rt" (reading) or "wb"
    // (replacing it); null when it does not open. The caller reads or writes and closes it.
    std::unique_ptr<CCPFileIO> OuvrirFichierMultiPatchLecture(long b, long s, long p) const;
    std::unique_ptr<CCPFileIO> OuvrirFichierMultiPatchEcriture(long b, long s, long p) const;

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

    // Builds the banks from the folders save/P0, save/P1, ... up to the first without a name file.
    int BuildFromFolders();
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

    enum class List { Bank, SubBank, Preset };
    // The end of every create, rename and delete: refresh of "All", then the listeners of that list.
    void EndOfChange(List list);
    void Notify(void (PresetTreeListener::*callback)());
    // Shows the refusal of a name; called without the lock.
    static void RefuseName();

    mutable std::recursive_mutex guard;
    std::vector<std::unique_ptr<CBank>> banks;  // the real banks, in index order
    std::vector<PresetTreeListener*> listeners; // registration order; not owned
    std::unique_ptr<CBank> bankAll;             // "All": owns its merged sub-banks, not their presets
    // Taken out of the lists; freed by the next refresh of "All", once nothing lists them any more.
    std::vector<std::unique_ptr<CBank>> retiredBanks;
    std::vector<std::unique_ptr<CSubBank>> retiredSubBanks;
    std::vector<std::unique_ptr<CPreset>> retiredPresets;
};
