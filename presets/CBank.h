#pragma once

#include "presets/CChunk.h"
#include "presets/CSubBank.h"

#include <memory>
#include <string>
#include <vector>

class PluginSpecific;

// A bank of the library and the keeper of its sub-bank folders: path/Bs, each with its name file
// "NomBanque". The sub-banks are kept sorted by name with their folder numbers following the list
// order. path is the bank's folder path (save/Pb). Disk and list stay consistent as in CSubBank.
class CBank {
public:
    static constexpr int kTextBufferSize = 512;

    explicit CBank(PluginSpecific* settings);
    ~CBank();
    CBank(const CBank&) = delete;
    CBank& operator=(const CBank&) = delete;

    int SetName(const char* text);
    const char* GetName() const { return name.c_str(); }

    int GetNbSubBank() const { return static_cast<int>(subBanks.size()); }
    // The sub-bank at index; null outside the list.
    CSubBank* GetSubBankAt(int index) const;
    // Position of the first sub-bank of exactly this name; -1 when none.
    int SearchSubBankName(const char* text) const;

    // Appends the sub-bank with folderNumber = the present count. With create, its folder and name
    // file are made first; when that fails it is not listed (it is destroyed) and the code answered.
    int AddSubBank(std::unique_ptr<CSubBank> subBank, const std::string& path, bool create);
    // Deletes the folder of the sub-bank at position s with all its presets, then takes it out of the
    // list and hands it to removed. -1 for an s outside the list; a failed deletion changes nothing.
    int RemoveSubBankAt(const std::string& path, int s, std::unique_ptr<CSubBank>& removed);
    // Empties the list without touching the disk and hands the sub-banks to the caller (for the "All"
    // bank, whose sub-banks own none of the presets they list).
    std::vector<std::unique_ptr<CSubBank>> RemoveAllSubBank();

    // Makes path/Bs with "NomBanque" holding exactly the name's bytes. On failure nothing of it is
    // left and the code answered: -21 when the folder cannot be made, -1 when the file does not open.
    int CreateSubBankFile(const char* subBankName, const std::string& path, int s);
    // Deletes the folder path/Bs of the sub-bank at list position s with everything in it. -1 when no
    // sub-bank stands at s; -21 (the folder stays whole) when the file system refuses.
    int DeleteSubBankFile(const std::string& path, int s);

    // Inside path: renames "B" + oldNumber to the bare number newNumber; the rename's code.
    static int RenameFileTemp(PluginSpecific* settings, const std::string& path, int oldNumber,
                              int newNumber);
    // Inside path: renames the bare number n to "B" + n; the rename's code.
    static int RenameFile(PluginSpecific* settings, const std::string& path, int n);
    // Renumbers the sub-bank folders of path to the list order; a failed rename changes nothing.
    int SortFiles(const std::string& path);
    // Stable sort by name, then SortFiles; when a rename fails the list keeps its previous order too.
    int Sort(const std::string& path);
    // Byte-wise name order, upper case before lower case.
    static bool CompareSubBanks(const CSubBank* a, const CSubBank* b);

    // Whether save/Pb/NomPreset opens for reading: 0, else -1.
    static int IsBankExisting(PluginSpecific* settings, int b);
    // The number of bank folders: the first b whose name file does not open.
    static int GetNbBank(PluginSpecific* settings);
    // Whether path/Bs/NomBanque opens for reading: 0, else -1.
    static int IsSubBankExisting(PluginSpecific* settings, const std::string& path, int s);
    static int GetNbSubBankFile(PluginSpecific* settings, const std::string& path);
    // Whether path/Bs/Ip/NomInstrument opens for reading: 0, else -1.
    static int IsPresetExisting(PluginSpecific* settings, const std::string& path, int s, int p);
    static int GetNbPrstFile(PluginSpecific* settings, const std::string& path, int s);

    char version[4] = {'0', '0', '0', '0'}; // payload of an exchange file's first chunk
    std::unique_ptr<CChunk> chunk;          // for the exchange files
    char textBuffer[kTextBufferSize] = {};  // scratch text for the exchange files
    int folderNumber = -1;                  // n of the folder "Pn"
    bool writable = true;                   // false for a factory bank
    PluginSpecific* settings;               // not owned
    std::string name = "Bank?";

private:
    std::vector<std::unique_ptr<CSubBank>> subBanks;
};
