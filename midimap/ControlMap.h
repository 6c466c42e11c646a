#pragma once

#include "midimap/CircularFifo.h"
#include "midimap/SaveableInterface.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class ControlMapSmoothingState;

namespace juce {
class Result;
class XmlElement;
} // namespace juce

// Kind of a MIDI control; stored and compared as an int.
enum Type : int {
    kTypeNone = 0, // no control; also the type reported for an unmapped parameter
    kTypeCC = 1,   // Control Change, id = controller number 0..127
    kTypeNRPN = 2, // NRPN, id = 128 + the 14-bit NRPN number, so 128..16511
};

// A control: (type, control id), ordered by type first, then by id.
using ControlKey = std::pair<Type, int>;

// Maps a control value x (0..1) linearly onto min..max. Nothing clamps: min above max drives the
// parameter downwards as the control rises.
struct ControlLinearTransform {
    static float process(float x, float min, float max) { return (max - min) * x + min; }
};

// One mapping row: the parameter driven and its value at control values 0 and 1.
struct ControlMapEntry {
    int param = -1;
    float min = 0.0f;
    float max = 1.0f;

    float processTargetValue(float x) const { return ControlLinearTransform::process(x, min, max); }
};

// The producer side of a configuration's learn ring.
class ControlMapInterface {
public:
    // Queues a learn request: the control (type, id) moved to value (0..1) while param was learnt.
    virtual void requestForAssignment(Type type, int id, int param, float value) = 0;

protected:
    ~ControlMapInterface() = default;
};

// Guards the contents (both indexes, id, name) of every configuration. Recursive; the audio thread
// only tries it. Last in the lock order: the client lock and the repository lock come before it.
extern std::recursive_mutex gControlMapMutex;

// One control-map configuration: which MIDI control drives which parameters over which range, plus
// the learn ring through which the audio thread hands moved controls to the editor's idle.
//
// Two indexes are kept in step: mEntries holds the rows under their control (a control may drive
// several parameters; its rows keep insertion order) and mParamToKey the control of each mapped
// parameter (a parameter has at most one control). Parameter p maps to key k in mParamToKey exactly
// when mEntries holds one row under k for p. Controls whose id lies outside the range of their type
// are refused, so they never reach either index.
//
// On disk a configuration is one XML file: a root "map" (attributes "name", "id") holding one inner
// "map" named "map", which holds a "control" ("type", "id") per control in key order, each holding
// an "entry" ("param", "min", "max") per row in row order.
class ControlMap final : public ControlMapInterface, public SaveableInterface {
public:
    using EntryMap = std::multimap<ControlKey, ControlMapEntry>;
    using ParameterMap = std::map<int, ControlKey>;

    struct AssignmentRequest {
        Type type = kTypeNone;
        int id = -1;
        int param = -1;
        float value = 0.0f;
    };
    static constexpr int kAssignmentQueueSize = 16;

    static constexpr ControlKey kNullKey{kTypeNone, -1};
    static constexpr float kDefaultMinValue = 0.0f;
    static constexpr float kDefaultMaxValue = 1.0f;

    // Control id ranges: CC 0..127, NRPN 128..16511 (128 + 0..16383). A row whose type text was not
    // recognised loads as kTypeNone and may carry either kind of id.
    static constexpr int kLastCCId = 127;
    static constexpr int kFirstNRPNId = 128;
    static constexpr int kLastNRPNId = 128 + 16383;

    // Parameters a file may map: the instrument's parameter index space.
    static constexpr int kFirstParameter = 0;
    static constexpr int kLastParameter = 1028;

    // File format: element and attribute names, and the type texts indexed by Type.
    static constexpr const char* kMainMapTag = "map";
    static constexpr const char* kMainMapNameAttribute = "name";
    static constexpr const char* kMainMapIDAttribute = "id";
    static constexpr const char* kMapTag = "map";
    static constexpr const char* kMapNameAttribute = "name";
    static constexpr const char* kDefaultMapName = "map";
    static constexpr const char* kControlTag = "control";
    static constexpr const char* kTypeAttribute = "type";
    static constexpr const char* kControlIdAttribute = "id";
    static constexpr const char* kEntryTag = "entry";
    static constexpr const char* kEntryParameterAttribute = "param";
    static constexpr const char* kEntryMinAttribute = "min";
    static constexpr const char* kEntryMaxAttribute = "max";
    static constexpr const char* kTypeAttributes[] = {"none", "cc", "nrpn"};

    // True when type is one of the three kinds and id lies in its range.
    static bool isValidControl(Type type, int id);

    explicit ControlMap(int id = -1, std::string name = {});

    // Lookups. They take no lock: the GUI thread's writers live on the same thread, and the audio
    // thread holds (tries) gControlMapMutex around them.

    // The row of (type, id) driving param; for a negative param the control's first row. Answers
    // getEntries().end() when there is none.
    EntryMap::const_iterator findEntry(Type type, int id, int param) const;
    // True when param is mapped to exactly (type, id).
    bool hasEntry(Type type, int id, int param) const;
    ControlKey getKey(int param) const;
    bool isMapped(int param) const;
    Type getControlType(int param) const; // kTypeNone when unmapped
    int getControlId(int param) const;    // -1 when unmapped

    const EntryMap& getEntries() const { return mEntries; }
    const ParameterMap& getParameterKeys() const { return mParamToKey; }

    // Edits, each under gControlMapMutex.

    // Maps param to (type, id) with the range 0..1. A parameter already on that control keeps its
    // row and range; one on another control moves. Refused when the control is not valid.
    void addEntry(Type type, int id, int param);
    // Removes the row of (type, id) for param and its key; with a negative param every row of the
    // control. Nothing when the row does not exist.
    void removeEntry(Type type, int id, int param);
    void removeParameter(int param);
    // Empties both indexes; id, name and the learn ring stay.
    void clear();
    void setMin(Type type, int id, int param, float value); // nothing when the row does not exist
    void setMax(Type type, int id, int param, float value);
    float getMin(Type type, int id, int param) const; // 0.0 when the row does not exist
    float getMax(Type type, int id, int param) const; // 1.0 when the row does not exist

    // Audio thread: aims every parameter of (type, id) at its row's value for the control value
    // (0..1) through state (may be null). Tries gControlMapMutex and drops the value when another
    // thread holds it. Never blocks or allocates.
    virtual void processControl(ControlMapSmoothingState* state, Type type, int id, float value);

    // Producer side of the learn ring (audio thread). A full ring drops the request.
    void requestForAssignment(Type type, int id, int param, float value) override;

    // Consumer side (editor idle): applies the queued requests in arrival order, each becoming a
    // mapping that is aimed at the control's position; state (may be null) gets an entry for it.
    virtual void handleAssignmentRequest(ControlMapSmoothingState* state);

    // Reads a configuration file into this configuration (adding to its rows); the file is read
    // first, then taken in under gControlMapMutex. The file is untrusted: a file that cannot be read
    // or parsed changes nothing, and rows whose parameter lies outside kFirstParameter..kLastParameter,
    // whose bounds are not finite floats or whose control is not valid are skipped.
    void load(const juce::File& file) override;
    // load, answering whether the file held a configuration: false when it could not be read or
    // parsed, or its root is not a "map".
    bool read(const juce::File& file);
    // Writes the configuration file (UTF-8, lines wrapped at 60 columns): write, its result dropped.
    void save(const juce::File& file) const override;
    // Writes the configuration file, answering whether the file now holds it and else why not. Its
    // form is taken under gControlMapMutex, the file written after the lock is released.
    juce::Result write(const juce::File& file) const;

    // The same on a parsed document, for load and save and for checking the format. loadXml answers
    // whether root is a configuration (a "map"); the name and id of any other root are still taken.
    bool loadXml(const juce::XmlElement& root);
    std::unique_ptr<juce::XmlElement> createXml() const;

private:
    template <typename Entries>
    static auto findIn(Entries& entries, Type type, int id, int param) -> decltype(entries.begin());

    EntryMap mEntries;
    ParameterMap mParamToKey;

public:
    int mId = -1;      // the configuration's id, stored in the state chunk; -1 for none
    std::string mName; // also the file name without ".xml"

private:
    CircularFifo<AssignmentRequest, kAssignmentQueueSize> mAssignmentRequests;
};
