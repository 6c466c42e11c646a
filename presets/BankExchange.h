#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CBank;
class CCPFileIO;
class CChunk;
class CPreset;
class CSubBank;
class PluginSpecific;
class PresetTree;

// Bank exchange files (".xqb"): a bank of the library, or one of its sub-banks or presets packed as a
// bank, as a plain sequence of chunks (CChunk) with nothing before, between or after them:
//
//     first chunk   the brand id ("ZALK"), payload the bank's 4 version bytes ("0000")
//     "BANK"        the bank name
//     "NBSB"        the number of sub-bank groups that follow, then for each:
//       "SBNK"        the sub-bank name
//       "NBPR"        the number of preset groups that follow, then for each:
//         "PRST"        the preset name
//         "NBPA"        the number of pairs that follow, then for each:
//           "PARA"        a keyword (or "@ATTR") of the preset's parameter text
//           "PARV"        the token that follows it
//
// Counts are decimal text, written "%.2d" and read as "%d" reads them. Names are carried whole; ids and
// values are tokens of the parameter text (runs of bytes 33..122). The file holds no factory mark: an
// imported bank is a user bank.
//
// A BankExchange works on one fresh CBank made with the product settings: an export fills the bank from
// the folders of the library before it writes the first chunk; an import reads the whole file into the
// bank before it makes the first folder. The file is opened, closed and owned by the caller.
//
// An exchange file comes from anywhere. The reader checks every length, count and text and refuses the
// file at the first fault, writing nothing; the writer of the new bank folder builds it under a hidden
// name and puts it in place only once it is complete, so a failed import leaves the library as it was.
//
// Codes (those of the file layer): -1 a null file, a name file or parameter text that does not open, a
// second chunk that is not "BANK", an id or value that is not a token, a bank the library cannot take;
// -2 the file ends inside a chunk or before a group its counts announce; -3 a chunk could not be
// written; -5 an "NBSB" or "NBPR" count below 1, an "NBPA" count below 0; -6 a text longer than a chunk
// may carry (kMaxText), or an id or value longer than a CParam holds; -8 the file handed over is not
// open; -21 the file system refused to make or move a folder.
class BankExchange {
public:
    static constexpr int kModeBank = 0;
    static constexpr int kModeSubBank = 1;
    static constexpr int kModePreset = 2;
    // The longest text one chunk of the file carries: the bank's text buffer holds it with its zero.
    static constexpr int kMaxText = 511;
    // The box shown for a file whose second chunk is not "BANK".
    static constexpr const char* kImportFailedTitle = "Import failed";
    static constexpr const char* kImportFailedMessage = "Your file seems to be corrupted !";

    // bank: a fresh bank made with the product settings; not owned.
    explicit BankExchange(CBank& bank);

    // --- Export ---

    // Writes bank b of the library folder root (root/Pb) into the open file: mode 0 the whole bank,
    // mode 1 its sub-bank s, mode 2 preset p of its sub-bank s, each packed as a bank named after bank b
    // with the sub-bank's own name. s and p are ignored where the mode does not need them; any other
    // mode writes nothing and answers 0. A bank, sub-bank or preset without folder answers -1 with
    // nothing written. 0 means the whole file went to the stream; the caller still has to close it,
    // and only a Close that answers 0 completes the file.
    int ExportBank(CCPFileIO* file, int mode, const std::string& root, int b, int s, int p);
    // The export proper of the bank folder path (root/Pb): subBankSel -1 takes every sub-bank folder,
    // any other value sub-bank s alone; presetSel -1 takes every preset folder of each sub-bank taken,
    // any other value preset p alone.
    int ExportBank(CCPFileIO* file, const std::string& path, int subBankSel, int s, int presetSel, int p);

    // A preset of the library by its folder numbers: root/Pb/Bs/Ip.
    struct PresetFolder {
        int b, s, p;
    };
    // A sub-bank of the file gathered from presets of several folders (those "All" lists under one name).
    struct SubBankOfFolders {
        std::string name;
        std::vector<PresetFolder> presets;
    };
    // Writes into the open file a bank named bankName holding the sub-banks given, in their order, each
    // preset read from its own folder of the library folder root. A preset without folder answers -1
    // with nothing written; otherwise as the export above.
    int ExportFolders(CCPFileIO* file, const std::string& root, const std::string& bankName,
                      const std::vector<SubBankOfFolders>& subBanks);

    // A preset given by its name and the full path of its parameter text.
    struct PresetText {
        std::string name;
        std::string path;
    };
    struct SubBankOfTexts {
        std::string name;
        std::vector<PresetText> presets;
    };
    // Writes into the open file a bank named bankName holding the sub-banks given, in their order, each
    // preset's pairs read from its parameter text (how a bank is made from texts kept outside a library).
    // A text that does not open answers -1 with nothing written; otherwise as the export above.
    int ExportTexts(CCPFileIO* file, const std::string& bankName,
                    const std::vector<SubBankOfTexts>& subBanks);

    // --- Import ---

    // Reads the open file into the bank (ReadBank), then writes it as the first free bank folder of the
    // library (CreateBankDirectory); root is not used. 0, or the code of the first fault, with nothing
    // left on disk.
    int ImportBank(const std::string& root, CCPFileIO* file);
    // The reading half of the import: version, name and every group of the file into the bank; writes
    // nothing. A second chunk that is not "BANK" shows ErrImportMsg and answers -1; every other fault is
    // silent. Groups beyond the counts are not read. A sub-bank or preset whose name the library refuses
    // (read back empty, "." or "..": library_folders::IsStorableName) is named "Default" and the first
    // number free among its siblings (PresetTree::MakeUniqueName), its content kept; the bank's name is
    // left to the caller, whose scope is the library.
    int ReadBank(CCPFileIO* file);
    // The writing half: the bank in memory as the first free bank folder save/Pb (the first b whose name
    // file does not open), whose number it records in the bank's folderNumber. 0, or the first failing
    // step's code with the library as it was.
    int CreateBankDirectory();
    // The same into save/Pb, which must hold no bank: a folder of that name with content refuses it (-21).
    int CreateBankDirectory(int b);
    // A modal notice with the warning icon: "Import failed" / "Your file seems to be corrupted !".
    static void ErrImportMsg();

    // The hidden folder of the save folder in which an import builds bank folder target ("P" and its
    // number) before it puts it in place: "." + target + ".import-" + the importing process's id.
    static std::string ImportFolderName(const std::string& target);
    // Whether name has that form (whatever the number and the process).
    static bool IsImportFolderName(std::string_view name);
    // Whether the import folder folder was left by an import that was killed: nothing in it has
    // changed for TemporarySibling::kStaleAfter, far longer than an import takes, so that the folder
    // of a live import (of this process or another sharing the library) is never taken. A symbolic
    // link is never followed: neither the folder when it is one (false) nor one inside it, which counts
    // by its own time; the removal takes such a link away as a link, leaving what it points to.
    static bool IsStaleImportFolder(const juce::File& folder, juce::Time now = juce::Time::getCurrentTime());
    // Removes the stale import folders of the save folder; answers how many went.
    static int RemoveStaleImportFolders(PluginSpecific* settings);

    // Imports the open file as a new user bank of the tree, as the plug-in's import does: reads the
    // file, gives the bank a name that no bank of the tree and not "All" bears as the library reads
    // names back (ImportedBankName), writes the bank into the folder save/Pn that the tree gives its new
    // bank (n = its number of banks), adds it there, sorts the tree, tells its listeners of the bank
    // list and marks the other sessions (PresetTree::FileSessionModified), as every change of the tree
    // does. A bank name longer than the library keeps is cut, and the cut logged. The tree is held
    // still from the name to the notification; the file is read before, without it. 0 when the bank
    // was added; otherwise the tree and the library are as they were and the code is answered (-1 as
    // well when save/Pn holds a bank the tree does not know, the library having changed behind it:
    // the tree then reads the folders again, PresetTree::ReadFolders, so that a second attempt sees
    // what is there). The name the bank got goes into madeName, when given.
    //
    // With Order::Appended the new bank is left last, after the banks it may sort before, and only "All"
    // is refilled: how a run of many imports keeps each one's work from growing with the library, where
    // sorting the bank into place renames every bank folder after it. Every bank keeps its index and
    // folder, and the new ones follow; SortImportedBanks then puts them in order once.
    enum class Order { Sorted, Appended };
    static int ImportBankIntoTree(PresetTree& tree, CCPFileIO* file, std::string* madeName = nullptr,
                                  Order order = Order::Sorted);
    // Sorts the banks of the tree (PresetTree::Sort), tells its listeners of the bank list and marks
    // the other sessions, the tree held still throughout: the end of a run of appended imports. Sort's
    // answer.
    static int SortImportedBanks(PresetTree& tree);

    // The longest bank name the library keeps: the tree makes names unique in buffers of
    // PresetTree::kNameBufferSize (128) bytes.
    static constexpr size_t kMaxKeptName = 127;
    // name as an import keeps it: cut to kMaxKeptName bytes where it is longer, never inside a UTF-8
    // sequence.
    static std::string KeptName(const std::string& name);
    // The name an import gives a bank whose file names it requested, taken(name) telling whether a
    // bank bears a name as the library reads it back (library_folders::StoredName): the kept name
    // (KeptName) itself when that is free; when it is taken, what the library reads back of it followed
    // by the first number that makes it free ("My Pads" beside "My Bank", both read back as "My",
    // comes in as "My0"), shortened where the number would not fit; a name the library reads back as
    // no name "Default" and a number (PresetTree::MakeUniqueName, the one naming of the library).
    static std::string ImportedBankName(const std::string& requested,
                                        const std::function<bool(const std::string&)>& taken);
    // What ImportedBankName numbers when the name requested is taken: what the library reads back of
    // the kept name, or "Default" for a name it reads back as no name.
    static std::string NumberedBase(const std::string& requested);

    // The names of the library's banks as their name files hold them, by folder number
    // (save/Pb/NomPreset for b = 0, 1, ... while one opens): the whole name that a create or an import
    // wrote, which the library reads back as its first word, before the zero byte that a rename writes
    // after it and without the mark " FACTORY" of a factory bank.
    static std::vector<std::string> WrittenBankNames(PluginSpecific* settings);
    // The name of bank folder save/Pb as written, into name (as WrittenBankNames gives it); false when
    // its name file does not open.
    static bool WrittenBankName(PluginSpecific* settings, int b, std::string& name);
    // Whether the bank folder save/Pb holds the sub-banks and presets of the bank read (ReadBank)
    // under the names an import writes, in their order: each name file holding the name as written,
    // whatever the bank's own name and the presets' parameter texts.
    bool HoldsNamesOf(int b);

    // The bank name of an exchange file open for reading, read from its first two chunks; the file is
    // left after them. 0; -1 when the second chunk is not "BANK" (nothing is shown), -2 or -6 as ReadBank.
    static int ReadBankName(CCPFileIO* file, std::string& name);

private:
    int FillSubBankFromPresets(CSubBank* subBank, const std::string& path, int unused, int s, int presetSel,
                               int p);
    int FillPresetsFromPresets(CPreset* preset, const std::string& path, int unused, int s, int unusedSel,
                               int p);
    // The export of a bank built from groups: each group a sub-bank of its name, each of its presets
    // filled by fill(CPreset*, source); the first fill that fails answers its code, nothing written.
    template <class Group, class Fill>
    int ExportGroups(CCPFileIO* file, const std::string& bankName, const std::vector<Group>& groups,
                     Fill fill);
    // Reads the pairs of a parameter text (a path inside the data directory, or a full path) into the
    // preset.
    int ReadPairs(CPreset* preset, const std::string& path, bool absolute);
    // Reads the first token of a name file into text. -6 when it is longer than kMaxText.
    int ReadNameFile(const std::string& path, std::string& text);
    int CreateExportFile();
    int ExportSubBanks(int s);
    int ExportPresets(int s, int p);
    int ExportParams(int s, int p, int k);
    int WriteChunk(const char* id, const std::string& payload);
    int WriteCount(const char* id, int count);

    int FillBank(int count);
    // Gives the sub-banks and presets read a name where the library refuses theirs (see ReadBank).
    void NameUnnamed();
    int FillSubBanks(CSubBank* subBank, int s, int count);
    int FillPresets(CPreset* preset, int s, int p, int count);
    // The next chunk's payload as text; -6 when it is longer than kMaxText.
    int ReadText(const char* id, std::string& text);
    // The payload of the chunk read last as text; -6 when it is longer than kMaxText.
    int TakeText(std::string& text);
    // The next chunk's payload as a count, as "%d" reads it (0 when it holds no number).
    int ReadCount(const char* id, int& count);
    // The next chunk's payload as a token of a parameter text: 1..CParam::kMaxText bytes of 33..122.
    int ReadToken(const char* id, std::string& token);

    int WriteSubBank(const std::string& path, int s);
    int WritePresets(const std::string& path, int s, int p);

    CBank& bank;
    CChunk& chunk;
};
