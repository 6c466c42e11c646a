#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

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
    // Imports the exchange file open for reading as a new bank under a unique name, which it gives in
    // bankName.
    virtual bool importBankFromFile(CCPFileIO* file, std::string& bankName) = 0;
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
    // bank name held in the file (as it stands, or as the library reads it back: "My Bank" as "My"), or
    // the bank an earlier start made of the same file (AutoloadRecord): a file whose bank came in under
    // another name (made unique, or shortened when the library read its name again) is thus imported
    // once, not again at every start; one whose bank the library reads back shortened, also when the
    // record is damaged or cannot be written. A file that does not open, or is not a regular file, is
    // skipped; a file whose import fails too (the import shows what it shows).
    // Runs on the calling thread; reports nothing. A start that finds nothing new opens no file.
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

// What the autoload remembers of the exchange files it has looked at: for each file, known by a key
// made of its full path, size and last modification time, the name of the bank that holds its content
// (the bank its import made, or the one of its name that the library held already). The file
// "autoload.imported" of the data directory keeps it, one line per file: the key and the bank name, each
// in hexadecimal digits, separated by a space. A line of any other form is left out; a missing or
// damaged record only makes the next start look at the files again (and import again only a file whose
// bank bears a name that the import had to make up).
class AutoloadRecord {
public:
    // The file's key: 16 hexadecimal digits.
    static std::string keyOf(const juce::File& file);

    // Replaces what is held with the record file's lines (nothing when it cannot be read, or is no
    // regular file): only as much of the file as the entries of that many files can fill is read, and a
    // line longer than an entry is passed over.
    void read(const juce::File& recordFile, size_t entries);
    // Writes the entries of the keys given, and no other, when that changes the record file. False when
    // it could not be written.
    bool write(const juce::File& recordFile, const std::vector<std::string>& keys, PluginSpecific* settings);

    // The bank name held for key, or null.
    const std::string* find(const std::string& key) const;
    void set(const std::string& key, const std::string& bankName);

private:
    std::map<std::string, std::string> banks;
    bool changed = false;
};

// The worker of one autoload: carries the files and imports them. It is a JUCE thread by its kind,
// but its thread is never started: loadNewBanksIfNeeded calls run on its own thread.
class BankAutoLoader : public juce::Thread {
public:
    // None is owned; all outlive the worker. record (may be null) tells which bank each file made at an
    // earlier start, and learns the banks of this run.
    BankAutoLoader(IAutoloaderSupport* support, const juce::Array<juce::File>* files,
                   AutoloadRecord* record = nullptr);
    ~BankAutoLoader() override;

    // Imports the files whose banks the library does not hold yet, in list order.
    void run() override;

    // Whether the library holds the bank of file already: a bank of the file's name, or the bank that
    // record says it made (under its name as made, or as the library reads it again).
    static bool holdsBankOf(IAutoloaderSupport& support, const juce::File& file,
                            const AutoloadRecord* record);

private:
    // Records that file's content is held by the bank of that name.
    void remember(const juce::File& file, const std::string& bankName);

    IAutoloaderSupport* support;
    const juce::Array<juce::File>* files;
    AutoloadRecord* record;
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
