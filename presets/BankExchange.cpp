#include "presets/BankExchange.h"

#include "midimap/TemporarySibling.h"
#include "presets/CBank.h"
#include "presets/CCPFileIO.h"
#include "presets/CChunk.h"
#include "presets/LibraryFolders.h"
#include "presets/PluginSpecific.h"
#include "presets/PresetDialogs.h"
#include "presets/PresetTree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lf = library_folders;

static_assert(BankExchange::kMaxKeptName == PresetTree::kNameBufferSize - 1);

namespace {
constexpr const char* kPairCountId = "NBPA";
constexpr const char* kParamId = "PARA";
constexpr const char* kValueId = "PARV";
// Between the bank folder's name and the process id in the name of an import folder.
constexpr const char* kImportMarker = ".import-";

// The parameter text's header lines begin with this token; they are not carried.
constexpr const char* kHeaderToken = "Nom";

constexpr bool isTokenByte(int c) {
    return c >= 33 && c <= 122;
}

// The id of a file's first chunk: the first four characters of the brand id.
std::string BrandId(const PluginSpecific* settings) {
    std::string id = settings->brandId.substr(0, CChunk::kIdSize);
    id.resize(CChunk::kIdSize, ' ');
    return id;
}

std::unique_ptr<CCPFileIO> fileAccess(PluginSpecific* settings) {
    return std::unique_ptr<CCPFileIO>(CCPFileIO::GetFileIO(settings));
}

// The folder of bank b: save/Pb.
std::string BankFolder(PluginSpecific* settings, int b) {
    return lf::Join(settings, settings->saveFolder, lf::Numbered(CCPFileIO::FICHIER_STRING, b));
}

// The name a name file holds as written: its bytes before the first zero byte (which a rename writes
// after the name), at most kReadNameBytes of them, which is more than any name written. False when
// it does not open.
constexpr size_t kReadNameBytes = 1024;
bool ReadWrittenName(PluginSpecific* settings, const std::string& path, std::string& name) {
    const std::unique_ptr<CCPFileIO> file = fileAccess(settings);
    if (file->Open(path.c_str(), "rb") != 0) {
        return false;
    }
    name.clear();
    char c = 0;
    while (name.size() < kReadNameBytes && file->Read(&c, 1, 1) == 1 && c != '\0') {
        name.push_back(c);
    }
    file->Close();
    return true;
}

// A name for the log: bytes outside 32..126 as \xNN.
juce::String Printable(const std::string& name) {
    juce::String text;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        text += byte >= 32 && byte < 127 ? juce::String::charToString(static_cast<juce::juce_wchar>(byte))
                                         : "\\x" + juce::String::toHexString(byte).paddedLeft('0', 2);
    }
    return text;
}

// The time of the last change of the entry at path itself: a symbolic link's own, not its target's.
bool ChangeTime(const std::filesystem::path& path, juce::Time& time) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return false;
    }
    time = juce::Time(static_cast<juce::int64>(status.st_mtim.tv_sec) * 1000 +
                      status.st_mtim.tv_nsec / 1000000);
    return true;
}

// The time of the newest change within folder: its own and that of every entry below it. A symbolic
// link is an entry like a file and is never followed, so that a link to the folder itself, to a folder
// above it or to "/" neither loops nor takes the walk out of the folder. False when some of it cannot
// be looked at.
bool NewestChangeWithin(const juce::File& folder, juce::Time& newest) {
    const std::filesystem::path top(folder.getFullPathName().toStdString());
    if (!ChangeTime(top, newest)) {
        return false;
    }
    std::error_code error;
    std::filesystem::recursive_directory_iterator entry(top, std::filesystem::directory_options::none, error);
    for (; !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        juce::Time time;
        if (!ChangeTime(entry->path(), time)) {
            return false;
        }
        newest = std::max(newest, time);
    }
    return !error;
}

// The tokens of a parameter text, read byte by byte: runs of bytes 33..122, any other byte separating
// them; a zero byte ends the text as its end does. Knows whether the byte that ended a token ended its
// line, so that skipping "the rest of the line" of a one-token line does not swallow the next one.
class ParameterTokens {
public:
    explicit ParameterTokens(CCPFileIO& file) : file(file) {}

    // The next token, at most BankExchange::kMaxText + 1 of its bytes (enough to tell one that is too
    // long); false at the end of the text.
    bool next(std::string& token) {
        token.clear();
        int c = get();
        while (c >= 0 && !isTokenByte(c)) {
            c = get();
        }
        if (c < 0) {
            return false;
        }
        for (; isTokenByte(c); c = get()) {
            if (token.size() <= static_cast<size_t>(BankExchange::kMaxText)) {
                token.push_back(static_cast<char>(c));
            }
        }
        lineEnded = c < 0 || c == '\n' || c == '\r';
        return true;
    }

    // Skips what is left of the line of the token read last.
    void skipLine() {
        if (lineEnded) {
            return;
        }
        for (int c = get(); c >= 0 && c != '\n' && c != '\r'; c = get()) {
        }
        lineEnded = true;
    }

private:
    int get() {
        unsigned char byte = 0;
        if (ended || file.Read(&byte, 1, 1) != 1 || byte == 0) {
            ended = true;
            return -1;
        }
        return byte;
    }

    CCPFileIO& file;
    bool ended = false;
    bool lineEnded = false;
};
} // namespace

BankExchange::BankExchange(CBank& bank) : bank(bank), chunk(*bank.chunk) {}

// --- Export ---

int BankExchange::ExportBank(CCPFileIO* file, int mode, const std::string& root, int b, int s, int p) {
    const std::string path = lf::Join(bank.settings, root, lf::Numbered(CCPFileIO::FICHIER_STRING, b));
    switch (mode) {
    case kModeBank:
        return ExportBank(file, path, -1, -1, -1, -1);
    case kModeSubBank:
        return ExportBank(file, path, 1, s, -1, -1);
    case kModePreset:
        return ExportBank(file, path, 1, s, 1, p);
    default:
        return 0;
    }
}

int BankExchange::ExportBank(CCPFileIO* file, const std::string& path, int subBankSel, int s, int presetSel,
                             int p) {
    if (file == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    if (const int code = chunk.SetFile(file); code != 0) {
        return code;
    }
    std::string name;
    if (const int code = ReadNameFile(lf::Join(bank.settings, path, CCPFileIO::PRESET_NAME), name);
        code != 0) {
        return code;
    }
    bank.SetName(name.c_str());

    const int count = CBank::GetNbSubBankFile(bank.settings, path);
    const int first = subBankSel == -1 ? 0 : s;
    const int last = subBankSel == -1 ? count - 1 : s;
    for (int n = first; n <= last; ++n) {
        auto subBank = std::make_unique<CSubBank>(bank.settings);
        if (const int code = FillSubBankFromPresets(subBank.get(), path, subBankSel, n, presetSel, p);
            code != 0) {
            return code;
        }
        bank.AddSubBank(std::move(subBank), path, false);
    }
    return CreateExportFile();
}

template <class Group, class Fill>
int BankExchange::ExportGroups(CCPFileIO* file, const std::string& bankName, const std::vector<Group>& groups,
                               Fill fill) {
    if (file == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    if (const int code = chunk.SetFile(file); code != 0) {
        return code;
    }
    bank.SetName(bankName.c_str());
    for (const Group& group : groups) {
        auto subBank = std::make_unique<CSubBank>(bank.settings);
        subBank->SetName(group.name.c_str());
        for (const auto& source : group.presets) {
            auto preset = std::make_unique<CPreset>();
            if (const int code = fill(preset.get(), source); code != 0) {
                return code;
            }
            subBank->AddPreset(std::move(preset), std::string(), 0, false);
        }
        bank.AddSubBank(std::move(subBank), std::string(), false);
    }
    return CreateExportFile();
}

int BankExchange::ExportFolders(CCPFileIO* file, const std::string& root, const std::string& bankName,
                                const std::vector<SubBankOfFolders>& subBanks) {
    return ExportGroups(file, bankName, subBanks, [&](CPreset* preset, const PresetFolder& folder) {
        const std::string path =
            lf::Join(bank.settings, root, lf::Numbered(CCPFileIO::FICHIER_STRING, folder.b));
        return FillPresetsFromPresets(preset, path, 1, folder.s, 1, folder.p);
    });
}

int BankExchange::ExportTexts(CCPFileIO* file, const std::string& bankName,
                              const std::vector<SubBankOfTexts>& subBanks) {
    return ExportGroups(file, bankName, subBanks, [&](CPreset* preset, const PresetText& text) {
        preset->SetName(text.name.c_str());
        return ReadPairs(preset, text.path, true);
    });
}

int BankExchange::FillSubBankFromPresets(CSubBank* subBank, const std::string& path, int, int s,
                                         int presetSel, int p) {
    const std::string subBankPath = lf::Join(bank.settings, path, lf::Numbered(CCPFileIO::BANQUE_STRING, s));
    std::string name;
    if (const int code = ReadNameFile(lf::Join(bank.settings, subBankPath, CCPFileIO::BANQUE_NAME), name);
        code != 0) {
        return code;
    }
    subBank->SetName(name.c_str());

    const int count = CBank::GetNbPrstFile(bank.settings, path, s);
    const int first = presetSel == -1 ? 0 : p;
    const int last = presetSel == -1 ? count - 1 : p;
    for (int n = first; n <= last; ++n) {
        auto preset = std::make_unique<CPreset>();
        if (const int code = FillPresetsFromPresets(preset.get(), path, presetSel, s, presetSel, n);
            code != 0) {
            return code;
        }
        subBank->AddPreset(std::move(preset), path, s, false);
    }
    return 0;
}

int BankExchange::FillPresetsFromPresets(CPreset* preset, const std::string& path, int, int s, int, int p) {
    const std::string presetPath =
        lf::Join(bank.settings, lf::Join(bank.settings, path, lf::Numbered(CCPFileIO::BANQUE_STRING, s)),
                 lf::Numbered(CCPFileIO::INSTRUMENT_STRING, p));
    std::string name;
    if (const int code = ReadNameFile(lf::Join(bank.settings, presetPath, CCPFileIO::INSTRUMENT_NAME), name);
        code != 0) {
        return code;
    }
    preset->SetName(name.c_str());
    return ReadPairs(preset, lf::Join(bank.settings, presetPath, CCPFileIO::PARAMETERS_NAME), false);
}

int BankExchange::ReadPairs(CPreset* preset, const std::string& path, bool absolute) {
    auto file = fileAccess(bank.settings);
    if (const int code = absolute ? file->OpenAbsolute(path.c_str(), "rb") : file->Open(path.c_str(), "rb");
        code != 0) {
        return code;
    }
    ParameterTokens tokens(*file);
    std::string id;
    std::string value;
    int code = 0;
    while (code == 0 && tokens.next(id)) {
        if (id == kHeaderToken || id[0] == '#') {
            tokens.skipLine();
            continue;
        }
        if (!tokens.next(value)) {
            break; // an id without a value at the end of the text
        }
        auto param = std::make_unique<CParam>();
        // A token a pair cannot hold whole would be carried empty and shift the pairing of the text.
        if (param->SetID(id.c_str()) != 0 || param->SetValue(value.c_str()) != 0) {
            code = CCPFileIO::kErrChunkSize;
        } else {
            preset->AddParam(std::move(param));
        }
    }
    file->Close();
    return code;
}

int BankExchange::ReadNameFile(const std::string& path, std::string& text) {
    auto file = fileAccess(bank.settings);
    if (const int code = file->Open(path.c_str(), "rb"); code != 0) {
        return code;
    }
    char token[kMaxText + 2] = {};
    file->ScanString(token, static_cast<int>(sizeof token));
    file->Close();
    if (std::strlen(token) > static_cast<size_t>(kMaxText)) {
        return CCPFileIO::kErrChunkSize;
    }
    text = token;
    return 0;
}

int BankExchange::CreateExportFile() {
    int code = WriteChunk(BrandId(bank.settings).c_str(), std::string(bank.version, sizeof bank.version));
    if (code == 0) {
        code = WriteChunk(CChunk::kBankId, bank.name);
    }
    if (code == 0) {
        code = WriteCount(CChunk::kSubBankCountId, bank.GetNbSubBank());
    }
    for (int s = 0; code == 0 && s < bank.GetNbSubBank(); ++s) {
        code = ExportSubBanks(s);
    }
    return code;
}

int BankExchange::ExportSubBanks(int s) {
    const CSubBank* subBank = bank.GetSubBankAt(s);
    if (subBank == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    int code = WriteChunk(CChunk::kSubBankId, subBank->GetName());
    if (code == 0) {
        code = WriteCount(CChunk::kPresetCountId, subBank->GetNbPresets());
    }
    for (int p = 0; code == 0 && p < subBank->GetNbPresets(); ++p) {
        code = ExportPresets(s, p);
    }
    return code;
}

int BankExchange::ExportPresets(int s, int p) {
    const CSubBank* subBank = bank.GetSubBankAt(s);
    const CPreset* preset = subBank != nullptr ? subBank->GetPresetAt(p) : nullptr;
    if (preset == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    int code = WriteChunk(CChunk::kPresetId, preset->GetName());
    if (code == 0) {
        code = WriteCount(kPairCountId, preset->GetNbParams());
    }
    for (int k = 0; code == 0 && k < preset->GetNbParams(); ++k) {
        code = ExportParams(s, p, k);
    }
    chunk.Flush();
    return code;
}

int BankExchange::ExportParams(int s, int p, int k) {
    const CSubBank* subBank = bank.GetSubBankAt(s);
    const CPreset* preset = subBank != nullptr ? subBank->GetPresetAt(p) : nullptr;
    const CParam* param = preset != nullptr ? preset->GetParamAt(k) : nullptr;
    if (param == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    const int code = WriteChunk(kParamId, param->GetID());
    return code != 0 ? code : WriteChunk(kValueId, param->GetValue());
}

int BankExchange::WriteChunk(const char* id, const std::string& payload) {
    if (payload.size() > static_cast<size_t>(kMaxText)) {
        return CCPFileIO::kErrChunkSize;
    }
    chunk.SetID(id);
    if (const int code = chunk.SetDatas(payload.data(), static_cast<unsigned short>(payload.size()));
        code != 0) {
        return code;
    }
    return chunk.Write();
}

int BankExchange::WriteCount(const char* id, int count) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", count);
    return WriteChunk(id, text);
}

// --- Import ---

int BankExchange::ImportBank(const std::string&, CCPFileIO* file) {
    if (const int code = ReadBank(file); code != 0) {
        return code;
    }
    return CreateBankDirectory();
}

int BankExchange::ReadBank(CCPFileIO* file) {
    if (file == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    if (const int code = chunk.SetFile(file); code != 0) {
        return code;
    }
    std::string text;
    // The first chunk: its id is not compared with anything.
    if (const int code = ReadText(BrandId(bank.settings).c_str(), text); code != 0) {
        return code;
    }
    std::memcpy(bank.version, chunk.GetDatas(), std::min<size_t>(chunk.GetLength(), sizeof bank.version));

    if (const int code = chunk.Read(CChunk::kBankId); code != 0) {
        return code;
    }
    if (!chunk.IsIdCorrect()) {
        ErrImportMsg();
        return CCPFileIO::kErrOpen;
    }
    if (const int code = TakeText(text); code != 0) {
        return code;
    }
    bank.SetName(text.c_str());

    int count = 0;
    if (const int code = ReadCount(CChunk::kSubBankCountId, count); code != 0) {
        return code;
    }
    if (count < 1) {
        return CCPFileIO::kErrCount;
    }
    if (const int code = FillBank(count); code != 0) {
        return code;
    }
    NameUnnamed();
    return 0;
}

void BankExchange::NameUnnamed() {
    // A generated name always fits: "Default" and a number.
    std::string unique;
    for (int s = 0; s < bank.GetNbSubBank(); ++s) {
        CSubBank* subBank = bank.GetSubBankAt(s);
        if (!lf::IsStorableName(subBank->GetName()) &&
            PresetTree::MakeUniqueName(
                subBank->GetName(), true,
                [this](const std::string& name) { return bank.SearchSubBankName(name.c_str()) != -1; },
                unique)) {
            subBank->SetName(unique.c_str());
        }
        for (int p = 0; p < subBank->GetNbPresets(); ++p) {
            CPreset* preset = subBank->GetPresetAt(p);
            if (!lf::IsStorableName(preset->GetName()) &&
                PresetTree::MakeUniqueName(
                    preset->GetName(), true,
                    [subBank](const std::string& name) {
                        return subBank->SearchPresetName(name.c_str()) != -1;
                    },
                    unique)) {
                preset->SetName(unique.c_str());
            }
        }
    }
}

int BankExchange::FillBank(int count) {
    for (int s = 0; s < count; ++s) {
        auto subBank = std::make_unique<CSubBank>(bank.settings);
        std::string name;
        if (const int code = ReadText(CChunk::kSubBankId, name); code != 0) {
            return code;
        }
        subBank->SetName(name.c_str());
        int presets = 0;
        if (const int code = ReadCount(CChunk::kPresetCountId, presets); code != 0) {
            return code;
        }
        if (presets < 1) {
            return CCPFileIO::kErrCount;
        }
        if (const int code = FillSubBanks(subBank.get(), s, presets); code != 0) {
            return code;
        }
        bank.AddSubBank(std::move(subBank), std::string(), false);
    }
    return 0;
}

int BankExchange::FillSubBanks(CSubBank* subBank, int s, int count) {
    for (int p = 0; p < count; ++p) {
        auto preset = std::make_unique<CPreset>();
        std::string name;
        if (const int code = ReadText(CChunk::kPresetId, name); code != 0) {
            return code;
        }
        preset->SetName(name.c_str());
        int pairs = 0;
        if (const int code = ReadCount(kPairCountId, pairs); code != 0) {
            return code;
        }
        if (pairs < 0) {
            return CCPFileIO::kErrCount;
        }
        if (const int code = FillPresets(preset.get(), s, p, pairs); code != 0) {
            return code;
        }
        subBank->AddPreset(std::move(preset), std::string(), s, false);
    }
    return 0;
}

int BankExchange::FillPresets(CPreset* preset, int, int, int count) {
    for (int k = 0; k < count; ++k) {
        std::string id;
        std::string value;
        if (const int code = ReadToken(kParamId, id); code != 0) {
            return code;
        }
        if (const int code = ReadToken(kValueId, value); code != 0) {
            return code;
        }
        auto param = std::make_unique<CParam>();
        param->SetID(id.c_str());
        param->SetValue(value.c_str());
        preset->AddParam(std::move(param));
    }
    return 0;
}

int BankExchange::ReadText(const char* id, std::string& text) {
    if (const int code = chunk.Read(id); code != 0) {
        return code;
    }
    return TakeText(text);
}

int BankExchange::TakeText(std::string& text) {
    if (chunk.GetStringValue(bank.textBuffer, CBank::kTextBufferSize) != 0) {
        return CCPFileIO::kErrChunkSize;
    }
    text = bank.textBuffer; // a zero byte inside the payload ends the text, as in every name file reader
    return 0;
}

int BankExchange::ReadCount(const char* id, int& count) {
    std::string text;
    if (const int code = ReadText(id, text); code != 0) {
        return code;
    }
    count = 0;
    chunk.GetIntValue(&count);
    return 0;
}

int BankExchange::ReadToken(const char* id, std::string& token) {
    if (const int code = ReadText(id, token); code != 0) {
        return code;
    }
    if (chunk.GetLength() > CParam::kMaxText) {
        return CCPFileIO::kErrChunkSize;
    }
    // Written into the preset's parameter text as it stands, anything but one token would split or
    // join the lines and shift the pairing of the whole text.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(chunk.GetDatas());
    if (chunk.GetLength() == 0 || !std::all_of(bytes, bytes + chunk.GetLength(), isTokenByte)) {
        return CCPFileIO::kErrOpen;
    }
    return 0;
}

int BankExchange::CreateBankDirectory() {
    return CreateBankDirectory(CBank::GetNbBank(bank.settings));
}

int BankExchange::CreateBankDirectory(int b) {
    PluginSpecific* settings = bank.settings;
    const std::string& save = settings->saveFolder;
    const std::string target = lf::Numbered(CCPFileIO::FICHIER_STRING, b);
    // Hidden, so no level takes it for one of its children while it is being built.
    const std::string building = ImportFolderName(target);
    lf::RemoveFolder(settings, save, building); // left by an import of this process that was interrupted

    int code = lf::CreateFolderWithFiles(settings, save, building, {{CCPFileIO::PRESET_NAME, bank.name}});
    if (code != 0) {
        return code;
    }
    const std::string path = lf::Join(settings, save, building);
    for (int s = 0; code == 0 && s < bank.GetNbSubBank(); ++s) {
        code = WriteSubBank(path, s);
    }
    if (code == 0) {
        code = lf::RenameEntry(settings, save, building, target);
    }
    if (code != 0) {
        lf::RemoveFolder(settings, save, building);
        return code;
    }
    bank.folderNumber = b;
    return 0;
}

int BankExchange::WriteSubBank(const std::string& path, int s) {
    const CSubBank* subBank = bank.GetSubBankAt(s);
    if (subBank == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    int code = lf::CreateFolderWithFiles(bank.settings, path, lf::Numbered(CCPFileIO::BANQUE_STRING, s),
                                         {{CCPFileIO::BANQUE_NAME, subBank->name}});
    const std::string subBankPath = lf::Join(bank.settings, path, lf::Numbered(CCPFileIO::BANQUE_STRING, s));
    for (int p = 0; code == 0 && p < subBank->GetNbPresets(); ++p) {
        code = WritePresets(subBankPath, s, p);
    }
    return code;
}

int BankExchange::WritePresets(const std::string& subBankPath, int s, int p) {
    const CSubBank* subBank = bank.GetSubBankAt(s);
    const CPreset* preset = subBank != nullptr ? subBank->GetPresetAt(p) : nullptr;
    if (preset == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    std::string text;
    for (int k = 0; k < preset->GetNbParams(); ++k) {
        const CParam* param = preset->GetParamAt(k);
        text.append(param->GetID()).append(" ").append(param->GetValue()).append("\n");
    }
    return lf::CreateFolderWithFiles(
        bank.settings, subBankPath, lf::Numbered(CCPFileIO::INSTRUMENT_STRING, p),
        {{CCPFileIO::INSTRUMENT_NAME, preset->name}, {CCPFileIO::PARAMETERS_NAME, text}});
}

std::string BankExchange::ImportFolderName(const std::string& target) {
    return "." + target + kImportMarker + std::to_string(::getpid());
}

bool BankExchange::IsImportFolderName(std::string_view name) {
    const auto isNumber = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string prefix = std::string(".") + CCPFileIO::FICHIER_STRING;
    const size_t marker = name.find(kImportMarker);
    return marker != std::string_view::npos && name.substr(0, prefix.size()) == prefix &&
           marker >= prefix.size() && isNumber(name.substr(prefix.size(), marker - prefix.size())) &&
           isNumber(name.substr(marker + std::strlen(kImportMarker)));
}

bool BankExchange::IsStaleImportFolder(const juce::File& folder, juce::Time now) {
    if (!IsImportFolderName(folder.getFileName().toStdString()) || !folder.isDirectory() ||
        folder.isSymbolicLink()) {
        return false;
    }
    // The folder's own time changes only with its direct entries: the newest change below counts.
    juce::Time newest;
    return NewestChangeWithin(folder, newest) && now - newest > TemporarySibling::kStaleAfter;
}

int BankExchange::RemoveStaleImportFolders(PluginSpecific* settings) {
    std::string data;
    fileAccess(settings)->GetSavePath(data);
    const juce::File save = juce::File(juce::String::fromUTF8(data.c_str()))
                                .getChildFile(juce::String::fromUTF8(settings->saveFolder.c_str()));
    int removed = 0;
    // Only the names that match are looked at closer, however large the folder.
    const juce::String pattern = juce::String(".") + CCPFileIO::FICHIER_STRING + "*" + kImportMarker + "*";
    for (const juce::File& folder : save.findChildFiles(juce::File::findDirectories, false, pattern)) {
        if (IsStaleImportFolder(folder) &&
            lf::RemoveFolder(settings, settings->saveFolder, folder.getFileName().toStdString()) == 0) {
            ++removed;
        }
    }
    return removed;
}

void BankExchange::ErrImportMsg() {
    if (const std::shared_ptr<PresetDialogs> dialogs = PresetDialogs::current()) {
        dialogs->showMessageBox(kImportFailedTitle, kImportFailedMessage);
    }
}

// --- The library's import ---

int BankExchange::ImportBankIntoTree(PresetTree& tree, CCPFileIO* file, std::string* madeName, Order order) {
    PluginSpecific* settings = tree.settings;
    auto bank = std::make_unique<CBank>(settings);
    BankExchange exchange(*bank);
    if (const int code = exchange.ReadBank(file); code != 0) {
        return code;
    }

    const PresetTree::ReadLock still(tree);
    // Names as the library reads them back at the next start, when a bank made now with its whole name
    // comes back as its first word: "My Pads" beside "My Bank" would come back as a second "My". "All"
    // is taken too: a bank of that name would stand for the "All" bank where banks are found by name.
    const auto taken = [&tree](const std::string& name) {
        const std::string stored = lf::StoredName(name);
        if (stored == PresetTree::kAllBankName) {
            return true;
        }
        for (int b = 0; b < tree.GetNbBank(); ++b) {
            if (lf::StoredName(tree.GetBankName(b)) == stored) {
                return true;
            }
        }
        return false;
    };
    const std::string requested = bank->GetName();
    const std::string unique = ImportedBankName(requested, taken);
    bank->SetName(unique.c_str());
    // The tree gives its new bank the folder of its own number: the import must write it there.
    const int b = tree.GetNbBank();
    if (CBank::IsBankExisting(settings, b) == 0) {
        // A bank the tree does not know: the library changed behind it (another process imported or
        // made a bank). The tree reads the folders again, and the caller decides anew.
        tree.ReadFolders();
        return CCPFileIO::kErrOpen;
    }
    if (const int code = exchange.CreateBankDirectory(b); code != 0) {
        return code;
    }
    if (madeName != nullptr) {
        *madeName = unique;
    }
    tree.AddBank(std::move(bank), false);
    if (order == Order::Sorted) {
        tree.Sort();
    } else {
        tree.RefreshBankAll();
    }
    tree.NotifyBankList();
    // Other processes sharing the library must read it again before they make a bank of their own,
    // which would take this folder.
    tree.FileSessionModified();
    if (requested.size() > kMaxKeptName) {
        juce::Logger::writeToLog("Bank import: a bank name of " + juce::String(requested.size()) +
                                 " bytes is longer than the library keeps (" + juce::String(kMaxKeptName) +
                                 "); the bank is imported as \"" + Printable(unique) + "\"");
    }
    return 0;
}

int BankExchange::SortImportedBanks(PresetTree& tree) {
    const PresetTree::ReadLock still(tree);
    const int code = tree.Sort();
    tree.NotifyBankList();
    // The folders were numbered anew.
    tree.FileSessionModified();
    return code;
}

// --- Names of imported banks ---

std::string BankExchange::KeptName(const std::string& name) {
    if (name.size() <= kMaxKeptName) {
        return name;
    }
    // Not inside a UTF-8 sequence: its continuation bytes go with the byte that starts it.
    size_t end = kMaxKeptName;
    const auto continuation = [&name](size_t at) {
        return (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80;
    };
    for (int back = 0; back < 3 && end > 0 && continuation(end); ++back) {
        --end;
    }
    return name.substr(0, end);
}

std::string BankExchange::NumberedBase(const std::string& requested) {
    const std::string kept = KeptName(requested);
    return lf::IsStorableName(kept.c_str()) ? lf::StoredName(kept) : std::string(CCPFileIO::DEFAULT_NAME);
}

std::string BankExchange::ImportedBankName(const std::string& requested,
                                           const std::function<bool(const std::string&)>& taken) {
    std::string base = KeptName(requested);
    std::string unique;
    if (!lf::IsStorableName(base.c_str()) || !taken(base)) {
        // The name itself, or "Default" and a number: either fits.
        PresetTree::MakeUniqueName(base.c_str(), true, taken, unique);
        return unique;
    }
    // Numbered, as the library reads the name back; the base is a word of bytes 33..122, shortened
    // until the number fits, and numbered still once shortened.
    base = lf::StoredName(base);
    const auto takenOrBase = [&base, &taken](const std::string& name) { return name == base || taken(name); };
    while (!PresetTree::MakeUniqueName(base.c_str(), true, takenOrBase, unique) && !base.empty()) {
        base.pop_back();
    }
    return unique;
}

std::vector<std::string> BankExchange::WrittenBankNames(PluginSpecific* settings) {
    std::vector<std::string> names;
    std::string name;
    while (WrittenBankName(settings, static_cast<int>(names.size()), name)) {
        names.push_back(name);
    }
    return names;
}

bool BankExchange::WrittenBankName(PluginSpecific* settings, int b, std::string& name) {
    if (settings == nullptr ||
        !ReadWrittenName(settings, lf::Join(settings, BankFolder(settings, b), CCPFileIO::PRESET_NAME), name)) {
        return false;
    }
    constexpr std::string_view kFactoryMark = " FACTORY";
    if (name.size() >= kFactoryMark.size() &&
        name.compare(name.size() - kFactoryMark.size(), kFactoryMark.size(), kFactoryMark) == 0) {
        name.resize(name.size() - kFactoryMark.size());
    }
    return true;
}

bool BankExchange::HoldsNamesOf(int b) {
    PluginSpecific* settings = bank.settings;
    const std::string path = BankFolder(settings, b);
    if (CBank::GetNbSubBankFile(settings, path) != bank.GetNbSubBank()) {
        return false;
    }
    std::string written;
    for (int s = 0; s < bank.GetNbSubBank(); ++s) {
        const CSubBank* subBank = bank.GetSubBankAt(s);
        const std::string subBankPath = lf::Join(settings, path, lf::Numbered(CCPFileIO::BANQUE_STRING, s));
        if (!ReadWrittenName(settings, lf::Join(settings, subBankPath, CCPFileIO::BANQUE_NAME), written) ||
            written != subBank->name || CBank::GetNbPrstFile(settings, path, s) != subBank->GetNbPresets()) {
            return false;
        }
        for (int p = 0; p < subBank->GetNbPresets(); ++p) {
            const std::string presetPath =
                lf::Join(settings, subBankPath, lf::Numbered(CCPFileIO::INSTRUMENT_STRING, p));
            if (!ReadWrittenName(settings, lf::Join(settings, presetPath, CCPFileIO::INSTRUMENT_NAME),
                                 written) ||
                written != subBank->GetPresetAt(p)->name) {
                return false;
            }
        }
    }
    return true;
}

int BankExchange::ReadBankName(CCPFileIO* file, std::string& name) {
    if (file == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    CChunk chunk;
    if (const int code = chunk.SetFile(file); code != 0) {
        return code;
    }
    char text[CBank::kTextBufferSize];
    for (int n = 0; n < 2; ++n) { // the first chunk, whatever its id, then the bank's
        if (const int code = chunk.Read(CChunk::kBankId); code != 0) {
            return code;
        }
    }
    if (!chunk.IsIdCorrect()) {
        return CCPFileIO::kErrOpen;
    }
    if (chunk.GetStringValue(text, static_cast<int>(sizeof text)) != 0) {
        return CCPFileIO::kErrChunkSize;
    }
    name = text;
    return 0;
}
