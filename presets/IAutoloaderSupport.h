#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
    // bankName. The bank may be left after the others, out of the bank order, until sortImportedBanks
    // (BankExchange::ImportBankIntoTree with Order::Appended): a sort after each import would rename
    // the folders of every bank that sorts after the new one, so that a start beside many new files
    // would cost as the square of their number.
    virtual bool importBankFromFile(CCPFileIO* file, std::string& bankName) = 0;
    // Puts the banks that importBankFromFile left after the others in the bank order: called once at
    // the end of an autoload whose imports made a bank (BankExchange::SortImportedBanks). Nothing by
    // default, for an import that sorts each bank itself.
    virtual void sortImportedBanks();
    // The autoload folder of the data directory, a full path.
    virtual std::string getAutoLoadPath() = 0;
    // The process-wide product settings.
    virtual PluginSpecific* getPluginSpecific() = 0;
    // The autoload folder of the bundle, a full path: "Resources/autoload/" beside the library that
    // holds this code (kit::getResourcesFolder); empty when it cannot be found.
    virtual std::string getBundleAutoLoadPath();

    // Imports every file "*" + bankExtension directly inside the bundle's autoload folder, then every
    // one of the data directory's (the extension in any case, hidden files too, no sub-folder), each
    // folder in file name order, so that the factory bank keeps its name beside a user's bank that the
    // library reads back alike ("Factory Extras" comes in as "Factory0"), unless a bank exists that bears the file's name without its extension, or the
    // record of the earlier starts (AutoloadRecord) lists the file with a bank that the library holds
    // (by its name as written in its name file): a file whose bank came in under another name (made
    // distinct, or shortened when the library read its name again) is thus imported once, not again at
    // every start. A file that the record does not list is new and imported, under a name that no bank
    // bears as the library reads names back (BankExchange::ImportedBankName: "My Pads" beside "My Bank"
    // comes in as "My0"). Only where there is no sound record (missing, damaged, or not written by the
    // last start) is the bank of a file looked for in the library by name (findHeldBank), so that a
    // file an earlier start imported is not imported again. A file that does not open, or is not a
    // regular file, is skipped; a file whose import fails too (the import shows what it shows).
    // Runs on the calling thread; reports nothing. A start that finds nothing new opens no exchange
    // file.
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
// (the bank its import made, or the one that the library held already). The file "autoload.imported"
// of the data directory keeps it, one line per file: the key and the bank name, each in hexadecimal
// digits, separated by a space, and a line feed; then a last line that counts them: "entries", a space,
// the number of entry lines in decimal, and a line feed. A record is sound when it is a regular file
// whose every line has the form of an entry but the last, which counts them: so a record emptied, or
// cut after a line (a rename that a power cut overtook), is damaged, and so is one of the form written
// before records were counted, which has no count line and may have been cut. The entries of a damaged
// record still count: a file that it lists with a bank the library holds is not looked at again.
class AutoloadRecord {
public:
    // The file's key: 16 hexadecimal digits.
    static std::string keyOf(const juce::File& file);

    // Replaces what is held with the record file's entries (none when it cannot be read, or is no
    // regular file): only as much of the file as the entries of that many files can fill is read, and a
    // line longer than an entry is passed over. A record that is not sound is written again by write.
    void read(const juce::File& recordFile, size_t entries);
    // Writes the entries of the keys given, and no other, when that changes the record file or it was
    // not sound. False when it could not be written: the record file is then deleted, so that the next
    // start does not take it for sound.
    bool write(const juce::File& recordFile, const std::vector<std::string>& keys, PluginSpecific* settings);

    // Whether the record read was sound: it then lists every file that an earlier start looked at.
    bool isSound() const { return sound; }
    // The bank name held for key, or null.
    const std::string* find(const std::string& key) const;
    void set(const std::string& key, const std::string& bankName);

private:
    // Takes the entry of one line; false when the line has not the form of one.
    bool take(std::string_view line);
    // Whether line is the count line of a record of that many entries.
    static bool countsEntries(std::string_view line, size_t entries);

    std::map<std::string, std::string> banks;
    bool changed = false;
    bool sound = false;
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

    // Imports the files whose banks the library does not hold yet, in list order, then has the banks
    // made sorted (IAutoloaderSupport::sortImportedBanks).
    void run() override;

    // Whether the library holds the bank of file already: a bank of the file's name, or the bank that
    // record says it made, found by its name as written (among writtenNames(), the library's
    // BankExchange::WrittenBankNames).
    static bool holdsBankOf(IAutoloaderSupport& support, const juce::File& file, const AutoloadRecord* record,
                            const std::function<const std::vector<std::string>&()>& writtenNames);

private:
    // Records that file's content is held by the bank of that name.
    void remember(const juce::File& file, const std::string& bankName);
    // The library's bank names as written (BankExchange::WrittenBankNames), read when first needed and
    // again after a change this run did not make; a bank that an import appended is added to them.
    const std::vector<std::string>& writtenNames();
    // Takes the bank that an import named made into the names as written, where it lies in the folder
    // after those known, and the library holds no other; otherwise has them read again.
    void learnImported(const std::string& made);
    // Without a sound record: the bank of the library that an earlier import of the exchange file at
    // path (holding bankName) made, into held. A bank whose name file holds that name as the import
    // keeps it; else one named as the import names a bank whose name is taken (that name's base and a
    // number, BankExchange::NumberedBase) that holds the file's sub-banks and presets under their names
    // (BankExchange::HoldsNamesOf). A bank made by this run is none, unless the file is a copy of the
    // one that made it: a second file whose bank bears the name of one that this run imported is new
    // ("Dup" of A.xqb and another "Dup" of B.xqb: B.xqb comes in as "Dup0"). False when there is none.
    bool findHeldBank(const std::string& path, const std::string& bankName, std::string& held);

    IAutoloaderSupport* support;
    const juce::Array<juce::File>* files;
    AutoloadRecord* record;
    std::optional<std::vector<std::string>> written;
    // The banks that this run's imports made, by name, each with the file that made it and a digest
    // of its bytes.
    struct Made {
        juce::File file;
        std::optional<std::uint64_t> digest;
    };
    std::map<std::string, Made> madeByThisRun;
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
