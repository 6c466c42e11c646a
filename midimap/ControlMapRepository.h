#pragma once

#include "midimap/ControlMap.h"
#include "midimap/RefCountedSingleton.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Thrown by ControlMapRepository::update and remove for a name it does not hold.
class ControlMapNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by ControlMapRepository::add for a name it already holds.
class ControlMapAlreadyExists : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by ControlMapRepository::add for a name that cannot be a file name in the "control" folder
// (see ControlMapRepository::isValidName). It derives from ControlMapAlreadyExists so that the
// editor, which shows that exception's text in its "Error" box, shows this one the same way.
class ControlMapInvalidName : public ControlMapAlreadyExists {
public:
    using ControlMapAlreadyExists::ControlMapAlreadyExists;
};

// Every control-map configuration of the process, by name, with a default. Reached through
// RefCountedSingleton<ControlMapRepository>; opened once on the data directory's "control" folder,
// which holds one "<name>.xml" per configuration and "configurations.props" naming the default.
// Configurations are edited in memory; the folder is written back when the repository goes (its last
// reference is released), and only when init opened a folder.
//
// A file that could not be read (cut, garbled, not a configuration, not a regular file) is never
// replaced by what the repository made of it: its configuration, empty, is not written while it stays
// as it was loaded. When it changed, or was removed, the file is first moved aside to a free name
// "<file name>.unreadable" beside it, or "<file name> (2).unreadable" and so on (the name before
// ".xml" shortened as far as the longest file name asks), and the log says so; when it cannot be
// moved, it stays and the configuration is not written. "configurations.props" is kept aside the
// same way.
//
// Used on the host's GUI and main threads only. Its own lock serialises the operations that change
// the set of configurations; it comes after gControlMapClientMutex and before gControlMapMutex.
class ControlMapRepository {
public:
    static constexpr const char* kControlMapFileFilter = "*.xml";
    static constexpr const char* kMapRepositoryFile = "configurations.props";
    static constexpr const char* kDefaultMapName = "default"; // key of the default's name

    // Longest name in bytes. A file is written through a hidden sibling ".<name>.xml.tmp<8 hex
    // digits>" (TemporarySibling), and that name too must stay within the usual 255-byte limit.
    static constexpr std::size_t kMaxNameBytes = 255 - 17;

    ControlMapRepository() = default;
    ControlMapRepository(const ControlMapRepository&) = delete;
    ControlMapRepository& operator=(const ControlMapRepository&) = delete;
    // Writes everything back (saveAll), then drops the configurations and the shared empty one.
    virtual ~ControlMapRepository();

    // Once: when not yet initialised and folder is a directory, keeps it as the save directory,
    // removes the hidden siblings that saves killed part-way left in it (TemporarySibling) and
    // reads it. Otherwise nothing.
    void init(const juce::File& folder);
    // Reads the save directory: every "*.xml" file as a configuration named after the file (ids
    // already taken are replaced by fresh ones, files whose name is not a valid configuration name are
    // skipped; a file that cannot be read gives an empty configuration and is logged), and the
    // default from "configurations.props", else the first name.
    void load();
    // Deletes the files of removed configurations, writes every configuration and the default's
    // name; files that could not be read are kept as described above. Nothing when init never opened
    // a folder.
    void saveAll();
    // Writes the configuration of that name to its file now, as saveAll writes it, rather than when
    // the repository goes. Answers whether the file holds it, and else why not: init opened no
    // folder, the name is not held, the file of that name could not be read and stays in its place
    // (see above), or the file cannot be written.
    juce::Result write(const std::string& name);
    // Drops every configuration; no default.
    void clear();

    // The configuration of that name, or the shared empty configuration. Never null.
    ControlMap* get(const std::string& name);
    bool exists(const std::string& name) const;
    ControlMap* getDefault(); // null when there is none
    // The name of the first configuration in name order with that id; "" when none.
    std::string getConfigName(int id) const;
    std::vector<std::string> getConfigNames() const; // in name order
    // The ids of all configurations plus the reserved ones.
    std::set<int> getBusyIds() const;
    // Reserves and answers the smallest id >= 0 that is not busy.
    int takeAvailableId();

    // Stores a copy of map under name; the id of map leaves the reserved ids. Throws
    // ControlMapInvalidName for a name that isValidName refuses and ControlMapAlreadyExists for a
    // name already held, after releasing the id of map.
    void add(const std::string& name, const ControlMap& map);
    // The configuration of that name becomes a copy of map (which may be that configuration
    // itself). Throws ControlMapNotFound for a name not held.
    void update(const std::string& name, const ControlMap& map);
    // Erases the configuration; its file is deleted by saveAll, and when it was the default the
    // default moves to the next name, or the first. Throws ControlMapNotFound for a name not held.
    void remove(const std::string& name);

    // Suffix of the name under which a file that could not be read is kept aside.
    static constexpr const char* kUnreadableSuffix = ".unreadable";

    // Whether name can be a configuration's name, i.e. its file name without ".xml": not empty,
    // at most kMaxNameBytes of valid UTF-8, not starting with a dot, without '/', '\' or control
    // characters (NUL included).
    static bool isValidName(const std::string& name);

    bool isInitialised() const;
    juce::File getSaveDirectory() const;

    // The shared empty configuration (id -1, no name), handed out for names the repository does not
    // hold; never stored or written. Created on first use.
    static ControlMap* getEmptyMap();
    static void clearStaticData();

private:
    using Maps = std::map<std::string, ControlMap>;

    juce::File fileFor(const std::string& name) const;
    bool isInSaveDirectory(const juce::File& file) const;
    std::string readDefaultName() const;
    void writeDefaultName() const;
    using Unreadable = std::map<std::string, juce::String>;

    // Writes map to its file (saveAll and write). Lock held.
    juce::Result writeMap(const ControlMap& map);
    // Whether map may be written under name: yes unless its file could not be read; then not while
    // it is as it was loaded, and otherwise once releaseUnreadable moved the file aside.
    bool mayWriteOverUnreadable(const std::string& name, const ControlMap& map);
    // Moves the file of an entry of mUnreadable aside (writing names what is to take its place, ""
    // for nothing) and forgets the entry; also when the file is gone. False when the file stays.
    bool releaseUnreadable(Unreadable::iterator unreadable, const juce::String& writing);

    juce::File mSaveDirectory;
    Maps mMaps;
    Maps::iterator mDefault = mMaps.end();
    std::vector<juce::File> mFilesToDelete;
    // The configurations whose file could not be read and is still in its place, with their form
    // (createXml) as they were loaded.
    Unreadable mUnreadable;
    std::set<int> mReservedIds;
    mutable std::recursive_mutex mLock;
    bool mInitialised = false;

    static std::unique_ptr<ControlMap> sEmptyMap;
};
