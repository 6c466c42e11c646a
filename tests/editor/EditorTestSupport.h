// Helpers of the editor tests: a data directory of their own, an instance that records the
// values the editor's bridge writes into it, an injectable clock, and a receiver that records the
// values handed to it.
#pragma once

#include "TemporaryDataDirectory.h"
#include "editor/ZalkEditor.h"
#include "platform/vst2/FakeHost.h"
#include "plugin/CDuziraz.h"
#include "presets/Singleton.h"
#include "presets/juce_zfgPreferencesManagerImplementation.h"
#include "widgets/AParameterReceptor.h"
#include "widgets/TimeMillis.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fluxtest {

/// One write of the bridge into the instance: automated or plain.
struct Write {
    int index;
    float value;
    bool automated;
    bool operator==(const Write&) const = default;
    friend void PrintTo(const Write& w, std::ostream* out) {
        *out << (w.automated ? "automated " : "plain ") << w.index << " = " << w.value;
    }
};

/// The real instance, recording what reaches setParameterAutomated and setParameter from
/// outside once `recording` is set.
class RecordingInstance : public CDuziraz {
public:
    explicit RecordingInstance(audioMasterCallback host) : CDuziraz(host) {}

    void setParameterAutomated(VstInt32 index, float value) override {
        if (recording) {
            writes.push_back({index, value, true});
        }
        const bool was = recording;
        recording = false; // the instance's own forwarding to setParameter is not a write
        CDuziraz::setParameterAutomated(index, value);
        recording = was;
    }
    void setParameter(VstInt32 index, float value) override {
        if (recording) {
            writes.push_back({index, value, false});
        }
        CDuziraz::setParameter(index, value);
    }

    bool recording = false;
    std::vector<Write> writes;
};

/// The preferences store every instance of the process shares.
inline juce_zfgPreferencesManagerImplementation& preferences() {
    return *Singleton<juce_zfgPreferencesManagerImplementation>::getInstance();
}

struct DeleteInstance {
    void operator()(CDuziraz* p) const { delete p; }
};
template <typename T> using InstancePtr = std::unique_ptr<T, DeleteInstance>;

/// An instance made with the editor (or none), for the life of the object; `args` follow the host
/// in its constructor (an edition).
template <typename T = CDuziraz, typename... Args>
InstancePtr<T> makeInstance(bool withEditor = true, audioMasterCallback host = FakeHost::callback,
                            const Args&... args) {
    CDuziraz::InstalleFabriqueEditeur(withEditor ? ZalkEditor::create : nullptr);
    InstancePtr<T> instance(new T(host, args...));
    CDuziraz::InstalleFabriqueEditeur(nullptr);
    return instance;
}

inline ZalkEditor* editorOf(CDuziraz& instance) {
    return static_cast<ZalkEditor*>(instance.Editeur());
}

/// The editor's clock, stepped by the test.
class ManualClock {
public:
    explicit ManualClock(int64_t start = 1000) {
        now() = start;
        setTimeMillisSource([] { return now(); });
    }
    ~ManualClock() { setTimeMillisSource(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advance(int64_t ms) { now() += ms; }
    static int64_t& now() {
        static int64_t value = 0;
        return value;
    }
};

/// A receiver that records every value with the thread it arrived on.
class RecordingReceiver : public AParameterReceptor {
public:
    void setParameter(int id, float value) override {
        values.emplace_back(id, value);
        threads.push_back(std::this_thread::get_id());
    }
    void setHighlight(float) override {}

    std::vector<std::pair<int, float>> values;
    std::vector<std::thread::id> threads;
};

} // namespace fluxtest
