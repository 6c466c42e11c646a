#include "midimap/ControlMapRepository.h"

#include "midimap/SafeXmlReader.h"
#include "midimap/TemporarySibling.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cstdio>

namespace {

std::mutex& emptyMapLock() {
    static std::mutex lock;
    return lock;
}

juce::String toJuce(const std::string& text) {
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// "configurations.props": a JUCE properties file stored as XML, key names compared without regard
// to case, written only when asked.
juce::PropertiesFile::Options propertiesOptions() {
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.ignoreCaseOfKeyNames = true;
    options.millisecondsBeforeSaving = -1; // never saves by itself
    return options;
}

// Whether JUCE may read the properties file: it loads any file it is given (as its binary format,
// possibly gzip-compressed, before XML, and as XML with external entities), so it only gets a file
// that passes our own scan as a "PROPERTIES" document, which it then reads as XML.
bool isReadablePropertiesFile(const juce::File& file) {
    const auto root = SafeXmlReader::readFile(file);
    return root != nullptr && root->hasTagName("PROPERTIES");
}

// The longest file name the file system takes, in bytes (NAME_MAX).
constexpr int kMaxFileNameBytes = 255;

// text cut to at most maxBytes bytes of UTF-8, never within a character.
juce::String cutUtf8(const juce::String& text, int maxBytes) {
    int size = static_cast<int>(text.getNumBytesAsUTF8());
    if (size <= maxBytes) {
        return text;
    }
    const char* bytes = text.toRawUTF8();
    size = std::max(0, maxBytes);
    while (size > 0 && (static_cast<unsigned char>(bytes[size]) & 0xC0) == 0x80) {
        --size;
    }
    return juce::String::fromUTF8(bytes, size);
}

// The n-th name (from 1) under which file may be kept aside: "<its name>.unreadable", then
// "<its name> (n).unreadable". The name of a configuration may be long enough for these to pass the
// longest file name; its part before the extension is then shortened to fit, the rest kept as it is.
juce::File asideName(const juce::File& file, int n) {
    const juce::String tail = file.getFileExtension() +
                              (n == 1 ? juce::String() : " (" + juce::String(n) + ")") +
                              ControlMapRepository::kUnreadableSuffix;
    const int room = kMaxFileNameBytes - static_cast<int>(tail.getNumBytesAsUTF8());
    return file.getSiblingFile(cutUtf8(file.getFileNameWithoutExtension(), room) + tail);
}

// Moves a file that could not be read out of the way, to the first free name of asideName, and logs
// where it went; writing names what is to take its place ("" for nothing). Answers whether it moved.
bool moveAside(const juce::File& file, const juce::String& writing) {
    juce::File aside = asideName(file, 1);
    for (int n = 2; aside.exists() || aside.isSymbolicLink(); ++n) {
        aside = asideName(file, n);
    }
    // rename, not juce::File::moveFileTo, which refuses what exists() does not see (a dangling link);
    // the file may be of any kind.
    const bool moved =
        std::rename(file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
    juce::String text = "Control map: " + file.getFullPathName() + " could not be read";
    if (moved) {
        text << "; kept as " << aside.getFullPathName();
        if (writing.isNotEmpty()) {
            text << " before " << writing << " is written";
        }
    } else {
        text << " and cannot be moved aside; it is left as it is";
        if (writing.isNotEmpty()) {
            text << " and " << writing << " is not written";
        }
    }
    juce::Logger::writeToLog(text);
    return moved;
}

} // namespace

std::unique_ptr<ControlMap> ControlMapRepository::sEmptyMap;

ControlMapRepository::~ControlMapRepository() {
    saveAll();
    clear();
    clearStaticData();
}

void ControlMapRepository::init(const juce::File& folder) {
    std::lock_guard lock(mLock);
    if (mInitialised || !folder.isDirectory()) {
        return;
    }
    mSaveDirectory = folder;
    TemporarySibling::removeStale(folder); // what saves killed part-way left
    load();
    mInitialised = true;
}

void ControlMapRepository::load() {
    std::lock_guard lock(mLock);
    clear();
    mUnreadable.clear();
    if (!mSaveDirectory.isDirectory()) {
        return;
    }

    // Read in name order, so that which of two files with the same id keeps it does not depend on
    // the file system.
    auto files = mSaveDirectory.findChildFiles(juce::File::findFiles, false, kControlMapFileFilter);
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    for (const juce::File& file : files) {
        if (!file.hasFileExtension("xml")) {
            continue;
        }
        const std::string name = file.getFileNameWithoutExtension().toStdString();
        if (!isValidName(name) || exists(name)) {
            continue;
        }
        ControlMap map(-1, {});
        const bool readable = map.read(file);
        if (getBusyIds().count(map.mId) != 0) {
            map.mId = takeAvailableId();
        }
        map.mName = name;
        add(name, map);
        if (!readable) {
            mUnreadable[name] = get(name)->createXml()->toString();
            juce::Logger::writeToLog("Control map: " + file.getFullPathName() +
                                     " could not be read; configuration \"" + toJuce(name) +
                                     "\" starts empty and the file is left as it is");
        }
    }

    mDefault = mMaps.find(readDefaultName());
    if (mDefault == mMaps.end()) {
        mDefault = mMaps.begin();
    }
}

void ControlMapRepository::saveAll() {
    std::lock_guard lock(mLock);
    if (!mInitialised) {
        return;
    }
    for (const juce::File& file : mFilesToDelete) {
        if (!isInSaveDirectory(file)) {
            continue;
        }
        // A removed configuration whose file could not be read: the file is kept aside, not deleted.
        const auto unreadable = mUnreadable.find(file.getFileNameWithoutExtension().toStdString());
        if (unreadable != mUnreadable.end() && fileFor(unreadable->first) == file) {
            releaseUnreadable(unreadable, {});
            continue;
        }
        if (file.existsAsFile()) {
            file.deleteFile();
        }
    }
    mFilesToDelete.clear();
    for (const auto& item : mMaps) {
        writeMap(item.second);
    }
    writeDefaultName();
}

juce::Result ControlMapRepository::write(const std::string& name) {
    std::lock_guard lock(mLock);
    if (!mInitialised) {
        return juce::Result::fail("no control folder was opened");
    }
    const auto it = mMaps.find(name);
    if (it == mMaps.end()) {
        return juce::Result::fail("there is no configuration \"" + toJuce(name) + "\"");
    }
    return writeMap(it->second);
}

juce::Result ControlMapRepository::writeMap(const ControlMap& map) {
    const juce::File file = fileFor(map.mName);
    if (!isInSaveDirectory(file)) {
        return juce::Result::fail(file.getFullPathName() +
                                  " is not a configuration file of the control folder");
    }
    if (!mayWriteOverUnreadable(map.mName, map)) {
        return juce::Result::fail(file.getFullPathName() + " could not be read and is left as it is");
    }
    return map.write(file);
}

bool ControlMapRepository::mayWriteOverUnreadable(const std::string& name, const ControlMap& map) {
    const auto unreadable = mUnreadable.find(name);
    if (unreadable == mUnreadable.end()) {
        return true;
    }
    // Nothing but what was made of the file: it stays as it is.
    return map.createXml()->toString() != unreadable->second &&
           releaseUnreadable(unreadable, "configuration \"" + toJuce(name) + "\"");
}

bool ControlMapRepository::releaseUnreadable(Unreadable::iterator unreadable, const juce::String& writing) {
    const juce::File file = fileFor(unreadable->first);
    if ((file.exists() || file.isSymbolicLink()) && !moveAside(file, writing)) {
        return false;
    }
    mUnreadable.erase(unreadable);
    return true;
}

void ControlMapRepository::clear() {
    mMaps.clear();
    mDefault = mMaps.end();
}

ControlMap* ControlMapRepository::get(const std::string& name) {
    const auto it = mMaps.find(name);
    return it == mMaps.end() ? getEmptyMap() : &it->second;
}

bool ControlMapRepository::exists(const std::string& name) const {
    return mMaps.count(name) != 0;
}

ControlMap* ControlMapRepository::getDefault() {
    return mDefault == mMaps.end() ? nullptr : &mDefault->second;
}

std::string ControlMapRepository::getConfigName(int id) const {
    for (const auto& [name, map] : mMaps) {
        if (map.mId == id) {
            return name;
        }
    }
    return {};
}

std::vector<std::string> ControlMapRepository::getConfigNames() const {
    std::vector<std::string> names;
    names.reserve(mMaps.size());
    for (const auto& item : mMaps) {
        names.push_back(item.first);
    }
    return names;
}

std::set<int> ControlMapRepository::getBusyIds() const {
    std::set<int> ids = mReservedIds;
    for (const auto& item : mMaps) {
        ids.insert(item.second.mId);
    }
    return ids;
}

int ControlMapRepository::takeAvailableId() {
    std::lock_guard lock(mLock);
    const std::set<int> busy = getBusyIds();
    int id = 0;
    for (auto it = busy.lower_bound(0); it != busy.end() && *it == id; ++it) {
        ++id;
    }
    mReservedIds.insert(id);
    return id;
}

void ControlMapRepository::add(const std::string& name, const ControlMap& map) {
    std::lock_guard lock(mLock);
    if (!isValidName(name)) {
        mReservedIds.erase(map.mId);
        throw ControlMapInvalidName("could not add configuration, invalid name");
    }
    if (exists(name)) {
        mReservedIds.erase(map.mId);
        throw ControlMapAlreadyExists("could not add configuration, already exists");
    }
    {
        std::lock_guard mapLock(gControlMapMutex);
        mMaps.emplace(name, map).first->second.mName = name;
    }
    mReservedIds.erase(map.mId);
}

void ControlMapRepository::update(const std::string& name, const ControlMap& map) {
    std::lock_guard lock(mLock);
    const auto it = mMaps.find(name);
    if (it == mMaps.end()) {
        throw ControlMapNotFound("could not save configuration, does not exists");
    }
    {
        std::lock_guard mapLock(gControlMapMutex);
        if (&it->second != &map) {
            it->second = map;
        }
        it->second.mName = name; // the key always equals the configuration's name
    }
    mReservedIds.erase(map.mId);
}

void ControlMapRepository::remove(const std::string& name) {
    std::lock_guard lock(mLock);
    const auto it = mMaps.find(name);
    if (it == mMaps.end()) {
        throw ControlMapNotFound("could not remove configuration, does not exists");
    }
    if (mInitialised) {
        mFilesToDelete.push_back(fileFor(it->second.mName));
    }
    if (mDefault == it) {
        auto next = std::next(it);
        if (next == mMaps.end()) {
            next = mMaps.begin();
        }
        mDefault = next == it ? mMaps.end() : next;
    }
    mMaps.erase(it);
}

bool ControlMapRepository::isValidName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameBytes || name.front() == '.') {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') {
            return false;
        }
    }
    return SafeXmlReader::isStrictUtf8(name.data(), name.size());
}

bool ControlMapRepository::isInitialised() const {
    std::lock_guard lock(mLock);
    return mInitialised;
}

juce::File ControlMapRepository::getSaveDirectory() const {
    std::lock_guard lock(mLock);
    return mSaveDirectory;
}

ControlMap* ControlMapRepository::getEmptyMap() {
    std::lock_guard lock(emptyMapLock());
    if (sEmptyMap == nullptr) {
        sEmptyMap = std::make_unique<ControlMap>(-1, std::string());
    }
    return sEmptyMap.get();
}

void ControlMapRepository::clearStaticData() {
    std::lock_guard lock(emptyMapLock());
    sEmptyMap.reset();
}

juce::File ControlMapRepository::fileFor(const std::string& name) const {
    return mSaveDirectory.getChildFile(toJuce(name) + ".xml");
}

// Every file written or deleted must be a configuration file directly inside the save directory.
bool ControlMapRepository::isInSaveDirectory(const juce::File& file) const {
    return mSaveDirectory != juce::File() && file.getParentDirectory() == mSaveDirectory &&
           isValidName(file.getFileNameWithoutExtension().toStdString()) && file.hasFileExtension("xml");
}

std::string ControlMapRepository::readDefaultName() const {
    const juce::File file = mSaveDirectory.getChildFile(kMapRepositoryFile);
    if (!isReadablePropertiesFile(file)) {
        return {};
    }
    juce::PropertiesFile properties(file, propertiesOptions());
    return properties.getValue(kDefaultMapName).toStdString();
}

void ControlMapRepository::writeDefaultName() const {
    const juce::File file = mSaveDirectory.getChildFile(kMapRepositoryFile);
    // A file JUCE must not read is moved aside: its keys could not be read, but it may hold them.
    if (file.existsAsFile() && !isReadablePropertiesFile(file) && !moveAside(file, "the default's name")) {
        return;
    }
    juce::PropertiesFile properties(file, propertiesOptions());
    if (mDefault != mMaps.end()) {
        properties.setValue(kDefaultMapName, toJuce(mDefault->second.mName));
    }
    properties.save();
}
