// A small Audio Unit host for tests: it loads a component library, opens units through its
// entry and drives them as an Audio Unit host does (properties, parameters, initialisation,
// render with input and MIDI, saved state), offers the process services a Mac host process has
// (parameter and event listeners, the Objective-C class runtime, the main run loop), and takes
// the Cocoa view road: the Cocoa UI property names the factory class, the factory makes the view
// of the unit, and the view goes into an X11 window of the host.
//
// Component libraries stay loaded until the process ends. Everything but render and MIDI runs on
// the thread that made the objects (the host's main thread).
#pragma once

#include "platform/au/AudioToolbox.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _XDisplay; // an X11 display connection

namespace auhost {

/// What the process's toolbox heard.
struct ToolboxEvent {
    enum class Kind { parameterSet, valueChange, beginGesture, endGesture };
    Kind kind;
    AudioUnit unit;
    AudioUnitParameterID id;
    AudioUnitParameterValue value; ///< for parameterSet
};

/// The host process's services, one per process.
class Process {
public:
    static Process& get();

    const AudioUnitHostServices* services() const { return &table; }
    /// The toolbox events heard so far, cleared.
    std::vector<ToolboxEvent> takeEvents();
    /// A class the components listed, or null.
    const mac::ObjcClass* lookUpClass(const std::string& name) const;
    /// One turn of the main run loop: every source runs once.
    void runLoopOnce();
    int runLoopSourceCount() const;

private:
    Process();
    static OSStatus parameterSet(void* context, AUParameterListenerRef, void*,
                                 const AudioUnitParameter* parameter, AudioUnitParameterValue value,
                                 UInt32 offset);
    static OSStatus eventNotify(void* context, AUEventListenerRef, void*, const AudioUnitEvent* event);
    static void registerClass(void* context, const mac::ObjcClass* cls);
    static void addSource(void* context, void (*perform)(void*), void* info);
    static void removeSource(void* context, void (*perform)(void*), void* info);

    AudioUnitHostServices table{};
    mutable std::mutex mutex;
    std::vector<ToolboxEvent> events;
    std::vector<const mac::ObjcClass*> classes;
    std::vector<std::pair<void (*)(void*), void*>> sources;
};

/// A component library, loaded once per path for the life of the process.
struct ComponentLibrary {
    /// The library at `path` with its entries, or null with `error` set.
    static ComponentLibrary* load(const std::string& path, const char* entryName, const char* viewEntryName,
                                  std::string& error);
    ComponentRoutine entry = nullptr;
    ComponentRoutine viewEntry = nullptr;
};

/// One opened unit (closed with the object).
class Unit {
public:
    /// Fills `channels` (2) with `frames` samples of input for the render starting at `sampleTime`.
    using InputSource =
        std::function<void(float* const* channels, UInt32 channelCount, UInt32 frames, Float64 sampleTime)>;

    Unit(const ComponentLibrary& library, const AudioComponentDescription& description);
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    AudioUnit get() { return &record; }
    /// Whether the open call made a unit.
    bool isOpen() const { return record.storage != nullptr; }

    OSStatus initialize() { return AudioUnitInitialize(&record); }
    OSStatus uninitialize() { return AudioUnitUninitialize(&record); }
    OSStatus version() { return au::callComponent(&record, kComponentVersionSelect); }

    template <typename T>
    OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, T& out) {
        UInt32 size = sizeof(T);
        return AudioUnitGetProperty(&record, id, scope, element, &out, &size);
    }
    template <typename T>
    OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const T& in) {
        return AudioUnitSetProperty(&record, id, scope, element, &in, sizeof(T));
    }
    OSStatus getParameter(AudioUnitParameterID id, AudioUnitParameterValue& value) {
        return AudioUnitGetParameter(&record, id, kAudioUnitScope_Global, 0, &value);
    }
    OSStatus setParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
        return AudioUnitSetParameter(&record, id, kAudioUnitScope_Global, 0, value, 0);
    }
    /// The global parameter ids (empty when the list cannot be read).
    std::vector<AudioUnitParameterID> parameterList();
    OSStatus midi(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset) {
        return MusicDeviceMIDIEvent(&record, status, data1, data2, offset);
    }

    /// What a host sets before it renders: the slice size, the sample rate and channel count of
    /// both buses (canonical format), then Reset.
    OSStatus setMaximumFramesPerSlice(UInt32 frames) {
        return setProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames);
    }
    OSStatus setStreamFormat(AudioUnitScope scope, Float64 sampleRate, UInt32 channels) {
        return setProperty(kAudioUnitProperty_StreamFormat, scope, 0,
                           canonicalStreamFormat(sampleRate, channels));
    }
    OSStatus reset() { return AudioUnitReset(&record, kAudioUnitScope_Global, 0); }

    /// Connects input 0 to `source` (null disconnects it).
    OSStatus connectInput(InputSource source);
    /// The host's tempo through its beat-and-tempo callback (0: the host gives no callback).
    OSStatus setTempo(Float64 tempo);

    /// Renders `frames` frames into `left` and `right` (resized), from the current sample time,
    /// which then advances. `flags` gets the action flags the unit left.
    OSStatus render(UInt32 frames, std::vector<float>& left, std::vector<float>& right,
                    AudioUnitRenderActionFlags* flags = nullptr);
    /// Renders into the host's own buffer list.
    OSStatus render(UInt32 frames, AudioBufferList& buffers, AudioUnitRenderActionFlags& flags);
    /// One buffer of a list after a render: its channel count and the samples its byte size
    /// covers (interleaved).
    struct RenderedBuffer {
        UInt32 channels = 0;
        std::vector<float> samples;
    };
    /// Renders into a list of buffers of `layout[b]` interleaved channels each: the host's own
    /// (cleared first), or, with `unitBuffers`, buffers without data pointers, which the unit
    /// points at buffers of its own. `rendered` gets what each buffer of the list holds after the
    /// render.
    OSStatus renderInto(UInt32 frames, const std::vector<UInt32>& layout, bool unitBuffers,
                        std::vector<RenderedBuffer>& rendered);

    /// The class-info property (null with the status when it fails).
    mac::CFRef<mac::CFObject> saveState(OSStatus& status);
    OSStatus restoreState(mac::CFObject* state) {
        return setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state);
    }

private:
    static OSStatus inputCallback(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp* timeStamp,
                                  UInt32 bus, UInt32 frames, AudioBufferList* data);
    static OSStatus beatAndTempo(void* user, Float64* beat, Float64* tempo);

    ComponentInstanceRecord record{};
    InputSource input;
    Float64 sampleTime = 0.0;
    Float64 hostTempo = 0.0;
};

/// The Cocoa view road on an X11 display: a host window, the unit's view inside it.
class ViewHost {
public:
    /// A host window of `width` x `height` at (x, y) of the screen named by DISPLAY.
    ViewHost(int width, int height, int x = 0, int y = 0);
    ~ViewHost();
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    /// Reads the unit's Cocoa UI property, makes the named factory class, asks it for a view of
    /// the unit and puts the view into the host window (reparented, with the XEmbed notice).
    /// False (with `why`) when a step fails.
    bool openView(Unit& unit, std::string& why);
    /// Takes the view out of the window and releases it.
    void closeView();
    mac::NSView* view() const { return current; }

    /// Turns of the run loop (and X events) until `done` or `limit`; whether `done` came. The
    /// host window takes the view's frame when it changes, as a host that observes the view's
    /// frame changes does.
    bool pumpUntil(const std::function<bool()>& done, int limitMs = 10000);
    /// A click of the first button at (x, y) of the host window, sent to the innermost window
    /// there (the effect's editor).
    void click(int x, int y);
    /// The size of the view's own X11 window (0 x 0 without a view).
    mac::NSSize viewWindowSize();
    /// The colour (0xRRGGBB) at (x, y) of the host window.
    unsigned long pixel(int x, int y);
    /// The host window's X11 id.
    unsigned long window() const { return host; }

    /// The factory's answers, as read when the view opened.
    std::string factoryDescription;
    unsigned factoryInterfaceVersion = 0;
    std::string bundleLocation;
    std::string className;

private:
    void followViewSize();

    _XDisplay* dpy = nullptr;
    unsigned long host = 0;
    mac::NSView* current = nullptr;
    mac::NSSize followedSize; ///< the view's frame size the host window last took
};

} // namespace auhost
