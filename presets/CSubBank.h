#pragma once

#include "presets/CPreset.h"

#include <memory>
#include <string>
#include <vector>

class PluginSpecific;

// A sub-bank of the library and the keeper of its preset folders: path/Bs/Ip, each with its name file
// "NomInstrument" and its parameter text "Parametres". The presets are kept sorted by name with their
// folder numbers following the list order. Below, path is a bank folder path (save/Pb), s the
// sub-bank's folder number and p a preset's.
//
// A sub-bank owns the presets added with AddPreset; those listed with AddPresetAll (the sub-banks of
// the "All" bank) belong to other sub-banks and are never destroyed here. Disk and list stay
// consistent: a preset joins the list only once its folder is made, leaves it only once its folder
// is gone, and a failed rename or removal leaves both as they were.
class CSubBank {
public:
    explicit CSubBank(PluginSpecific* settings);
    ~CSubBank();
    CSubBank(const CSubBank&) = delete;
    CSubBank& operator=(const CSubBank&) = delete;

    int SetName(const char* text);
    const char* GetName() const { return name.c_str(); }

    int GetNbPresets() const { return static_cast<int>(presets.size()); }
    // The preset at index; null outside the list.
    CPreset* GetPresetAt(int index) const;
    // Position of the first preset of exactly this name; -1 when none.
    int SearchPresetName(const char* text) const;

    // Appends the preset with folderNumber = the present count. With create, its folder and files are
    // made first; when that fails the preset is not listed (it is destroyed) and the code is answered.
    int AddPreset(std::unique_ptr<CPreset> preset, const std::string& path, int s, bool create);
    // Lists a preset owned elsewhere, without number or files (the "All" bank's sub-banks).
    void AddPresetAll(CPreset* preset);
    // Destroys the presets this sub-bank owns and empties the list; 0.
    int ClearPresets();

    // Makes path/Bs/Ip with "NomInstrument" holding exactly the name's bytes and an empty
    // "Parametres" (existing ones are replaced). On failure nothing of it is left and the code
    // answered: -21 when the folder cannot be made, -1 when a file does not open.
    int CreatePresetFile(const char* presetName, const std::string& path, int s, int p);
    // Deletes the folder path/Bs/Ip with its content. -21 (the folder stays whole) on failure.
    int DeletePresetFile(const std::string& path, int s, int p);
    // Deletes the folder of the preset at position p, then takes it out of the list and hands it to
    // removed (null for a preset owned elsewhere); the caller frees it once nothing lists it any more.
    // -1 for a p outside the list; a failed deletion changes nothing and answers its code.
    int RemovePresetAt(const std::string& path, int s, int p, std::unique_ptr<CPreset>& removed);

    // Inside path/Bs: renames "I" + oldNumber to the bare number newNumber; the rename's code.
    static int RenameFileTemp(PluginSpecific* settings, const std::string& path, int s, int oldNumber,
                              int newNumber);
    // Inside path/Bs: renames the bare number n to "I" + n; the rename's code.
    static int RenameFile(PluginSpecific* settings, const std::string& path, int s, int n);
    // Renumbers the preset folders of path/Bs to the list order (two phases through temporary names).
    // When a rename fails, folders and folder numbers stay as they were and its code is answered.
    int SortFiles(const std::string& path, int s);
    // Stable sort by name, then SortFiles; when a rename fails the list keeps its previous order too.
    int Sort(const std::string& path, int s);
    // Byte-wise name order, upper case before lower case.
    static bool ComparePresets(const CPreset* a, const CPreset* b);

    int folderNumber = -1;    // n of the folder "Bn"
    PluginSpecific* settings; // not owned
    std::string name = "SubBank?";

private:
    std::string folderOf(const std::string& path, int s) const;

    std::vector<CPreset*> presets;               // list order
    std::vector<std::unique_ptr<CPreset>> owned; // the listed presets this sub-bank owns
};
