/*
 * Counts the live audio units and editor views of the process. The GUI runtime starts when the
 * first object of either kind joins and stops when the last one leaves. Joining also hooks a
 * run-loop source that pumps JUCE's messages, using the host services passed in. One mutex guards
 * both lists and the stored services.
 */
#include "auwrapper/LiveObjects.h"

#include "platform/vstgui/GuiRuntime.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct Lists {
    std::mutex mutex;
    std::vector<const void*> audioUnits;            // liveAudioUnits
    std::vector<const void*> editorViews;           // liveEditorViews
    const AudioUnitHostServices* runLoop = nullptr; // whose run loop dispatches JUCE's messages
};

Lists& lists() {
    static Lists l;
    return l;
}

void dispatchJuceMessages(void*) {
    kit::GuiRuntime::dispatchPendingMessages();
}

void join(std::vector<const void*>& list, const void* object, const AudioUnitHostServices* services) {
    Lists& l = lists();
    const std::lock_guard lock(l.mutex);
    if (l.audioUnits.empty() && l.editorViews.empty()) {
        kit::GuiRuntime::start();
        // Only the first joiner's services are stored; later units' services are ignored. Since
        // joinEditorView passes null, a view that joins first starts the runtime with no run-loop
        // source.
        if (services != nullptr && services->addRunLoopSource != nullptr) {
            services->addRunLoopSource(services->context, dispatchJuceMessages, nullptr);
            l.runLoop = services;
        }
    }
    list.push_back(object);
}

void leave(std::vector<const void*>& list, const void* object) {
    Lists& l = lists();
    const std::lock_guard lock(l.mutex);
    const auto it = std::find(list.begin(), list.end(), object);
    // An object that never joined, or has already left, is ignored, so it cannot stop the runtime
    // early.
    if (it == list.end()) {
        return;
    }
    list.erase(it);
    if (l.audioUnits.empty() && l.editorViews.empty()) {
        if (l.runLoop != nullptr && l.runLoop->removeRunLoopSource != nullptr) {
            // The source is removed through the same host services that added it, and the stored
            // services are then cleared for the next first join.
            l.runLoop->removeRunLoopSource(l.runLoop->context, dispatchJuceMessages, nullptr);
        }
        l.runLoop = nullptr;
        kit::GuiRuntime::stop();
    }
}

} // namespace

void liveobjects::joinAudioUnit(const void* unit, const AudioUnitHostServices* services) {
    join(lists().audioUnits, unit, services);
}

void liveobjects::leaveAudioUnit(const void* unit) {
    leave(lists().audioUnits, unit);
}

void liveobjects::joinEditorView(const void* view) {
    join(lists().editorViews, view, nullptr);
}

void liveobjects::leaveEditorView(const void* view) {
    leave(lists().editorViews, view);
}
