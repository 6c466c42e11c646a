#pragma once

#include <juce_core/juce_core.h>

#include <string>

class CCPFileIO;
class PluginSpecific;

// The bank autoload: the bank exchange files of the "autoload" folder of the data directory are
// imported into the library while a plug-in instance is constructed, each unless the library already
// holds its bank. The plug-in class supplies the four services; loadNewBanksIfNeeded is the autoload.
// The files stay in the folder: what keeps a file from being imported again is the bank it made.
class IAutoloaderSupport {
public:
    // Whether a real bank (not "All") bears exactly this name.
    virtual bool bankExists(const char* name) = 0;
    // Imports the exchange file open for reading as a new bank under a unique name.
    virtual bool importBankFromFile(CCPFileIO* file) = 0;
    // The autoload folder, a full path.
    virtual std::string getAutoLoadPath() = 0;
    // The process-wide product settings.
    virtual PluginSpecific* getPluginSpecific() = 0;

    // Imports every file "*" + bankExtension directly inside the autoload folder (the extension in any
    // case, hidden files too, no sub-folder), in file name order, unless a bank exists that bears the file's
    // name without its extension or the bank name held in the file: a file whose name differs from its bank's
    // is thus imported once, not again at every start. A file that does not open is skipped; a file whose
    // import fails too (the import shows what it shows). Runs on the calling thread; reports nothing.
    virtual void loadNewBanksIfNeeded();

protected:
    // Not deleted through this interface.
    ~IAutoloaderSupport() = default;
};

// The worker of one autoload: carries the files and imports them. It is a JUCE thread by its kind,
// but its thread is never started: loadNewBanksIfNeeded calls run on its own thread.
class BankAutoLoader : public juce::Thread {
public:
    // Neither is owned; both outlive the worker.
    BankAutoLoader(IAutoloaderSupport* support, const juce::Array<juce::File>* files);
    ~BankAutoLoader() override;

    // Imports the files whose banks the library does not hold yet, in list order.
    void run() override;

private:
    IAutoloaderSupport* support;
    const juce::Array<juce::File>* files;
};
