// PresetLibraryInterface: the preset library as the toolbar and the content panel's keypad steps
// use it: banks, sub-banks and presets by index from 0, their names, the selection and its steps,
// creating, deleting, renaming, saving, and the exchange files. The editor's instrument bridge
// implements it on the plug-in's preset navigation and passes the library's answers on.
//
// GUI thread.
#pragma once

class PresetLibraryInterface {
public:
    virtual int getBankCount() = 0;
    virtual int getSubBankCount(int bank) = 0;
    virtual int getPresetCount(int bank, int subBank) = 0;
    virtual int getCurrentBank() = 0;
    virtual int getCurrentSubBank() = 0;
    virtual int getCurrentPreset() = 0;
    /// The library's names; they change with the library, so copy what must outlive the call.
    virtual const char* getBankName(int bank) = 0;
    virtual const char* getSubBankName(int bank, int subBank) = 0;
    virtual const char* getPresetName(int bank, int subBank, int preset) = 0;
    virtual int setBankName(int bank, const char* name) = 0;
    virtual int setSubBankName(int bank, int subBank, const char* name) = 0;
    virtual int setPresetName(int bank, int subBank, int preset, const char* name) = 0;
    virtual bool bankNameExists(const char* name) = 0;
    virtual bool subbankNameExists(int bank, const char* name) = 0;
    virtual bool presetNameExists(int bank, int subBank, const char* name) = 0;
    virtual bool isBankWritable(int bank) = 0;
    /// Loads the preset; the toolbar then shows it as clean.
    virtual void setCurrentPreset(int bank, int subBank, int preset) = 0;
    /// The next or previous preset of the current sub-bank; nothing past either end.
    virtual void incrementPreset() = 0;
    virtual void decrementPreset() = 0;
    virtual int createBank() = 0;
    virtual int createSubBank(int bank) = 0;
    virtual int createPreset(int bank, int subBank) = 0;
    /// The last entry of a level is never deleted: the answer is then the count less one.
    virtual int deletePreset(int bank, int subBank, int preset) = 0;
    virtual int deleteSubBank(int bank, int subBank) = 0;
    virtual int deleteBank(int bank) = 0;
    /// Writes the patch into the current preset.
    virtual void save() = 0;
    /// Whether the patch differs from the stored preset through an edit (the instance keeps it:
    /// it outlives the editor's window, and every load and save clears it).
    virtual bool isPresetModified() = 0;
    /// Saves into (bank, subBank, preset); an index equal to its level's count makes a new entry.
    virtual void saveAs(int bank, int subBank, int preset) = 0;
    /// File choosers for a bank file to import, or to export the current bank, sub-bank or preset
    /// into; a cancelled chooser changes nothing.
    virtual void importBank() = 0;
    virtual void exportBank() = 0;
    virtual void exportSubbank() = 0;
    virtual void exportPreset() = 0;

protected:
    ~PresetLibraryInterface() = default;
};
