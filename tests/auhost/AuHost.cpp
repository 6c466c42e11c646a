/*
 * Implements the test host: a process-wide services table whose callbacks record parameter and
 * gesture events, collect the classes components register and keep run-loop sources; a per-path
 * cache of loaded component libraries; a Unit that opens a component through its entry and renders
 * with a running sample time; and an X11 window that embeds a unit's Cocoa view. Every Process
 * callback and query shares one mutex. The view road depends on Process: openView finds the
 * factory class only if a component passed it to registerClass through the services table each
 * Unit hands its component when it opens. pumpUntil turns the run loop and resizes the host window
 * to the view's frame.
 */
#include "auhost/AuHost.h"

#include "platform/au/AUCocoaUIView.h"
#include "support/Xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace auhost {

// A function-local static is built on the first call, so every Unit receives the same services
// table.
Process& Process::get() {
    static Process process;
    return process;
}

Process::Process() {
    // Each static callback casts this context back to the Process, which is how the table's plain
    // function pointers reach its members.
    table.context = this;
    table.parameterSet = parameterSet;
    table.eventListenerNotify = eventNotify;
    table.registerClass = registerClass;
    table.addRunLoopSource = addSource;
    table.removeRunLoopSource = removeSource;
}

std::vector<ToolboxEvent> Process::takeEvents() {
    const std::lock_guard lock(mutex);
    // The swap happens under the lock, so an event recorded concurrently lands in this batch or
    // the next one, never in neither.
    return std::exchange(events, {});
}

const mac::ObjcClass* Process::lookUpClass(const std::string& name) const {
    const std::lock_guard lock(mutex);
    // Linear search by name; registerClass only drops duplicate pointers, so with two classes of
    // one name the earlier registered wins.
    for (const mac::ObjcClass* cls : classes) {
        if (name == cls->name) {
            return cls;
        }
    }
    return nullptr;
}

void Process::runLoopOnce() {
    std::vector<std::pair<void (*)(void*), void*>> now;
    {
        const std::lock_guard lock(mutex);
        // Sources are copied under the lock and run outside it, so a perform that calls addSource
        // or removeSource does not block on the mutex; a source removed mid-turn still runs this
        // turn.
        now = sources;
    }
    for (const auto& [perform, info] : now) {
        perform(info);
    }
}

int Process::runLoopSourceCount() const {
    const std::lock_guard lock(mutex);
    return static_cast<int>(sources.size());
}

OSStatus Process::parameterSet(void* context, AUParameterListenerRef, void*,
                               const AudioUnitParameter* parameter, AudioUnitParameterValue value,
                               UInt32 offset) {
    auto* self = static_cast<Process*>(context);
    {
        const std::lock_guard lock(self->mutex);
        // The event is recorded before the value is forwarded, and the unit's status from the
        // forwarded set is what the listener caller gets.
        self->events.push_back(
            {ToolboxEvent::Kind::parameterSet, parameter->mAudioUnit, parameter->mParameterID, value});
    }
    return AudioUnitSetParameter(parameter->mAudioUnit, parameter->mParameterID, parameter->mScope,
                                 parameter->mElement, value, offset);
}

OSStatus Process::eventNotify(void* context, AUEventListenerRef, void*, const AudioUnitEvent* event) {
    auto* self = static_cast<Process*>(context);
    // Any event type other than a value change or a begin gesture is recorded as endGesture; these
    // events carry value 0.
    const auto kind =
        event->mEventType == kAudioUnitEvent_ParameterValueChange          ? ToolboxEvent::Kind::valueChange
        : event->mEventType == kAudioUnitEvent_BeginParameterChangeGesture ? ToolboxEvent::Kind::beginGesture
                                                                           : ToolboxEvent::Kind::endGesture;
    const std::lock_guard lock(self->mutex);
    self->events.push_back({kind, event->mParameter.mAudioUnit, event->mParameter.mParameterID, 0.0f});
    return noErr;
}

void Process::registerClass(void* context, const mac::ObjcClass* cls) {
    auto* self = static_cast<Process*>(context);
    const std::lock_guard lock(self->mutex);
    // Duplicates are detected by pointer, not by name.
    if (std::find(self->classes.begin(), self->classes.end(), cls) == self->classes.end()) {
        self->classes.push_back(cls);
    }
}

void Process::addSource(void* context, void (*perform)(void*), void* info) {
    auto* self = static_cast<Process*>(context);
    const std::lock_guard lock(self->mutex);
    // The same pair can be added twice; removeSource erases one match per call, so it must then be
    // removed twice.
    self->sources.emplace_back(perform, info);
}

void Process::removeSource(void* context, void (*perform)(void*), void* info) {
    auto* self = static_cast<Process*>(context);
    const std::lock_guard lock(self->mutex);
    const auto it = std::find(self->sources.begin(), self->sources.end(), std::make_pair(perform, info));
    if (it != self->sources.end()) {
        self->sources.erase(it);
    }
}

ComponentLibrary* ComponentLibrary::load(const std::string& path, const char* entryName,
                                         const char* viewEntryName, std::string& error) {
    static std::mutex mutex;
    // Keyed by the exact path string; a cached library is returned whatever entry names a later
    // call passes.
    static std::map<std::string, std::unique_ptr<ComponentLibrary>> loaded;
    const std::lock_guard lock(mutex);
    if (auto it = loaded.find(path); it != loaded.end()) {
        return it->second.get();
    }
    // RTLD_NOW resolves every symbol now, so unresolved symbols fail here rather than at the first
    // call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        // dlerror can return null, hence the fallback message.
        error = why != nullptr ? why : "cannot load " + path;
        return nullptr;
    }
    auto library = std::make_unique<ComponentLibrary>();
    library->entry = reinterpret_cast<ComponentRoutine>(dlsym(handle, entryName));
    // A missing view entry is not an error; viewEntry simply stays null.
    library->viewEntry = reinterpret_cast<ComponentRoutine>(dlsym(handle, viewEntryName));
    if (library->entry == nullptr) {
        // Nothing is cached on this path, so a later call with the same path loads it again.
        error = path + " has no entry " + entryName;
        return nullptr;
    }
    // The map owns the library, so the returned pointer stays valid until the process ends.
    return (loaded[path] = std::move(library)).get();
}

Unit::Unit(const ComponentLibrary& library, const AudioComponentDescription& description) {
    record.entry = library.entry;
    record.description = description;
    // The record is fully set before the open call, since the component's open reads entry,
    // description and services from it.
    record.services = Process::get().services();
    au::callComponent(&record, kComponentOpenSelect, &record);
}

Unit::~Unit() {
    // Only a successful open sets storage, so a unit that failed to open is not closed.
    if (record.storage != nullptr) {
        au::callComponent(&record, kComponentCloseSelect);
    }
}

std::vector<AudioUnitParameterID> Unit::parameterList() {
    UInt32 size = 0;
    if (AudioUnitGetPropertyInfo(&record, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                 nullptr) != noErr) {
        return {};
    }
    // The first query gives bytes, the second the ids: a size of 12 yields three 4-byte ids. A
    // failure also returns empty, which looks the same as no parameters.
    std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
    if (ids.empty()) {
        return ids;
    }
    if (AudioUnitGetProperty(&record, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids.data(),
                             &size) != noErr) {
        return {};
    }
    return ids;
}

OSStatus Unit::connectInput(InputSource source) {
    input = std::move(source);
    // An empty source installs a null proc, which disconnects input 0; the Unit itself is the
    // refCon inputCallback casts back.
    const AURenderCallbackStruct callback{input ? inputCallback : nullptr, this};
    return setProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, callback);
}

OSStatus Unit::setTempo(Float64 tempo) {
    hostTempo = tempo;
    // A tempo of 0 or below installs no callback, yet hostTempo still keeps the value.
    const HostCallbackInfo info{this, tempo > 0.0 ? beatAndTempo : nullptr};
    return setProperty(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, info);
}

OSStatus Unit::inputCallback(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp* timeStamp,
                             UInt32, UInt32 frames, AudioBufferList* data) {
    auto* self = static_cast<Unit*>(refCon);
    float* channels[AudioBufferList::kMaxBuffers] = {};
    // Each buffer contributes one pointer, so each buffer is handed to the source as one channel.
    for (UInt32 c = 0; c < data->mNumberBuffers; ++c) {
        channels[c] = static_cast<float*>(data->mBuffers[c].mData);
    }
    self->input(channels, data->mNumberBuffers, frames, timeStamp->mSampleTime);
    return noErr;
}

OSStatus Unit::beatAndTempo(void* user, Float64* beat, Float64* tempo) {
    auto* self = static_cast<Unit*>(user);
    if (beat != nullptr) {
        *beat = 0.0;
    }
    if (tempo != nullptr) {
        *tempo = self->hostTempo;
    }
    return noErr;
}

OSStatus Unit::render(UInt32 frames, std::vector<float>& left, std::vector<float>& right,
                      AudioUnitRenderActionFlags* flags) {
    // Both vectors are zeroed and sized to frames before rendering: 512 frames give two mono
    // buffers of 2048 bytes.
    left.assign(frames, 0.0f);
    right.assign(frames, 0.0f);
    AudioBufferList buffers{};
    buffers.mNumberBuffers = 2;
    buffers.mBuffers[0] = AudioBuffer{1, static_cast<UInt32>(frames * sizeof(float)), left.data()};
    buffers.mBuffers[1] = AudioBuffer{1, static_cast<UInt32>(frames * sizeof(float)), right.data()};
    AudioUnitRenderActionFlags own = 0;
    // Without caller flags a local zero is used and the unit's answer is dropped.
    return render(frames, buffers, flags != nullptr ? *flags : own);
}

OSStatus Unit::render(UInt32 frames, AudioBufferList& buffers, AudioUnitRenderActionFlags& flags) {
    // Only the sample time is marked valid in the stamp.
    const AudioTimeStamp stamp{sampleTime, 0, 1.0, kAudioTimeStampSampleTimeValid, 0};
    const OSStatus status = AudioUnitRender(&record, &flags, &stamp, 0, frames, &buffers);
    // Time advances even when the render fails: two 256-frame renders start at 0 and 256.
    sampleTime += frames;
    return status;
}

OSStatus Unit::renderInto(UInt32 frames, const std::vector<UInt32>& layout, bool unitBuffers,
                          std::vector<RenderedBuffer>& rendered) {
    // rendered is sized first, so an invalid layout still leaves one empty entry per layout
    // element.
    rendered.assign(layout.size(), RenderedBuffer{});
    AudioBufferList buffers{};
    if (layout.empty() || layout.size() > AudioBufferList::kMaxBuffers) {
        return kAudioUnitErr_InvalidPropertyValue;
    }
    std::vector<std::vector<float>> own(layout.size());
    buffers.mNumberBuffers = static_cast<UInt32>(layout.size());
    for (std::size_t b = 0; b < layout.size(); ++b) {
        // Each buffer holds frames times its channel count floats: 256 frames with layout {2, 1}
        // give 512 and 256.
        own[b].assign(static_cast<std::size_t>(frames) * layout[b], 0.0f);
        buffers.mBuffers[b] = AudioBuffer{layout[b], static_cast<UInt32>(own[b].size() * sizeof(float)),
                                          unitBuffers ? nullptr : own[b].data()};
    }
    AudioUnitRenderActionFlags flags = 0;
    const OSStatus status = render(frames, buffers, flags);
    // Reads back what the unit left, including a channel count or byte size it changed; a buffer
    // still without data yields no samples.
    for (UInt32 b = 0; b < buffers.mNumberBuffers && b < layout.size(); ++b) {
        const AudioBuffer& answered = buffers.mBuffers[b];
        rendered[b].channels = answered.mNumberChannels;
        if (answered.mData != nullptr) {
            const auto* first = static_cast<const float*>(answered.mData);
            rendered[b].samples.assign(first, first + answered.mDataByteSize / sizeof(float));
        }
    }
    return status;
}

mac::CFRef<mac::CFObject> Unit::saveState(OSStatus& status) {
    mac::CFObject* state = nullptr;
    status = getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state);
    // On failure the result is empty and status carries the reason.
    return mac::CFRef<mac::CFObject>(status == noErr ? state : nullptr);
}

ViewHost::ViewHost(int width, int height, int x, int y) {
    // A null name opens the display named by DISPLAY; on failure dpy stays null and openView
    // reports "no display".
    dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        return;
    }
    host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, BlackPixel(dpy, 0), WhitePixel(dpy, 0));
    XMapWindow(dpy, host);
    // The sync makes the mapped window exist on the server before a view is reparented into it.
    XSync(dpy, False);
}

ViewHost::~ViewHost() {
    // The view is closed first because closeView still pumps events on the open display.
    closeView();
    if (dpy != nullptr) {
        XDestroyWindow(dpy, host);
        XCloseDisplay(dpy);
    }
}

bool ViewHost::openView(Unit& unit, std::string& why) {
    if (dpy == nullptr) {
        why = "no display";
        return false;
    }
    AudioUnitCocoaViewInfo info{};
    if (const OSStatus s = unit.getProperty(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, info);
        s != noErr) {
        why = "no Cocoa UI property: " + std::to_string(s);
        return false;
    }
    const mac::CFRef<mac::CFURL> location(info.mCocoaAUViewBundleLocation);
    // Only the first class name of the Cocoa UI info is used.
    const mac::CFRef<mac::CFString> name(info.mCocoaAUViewClass[0]);
    bundleLocation = location ? location->path : "";
    className = name ? name->text : "";
    const mac::ObjcClass* cls = Process::get().lookUpClass(className);
    // The class must conform to the AUCocoaUIBase protocol before it is instantiated and cast.
    if (cls == nullptr || !mac::conformsTo(cls, mac::kProtocolAUCocoaUIBase)) {
        why = "no view factory class " + className;
        return false;
    }
    auto* factory = static_cast<au::AUCocoaUIBase*>(cls->allocInit());
    factoryDescription = factory->description();
    factoryInterfaceVersion = factory->interfaceVersion();
    current = factory->uiViewForAudioUnit(unit.get(), mac::NSSize{400.0, 300.0});
    // The factory is released once the view exists; the ViewHost keeps only the view.
    factory->release();
    if (current == nullptr) {
        why = "the factory made no view";
        return false;
    }
    // Syncing first lets the view's X11 window exist on the server before it is reparented.
    XSync(dpy, False);
    const auto viewWindow = static_cast<Window>(current->nativeWindow());
    XReparentWindow(dpy, viewWindow, host, 0, 0);
    XMapWindow(dpy, viewWindow);
    // The XEmbed notice an embedding X11 host sends: the view's toolkit then places its window
    // relative to the host window, not to the screen.
    XEvent embedded{};
    embedded.xclient.type = ClientMessage;
    embedded.xclient.window = viewWindow;
    embedded.xclient.message_type = XInternAtom(dpy, "_XEMBED", False);
    embedded.xclient.format = 32;
    embedded.xclient.data.l[0] = CurrentTime;
    embedded.xclient.data.l[1] = 0; // XEMBED_EMBEDDED_NOTIFY
    // The embedder window goes in the fourth data word, after time, message and detail.
    embedded.xclient.data.l[3] = static_cast<long>(host);
    XSendEvent(dpy, viewWindow, False, NoEventMask, &embedded);
    XSync(dpy, False);
    current->moveToWindow(host);
    // Starting from the current frame means the first pump resizes the host only if the frame
    // later changes.
    followedSize = mac::NSSize{current->frame().width, current->frame().height};
    return true;
}

void ViewHost::closeView() {
    if (current == nullptr) {
        return;
    }
    current->moveToWindow(0);
    current->release();
    current = nullptr;
    // The predicate never succeeds, so this always pumps the full 50 ms, letting run-loop sources
    // and X traffic from the teardown run.
    pumpUntil([] { return false; }, 50);
}

bool ViewHost::pumpUntil(const std::function<bool()>& done, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Each turn runs sources, follows the view size and syncs before checking done, so done is
    // checked at least once even with a limit of 0.
    while (true) {
        Process::get().runLoopOnce();
        if (dpy != nullptr) {
            followViewSize();
            XSync(dpy, False);
        }
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ViewHost::followViewSize() {
    if (current == nullptr) {
        return;
    }
    const mac::NSRect& frame = current->frame();
    // Compared exactly; any change in either dimension triggers a resize.
    if (frame.width == followedSize.width && frame.height == followedSize.height) {
        return;
    }
    // The size is recorded even when too small to apply, so a frame under one pixel is not retried
    // until it changes again.
    followedSize = mac::NSSize{frame.width, frame.height};
    if (frame.width >= 1.0 && frame.height >= 1.0) {
        // Fractions are truncated: a width of 400.7 becomes 400.
        XResizeWindow(dpy, host, static_cast<unsigned>(frame.width), static_cast<unsigned>(frame.height));
    }
}

void ViewHost::click(int x, int y) {
    if (dpy == nullptr) {
        return;
    }
    // Down to the innermost window at (x, y), with the point in its coordinates.
    Window target = host;
    int tx = x, ty = y;
    for (;;) {
        Window child = 0, ignored = 0;
        int cx = 0, cy = 0;
        // Translating a window to itself reports the child containing the point; no child means
        // target is innermost.
        if (!XTranslateCoordinates(dpy, target, target, tx, ty, &cx, &cy, &child) || child == 0) {
            break;
        }
        // The point moves into the child's coordinates: (10, 20) over a child at (5, 5) becomes
        // (5, 15).
        XTranslateCoordinates(dpy, target, child, tx, ty, &cx, &cy, &ignored);
        target = child;
        tx = cx;
        ty = cy;
    }
    fluxtest::sendClick(dpy, target, tx, ty);
}

mac::NSSize ViewHost::viewWindowSize() {
    XWindowAttributes a{};
    if (dpy == nullptr || current == nullptr ||
        !XGetWindowAttributes(dpy, static_cast<Window>(current->nativeWindow()), &a)) {
        return {};
    }
    return mac::NSSize{static_cast<double>(a.width), static_cast<double>(a.height)};
}

unsigned long ViewHost::pixel(int x, int y) {
    XImage* image = XGetImage(dpy, host, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 0;
    }
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // The pixel value is masked to its low 24 bits; a failed read returns 0, indistinguishable
    // from black.
    return value & 0xffffff;
}

} // namespace auhost
