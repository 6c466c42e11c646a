#include "editor/ZalkEditor.h"

#include "editor/EditorContent.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/ZalkInterface.h"
#include "midimap/ControlMapClient.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/GuiSeam.h"
#include "plugin/CDuziraz.h"
#include "presets/PresetTree.h"
#include "presets/Singleton.h"
#include "presets/juce_zfgPreferencesManagerImplementation.h"
#include "widgets/AFrame.h"
#include "widgets/BitmapManager.h"
#include "widgets/TimeMillis.h"

#include <juce_events/juce_events.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

juce_zfgPreferencesManagerImplementation& preferences() {
    return *Singleton<juce_zfgPreferencesManagerImplementation>::getInstance();
}

} // namespace

ZalkEditor::ZalkEditor(CDuziraz* instance) : AEffGUIEditor(instance), instance(instance) {
    const juce::String stored = preferences().getValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, {});
    preferredHeight = stored.isEmpty() ? kDefaultWindowHeight : limitWindowHeight(stored.toRawUTF8());
    windowHeight = preferredHeight;
    if (instance && instance->isRunningRTAS()) {
        windowHeight = kRTASWindowHeight;
    }
    rect = ERect{0, 0, static_cast<VstInt16>(windowHeight), static_cast<VstInt16>(kWidth)};
    lastRedraw = -1;
    BitmapManager::regist();
}

ZalkEditor::~ZalkEditor() {
    close();
    teardown();
    BitmapManager::unregist();
}

EditeurInstrument* ZalkEditor::create(CDuziraz& instance) {
    return new ZalkEditor(&instance);
}

int ZalkEditor::limitWindowHeight(const char* text) {
    if (!text) {
        return kDefaultWindowHeight;
    }
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    const char* digits = p + (*p == '-' || *p == '+' ? 1 : 0);
    if (!std::isdigit(static_cast<unsigned char>(*digits))) {
        return kDefaultWindowHeight;
    }
    char* end = nullptr;
    const long long value = std::strtoll(p, &end, 10); // saturates on overflow
    while (std::isspace(static_cast<unsigned char>(*end))) {
        ++end;
    }
    if (*end != '\0') {
        return kDefaultWindowHeight;
    }
    if (value < EditorContentPanel::kMinWindowHeight) {
        return EditorContentPanel::kMinWindowHeight;
    }
    if (value > EditorContentPanel::kMaxWindowHeight) {
        return EditorContentPanel::kMaxWindowHeight;
    }
    return static_cast<int>(value);
}

// ---------------------------------------------------------------------------------------------
// Open and close

void ZalkEditor::buildContent(int x, int y) {
    if (widgetHost) {
        return;
    }
    const CRect hostRect(x, y + EditorToolbar::kHeight, x + kWidth, y + windowHeight);
    instrumentBridge = new ZalkInterface(instance, this);
    guiBridge = new ZalkGuiInterface();
    widgetHost = new AFrame(hostRect, this, 0, nullptr, CPoint(x, y), frame, instrumentBridge, guiBridge);
    connections = EditorContent::makeConnectionManager(instrumentBridge, guiBridge);

    instrumentBridge->setGuiInterface(guiBridge);
    instrumentBridge->setConnectionManager(connections);
    guiBridge->setInstrumentInterface(instrumentBridge);
    guiBridge->setFrame(widgetHost);
    instrumentBridge->setZalkGuiInterface(guiBridge);

    content =
        EditorContent::makeContentPanel(widgetHost, instrumentBridge, guiBridge, connections, windowHeight);
    guiBridge->setRootPanel(content->panel());
    widgetHost->enableScroll(true);
    widgetHost->setScrollOffset(EditorContentPanel::kDesignPageOffset);
}

bool ZalkEditor::open(void* ptr) {
    if (toolbar && toolbar->isHandling()) {
        return false; // a box of the open window is up; the window is not taken down under it
    }
    if (opened) {
        close(); // a second open without a close: the window moves to the new parent
    }
    AEffGUIEditor::open(ptr);
    // What was reported while the window was closed is in the instrument, where the new widgets
    // read their values. From here on every report is kept for the first idle: a value that moves
    // while the widgets are being built may have been read before it moved.
    reports.deliver(nullptr, nullptr);
    receiving.store(true, std::memory_order_release);

    long x = 0, y = 0;
    if (instance) {
        instance->getViewPosition(x, y);
    }
    const int ox = static_cast<int>(x), oy = static_cast<int>(y);
    buildContent(ox, oy);

    const juce::String stored = preferences().getPrefValue(DuzirazZalkPrefs::kZFGPrefWindowHeight,
                                                           juce::String(kDefaultWindowHeight));
    preferredHeight = limitWindowHeight(stored.toRawUTF8());
    if (!(instance && instance->isRunningRTAS())) {
        windowHeight = preferredHeight;
    }

    if (!frame) {
        frame = new CFrame(CRect(ox, oy, ox + kWidth, oy + windowHeight), ptr, this);
    }

    if (widgetHost) {
        if (guiBridge) {
            widgetHost->setFrame(frame);
        }
        frame->addView(widgetHost);
    }
    if (widgetHost && guiBridge) {
        toolbar = EditorContent::makeToolbar(CRect(ox, oy, ox + kWidth, oy + EditorToolbar::kHeight), frame,
                                             guiBridge->getBitmap(EditorToolbar::kBackgroundBitmap),
                                             instrumentBridge, content);
        toolbar->invalid();
        toolbar->setHandlerFinished([this] {
            if (closePending) {
                postPendingClose();
            }
        });
        guiBridge->setToolbar(toolbar);
        frame->addView(toolbar);
    }
    if (content) {
        content->setSizeHeight(preferredHeight);
    }

    opened = true;
    return true;
}

void ZalkEditor::close() {
    // The window's menus and dialogs go first, unanswered: nothing they would do is left to do.
    if (frame) {
        kit::dismissDialogsOf(frame);
    }
    if (toolbar && toolbar->isHandling()) {
        // The handler still uses the toolbar, the bridges and the controls under it.
        closePending = true;
        return;
    }
    closePending = false;
    AEffGUIEditor::close();
    receiving.store(false, std::memory_order_release);
    if (opened && content) {
        // The next open shows the remembered height, also when the reduced page's lower window
        // shows now: the rectangle a host reads before that open says so.
        const int remembered = content->getWindowHeight();
        preferences().setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, remembered);
        windowHeight = remembered;
        rect.bottom = static_cast<VstInt16>(rect.top + remembered);
    }
    opened = false;
    teardown();
    reports.deliver(nullptr, nullptr);
}

void ZalkEditor::teardown() {
    if (widgetHost) {
        widgetHost->close();
        if (instrumentBridge) {
            instrumentBridge->closeLearnWindow();
        }
        if (guiBridge) {
            guiBridge->setToolbar(nullptr);
        }
        // Out of the kit frame, released: the toolbar, then the widget host with the content panel
        // and the whole widget tree.
        if (frame && toolbar && frame->isChild(toolbar)) {
            frame->removeView(toolbar, true);
        } else if (toolbar) {
            toolbar->forget();
        }
        if (frame && frame->isChild(widgetHost)) {
            frame->removeView(widgetHost, true);
        } else {
            widgetHost->forget();
        }
        toolbar = nullptr;
        widgetHost = nullptr;
        content = nullptr;
        // The GUI bridge goes after the widgets and the connection model, which leave it as they go.
        EditorContent::deleteConnectionManager(connections);
        connections = nullptr;
        delete guiBridge;
        guiBridge = nullptr;
        delete instrumentBridge;
        instrumentBridge = nullptr;
    }
    delete frame;
    frame = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Idle

bool ZalkEditor::redrawDue(int64_t now) const {
    return lastRedraw < 0 || now - lastRedraw > kRedrawInterval;
}

void ZalkEditor::postPendingClose() {
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr) {
        return; // carried out at the next idle, open or destruction
    }
    juce::MessageManager::callAsync([this, token = std::weak_ptr<bool>(alive)] {
        if (token.lock() && closePending) {
            close();
        }
    });
}

void ZalkEditor::idle() {
    if (closePending && !(toolbar && toolbar->isHandling())) {
        close();
        return;
    }
    // First what the instance reported since the last idle, so that it is drawn in this one.
    reports.deliver(guiBridge, this);

    const int64_t now = getTimeMillis();
    const bool due = redrawDue(now);
    if (widgetHost) {
        CPoint pointer;
        if (frame) {
            // Where the pointer is now: the Audio Unit's widget host follows it, and under a VST
            // host a pointer outside the widget host ends its hover (a value popup goes).
            frame->getCurrentMouseLocation(pointer);
            CCoord wx = 0, wy = 0;
            if (frame->getPosition(wx, wy)) {
                widgetHost->setCurrentPosition(static_cast<int>(wx), static_cast<int>(wy));
            }
        }
        if (instance && instance->isHostAudioUnit()) {
            if (widgetHost->isVisible()) {
                const int px = static_cast<int>(pointer.x), py = static_cast<int>(pointer.y);
                if (parameterArrived.exchange(false, std::memory_order_relaxed)) {
                    widgetHost->idle(px, py);
                } else if (due) {
                    widgetHost->idlevst(px, py);
                }
            }
            if (toolbar) {
                if (due && toolbar->isVisible()) {
                    toolbar->invalid();
                }
                toolbar->idle();
            }
        } else {
            if (due && widgetHost->isVisible()) {
                // Where the widget host's own moves left the pointer; a pointer the kit frame
                // finds outside the widget host (toolbar, out of the window) ends its hover.
                CPoint at = widgetHost->getLastMovePoint();
                if (frame && !widgetHost->getViewSize().pointInside(pointer)) {
                    at = pointer;
                }
                widgetHost->idlevst(static_cast<int>(at.x), static_cast<int>(at.y));
            }
            if (toolbar) {
                toolbar->idle();
            }
        }
    }
    if (due) {
        lastRedraw = now;
    }

    AEffGUIEditor::idle();
    if (instance) {
        instance->IdleFunction();
    }

    if (sessionCountdown-- < 0) {
        if (CDuziraz::ptree) {
            CDuziraz::ptree->UpdateSessionTree();
        }
        sessionCountdown = kSessionCountdown;
    }

    if (instrumentBridge) {
        if (ControlMapClient* client = instrumentBridge->getControlMapClient()) {
            client->handleAssignmentRequest();
        }
    }
}

bool ZalkEditor::onKeyDown(VstKeyCode& keyCode) {
    return widgetHost ? widgetHost->keyDown(keyCode) : false;
}

bool ZalkEditor::onWheel(float distance) {
    if (!frame) {
        return false;
    }
    CPoint where;
    frame->getCurrentMouseLocation(where);
    const long buttons = frame->getCurrentMouseButtons();
    return frame->onWheel(where, distance, buttons);
}

bool ZalkEditor::setKnobMode(VstInt32 value) {
    knobMode = static_cast<int>(value);
    return true;
}

void ZalkEditor::frameResized(CCoord width, CCoord height) {
    AEffGUIEditor::frameResized(width, height);
    windowHeight = static_cast<int>(height);
}

void ZalkEditor::valueChanged(CControl*) {}

// ---------------------------------------------------------------------------------------------
// Notifications: recorded here, handed out at the next idle

void ZalkEditor::setParameter(int index, float value) {
    parameterArrived.store(true, std::memory_order_relaxed);
    if (receiving.load(std::memory_order_acquire)) {
        reports.recordValue(index, value);
    }
}

void ZalkEditor::sendNoteOn(long note) {
    if (receiving.load(std::memory_order_acquire)) {
        reports.recordNoteOn(static_cast<int>(note));
    }
}

void ZalkEditor::sendNoteOff(long note) {
    if (receiving.load(std::memory_order_acquire)) {
        reports.recordNoteOff(static_cast<int>(note));
    }
}

void ZalkEditor::programChanged() {
    if (receiving.load(std::memory_order_acquire)) {
        reports.recordProgramChange();
    }
}

void ZalkEditor::bankListChanged() {
    if (receiving.load(std::memory_order_acquire)) {
        reports.recordBankListChange();
    }
}

void ZalkEditor::MidiChannelChanged(long channel) {
    if (receiving.load(std::memory_order_acquire)) {
        reports.recordMidiChannel(static_cast<int>(channel));
    }
}

void ZalkEditor::reportedNoteOn(int note) {
    if (guiBridge) {
        guiBridge->sendNoteOn(note);
    }
}

void ZalkEditor::reportedNoteOff(int note) {
    if (guiBridge) {
        guiBridge->sendNoteOff(note);
    }
}

void ZalkEditor::reportedProgramChange() {
    if (toolbar) {
        toolbar->programChanged();
    }
}

void ZalkEditor::reportedMidiChannel(int channel) {
    if (toolbar) {
        toolbar->setMidiChannel(channel);
    }
}

void ZalkEditor::reportedBankListChange() {
    if (toolbar) {
        toolbar->bankListChanged();
    }
}
