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
    // skipped), and the default from "configurations.props", else the first name.
    void load();
    // Deletes the files of removed configurations, writes every configuration and the default's
    // name. Nothing when init never opened a folder.
    void saveAll();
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

    juce::File mSaveDirectory;
    Maps mMaps;
    Maps::iterator mDefault = mMaps.end();
    std::vector<juce::File> mFilesToDelete;
    std::set<int> mReservedIds;
    mutable std::recursive_mutex mLock;
    bool mInitialised = false;

    static std::unique_ptr<ControlMap> sEmptyMap;
};
