// Fakes for the bridge and widget tests: an instrument that records every call made to it and
// answers its texts in one shared buffer (as the plug-in does), a bridge whose learn operations
// are recorded, a receiver that logs what it gets, and a clock the tests step by hand.
#pragma once

#include "widgets/AParameterReceptor.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/TimeMillis.h"
#include "widgets/VstInstInterface.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bridgetest {

/// One call the fake instrument received: the operation and its arguments.
struct Call {
    std::string op;
    int id = 0;
    float value = 0.0f;
    bool operator==(const Call& other) const {
        return op == other.op && id == other.id && value == other.value;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << c.op << "(" << c.id << ", " << c.value << ")";
}

/// The instrument as the widgets see it. Values are stored (every index, for simplicity) and,
/// when `echo` is set, handed back to that bridge as the plug-in's editor would.
struct FakeInstrument : VstInstInterface {
    std::vector<Call> calls;
    std::map<int, float> values;
    GuiInterface* echo = nullptr;
    std::string vendor;
    /// Names by id; an id without one is "Param <id>". Ids in nullTexts answer null texts.
    std::map<int, std::string> names;
    std::map<int, std::string> valueTexts;
    std::vector<int> nullTexts;
    bool sizeAnswer = true;
    int midiLimit = 411;
    /// The patch load as the plug-in answers it; the epoch moves by epochStep at every reading
    /// (a load that begins and ends between two readings).
    bool loading = false;
    mutable unsigned epoch = 0;
    unsigned epochStep = 0;
    /// The one text buffer, which each ParamName or ParamToValue overwrites.
    char text[2048] = {};

    void log(const char* op, int id, float value = 0.0f) { calls.push_back({op, id, value}); }
    bool isNull(int id) const {
        for (int n : nullTexts) {
            if (n == id) {
                return true;
            }
        }
        return false;
    }
    /// Only the calls of operation `op`.
    std::vector<Call> callsOf(const std::string& op) const {
        std::vector<Call> out;
        for (const Call& c : calls) {
            if (c.op == op) {
                out.push_back(c);
            }
        }
        return out;
    }
    /// The begin and end calls, in order.
    std::vector<Call> gestures() const {
        std::vector<Call> out;
        for (const Call& c : calls) {
            if (c.op == "beginEdit" || c.op == "endEdit") {
                out.push_back(c);
            }
        }
        return out;
    }

    bool PatchLoading() const override { return loading; }
    unsigned PatchLoadEpoch() const override {
        const unsigned now = epoch;
        epoch += epochStep;
        return now;
    }

    void setParameter(int index, float value) override {
        log("setParameter", index, value);
        values[index] = value;
        if (echo) {
            echo->setParameter(index, value);
        }
    }
    void setParameterAutomated(int index, float value) override {
        log("setParameterAutomated", index, value);
        values[index] = value;
        if (echo) {
            echo->setParameter(index, value);
        }
    }
    float getParameter(int index) override {
        auto found = values.find(index);
        return found == values.end() ? 0.0f : found->second;
    }
    void setIntParameter(int index, int value) override { log("setIntParameter", index, float(value)); }
    int getIntParameter(int index) override {
        log("getIntParameter", index);
        return 7;
    }
    void TraitEvenement(long note, long velocity, long channel) override {
        log("TraitEvenement", int(note), float(velocity));
        log("channel", int(channel));
    }
    const char* ParamToValue(int index) override {
        if (isNull(index)) {
            return nullptr;
        }
        auto found = valueTexts.find(index);
        if (found != valueTexts.end()) {
            std::snprintf(text, sizeof(text), "%s", found->second.c_str());
        } else {
            std::snprintf(text, sizeof(text), "%.3f", double(getParameter(index)));
        }
        return text;
    }
    const char* ParamName(int index) override {
        if (isNull(index)) {
            return nullptr;
        }
        auto found = names.find(index);
        if (found != names.end()) {
            std::snprintf(text, sizeof(text), "%s", found->second.c_str());
        } else {
            std::snprintf(text, sizeof(text), "Param %d", index);
        }
        return text;
    }
    int WaitControlMidi(int index) override {
        log("WaitControlMidi", index);
        return 1;
    }
    int StopWaitControlMidi() override {
        log("StopWaitControlMidi", 0);
        return 16;
    }
    int TestParametreMidi(int index) override { return index <= midiLimit ? 1 : 0; }
    int getEtatLed(int index) override {
        log("getEtatLed", index);
        return 3;
    }
    bool beginEdit(int index) override {
        log("beginEdit", index);
        return true;
    }
    bool endEdit(int index) override {
        log("endEdit", index);
        return true;
    }
    bool sizeWindow(int width, int height) override {
        log("sizeWindow", width, float(height));
        return sizeAnswer;
    }
    bool getVendorString(char* out) override {
        std::strcpy(out, "Pelmora");
        return true;
    }
    bool getHostVendorString(char* out) override {
        std::snprintf(out, InstrumentInterface::kVendorBufferSize, "%s", vendor.c_str());
        return true;
    }
    PluginSpecific* getPluginSpecific() override { return nullptr; }
};

/// The bridge to the fake instrument, with the learn operations recorded in the instrument's
/// log and a chosen knob mode and learn state.
struct TestBridge : InstrumentInterface {
    FakeInstrument* fake;
    int knobMode = kLinearMode;
    bool learning = false;
    bool popupOnHover = true;
    bool popupOnPress = true;

    explicit TestBridge(FakeInstrument* instrument) : InstrumentInterface(instrument), fake(instrument) {}

    void assignControl(Type, int controlId, int parameterId) override {
        fake->log("assignControl", parameterId, float(controlId));
    }
    void clearControl(int parameterId) override { fake->log("clearControl", parameterId); }
    Type getControlType(int) override { return kTypeNone; }
    int getControlId(int) override { return -1; }
    void setControlMin(float value) override { fake->log("setControlMin", 0, value); }
    void setControlMax(float value) override { fake->log("setControlMax", 0, value); }
    float getControlMin(Type, int, int) override { return 0.0f; }
    float getControlMax(Type, int, int) override { return 1.0f; }
    bool isLearningControl() override { return learning; }
    void startLearningControl(int parameterId) override { fake->log("startLearningControl", parameterId); }
    void stopLearningControl(int parameterId) override { fake->log("stopLearningControl", parameterId); }
    void openLearnWindow(AAssignableComponent*, int parameterId) override {
        fake->log("openLearnWindow", parameterId);
    }
    void openLearnWindow(APanel*, CPoint, int parameterId) override {
        fake->log("openLearnWindowAt", parameterId);
    }
    void closeLearnWindow() override { fake->log("closeLearnWindow", 0); }
    int getKnobMode() override { return knobMode; }
    bool showPopupOnHover() override { return popupOnHover; }
    bool showPopupOnPress() override { return popupOnPress; }
};

/// A receiver that logs "name:id=value" for every value it gets, and may run an action on one.
struct LoggingReceiver : AParameterReceptor {
    std::string name;
    std::vector<std::string>* log;
    std::function<void(int)> onValue;

    LoggingReceiver(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    void setParameter(int id, float value) override {
        char line[64];
        std::snprintf(line, sizeof(line), "%s:%d=%g", name.c_str(), id, double(value));
        log->push_back(line);
        if (onValue) {
            onValue(id);
        }
    }
    void setIntParameter(int id, int value) override {
        log->push_back(name + ":int " + std::to_string(id) + "=" + std::to_string(value));
    }
    void setHighlight(float value) override {
        log->push_back(name + ":highlight " + std::to_string(int(value)));
    }
};

/// The clock the tests step by hand; installed for the lifetime of the object.
struct ManualClock {
    static inline int64_t now = 1000000;
    static int64_t read() { return now; }
    ManualClock() {
        now = 1000000;
        setTimeMillisSource(&ManualClock::read);
    }
    ~ManualClock() { setTimeMillisSource(nullptr); }
    void advance(int64_t ms) { now += ms; }
};

} // namespace bridgetest
