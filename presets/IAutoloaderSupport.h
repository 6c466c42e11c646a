#pragma once

#include <juce_core/juce_core.h>

#include <string>

class CCPFileIO;
class PluginSpecific;

// The bank autoload: the bank exchange files of two folders are imported into the library while a
// plug-in instance is constructed, each unless the library already holds its bank: the "autoload"
// folder of the data directory, and the plug-in bundle's own Resources/autoload/, which carries the
// factory bank (the place an installer's autoload folder has on this platform). The plug-in class
// supplies the four services; loadNewBanksIfNeeded is the autoload. The files stay in their folders:
// what keeps a file from being imported again is the bank it made.
class IAutoloaderSupport {
public:
    // Whether a real bank (not "All") bears exactly this name.
    virtual bool bankExists(const char* name) = 0;
    // Imports the exchange file open for reading as a new bank under a unique name.
    virtual bool importBankFromFile(CCPFileIO* file) = 0;
    // The autoload folder of the data directory, a full path.
    virtual std::string getAutoLoadPath() = 0;
    // The process-wide product settings.
    virtual PluginSpecific* getPluginSpecific() = 0;
    // The autoload folder of the bundle, a full path: "Resources/autoload/" beside the library that
    // holds this code (kit::getResourcesFolder); empty when it cannot be found.
    virtual std::string getBundleAutoLoadPath();

    // Imports every file "*" + bankExtension directly inside the data directory's autoload folder, then
    // every one of the bundle's (the extension in any case, hidden files too, no sub-folder), each folder
    // in file name order, unless a bank exists that bears the file's name without its extension or the
    // bank name held in the file: a file whose name differs from its bank's is thus imported once, not
    // again at every start. A file that does not open is skipped; a file whose import fails too (the
    // import shows what it shows). Runs on the calling thread; reports nothing.
    //
    // Processes that share the data directory (a host and its plug-in scanner) import one at a time:
    // the import runs under the lock file "autoload.lock" of the data directory, and a library that
    // another process changed meanwhile is read again by the import, which then makes nothing
    // (BankExchange::ImportBankIntoTree): the file is looked at once more against the banks read.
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

// An exclusive lock shared by every process that opens the same file (flock): what keeps two
// processes from doing the same work on the data directory at once. Made without a lock when the file
// cannot be opened (a read-only folder), where nothing could be written anyway. Released by the
// destructor, and by the system when the process ends.
class InterProcessLock {
public:
    // Opens (creating it when missing) the file, and waits for the lock when `wait`, else only tries.
    InterProcessLock(const juce::File& file, bool wait);
    ~InterProcessLock();
    InterProcessLock(const InterProcessLock&) = delete;
    InterProcessLock& operator=(const InterProcessLock&) = delete;

    // Whether this object holds the lock.
    bool isLocked() const { return locked; }

private:
    int descriptor = -1;
    bool locked = false;
};
