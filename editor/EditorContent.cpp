/*
 * Builds the editor's pieces behind the EditorContent seam: the connection model, the content
 * panel, the toolbar and the MIDI learn window. Bridges that need a running plug-in instance go
 * through withInstance, so they are null when the instrument has none. The instrument bridge
 * itself is passed as given.
 */
#include "editor/EditorContent.h"

#include "cables/ZalkConnectionManager.h"
#include "editor/ZalkBar.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/ZalkInterface.h"
#include "editor/ZalkPanel.h"
#include "editor/learn/AMidiLearnWindow.h"
#include "widgets/AFrame.h"

namespace {

/// The instrument bridge when it reaches a plug-in instance (what needs one is left out without).
ZalkInterface* withInstance(ZalkInterface* instrument) {
    return instrument && instrument->getInstance() ? instrument : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Toolbar strip

EditorToolbar::EditorToolbar(const CRect& size, CFrame* frame, CBitmap* background)
    : CViewContainer(size, frame, background) {}

EditorToolbar::~EditorToolbar() = default;

// The base toolbar ignores every notification, so a toolbar reacts to one only by overriding it.
void EditorToolbar::idle() {}
void EditorToolbar::programChanged() {}
void EditorToolbar::setMidiChannel(long) {}
void EditorToolbar::bankListChanged() {}
void EditorToolbar::updateCableTension() {}
void EditorToolbar::presetModified() {}
void EditorToolbar::presetClean() {}

namespace EditorContent {

CableConnectionManager* makeConnectionManager(ZalkInterface* instrument, ZalkGuiInterface* gui) {
    // The GUI bridge is passed twice: once as the GUI interface the rack slot listeners register
    // with, and once as the sink of the joystick pad labels. A null gui leaves out both.
    return new ZalkConnectionManager(instrument, gui, gui);
}

void deleteConnectionManager(CableConnectionManager* manager) {
    // ZalkConnectionManager's destructor overrides a virtual one, so deleting through the base
    // pointer still removes its parameter listeners.
    delete manager;
}

EditorContentPanel* makeContentPanel(AFrame* host, ZalkInterface* instrument, ZalkGuiInterface* gui,
                                     CableConnectionManager* connections, int windowHeight) {
    ZalkInterface* live = withInstance(instrument);
    // The instrument goes in as given, while the other three bridges are filled only when there is
    // an instance.
    const ContentBridges bridges{instrument, live, live, live};
    auto* content = new ZalkPanel(host, bridges, gui, connections, windowHeight);
    content->setBounds(0, 0, EditorContentPanel::kWidth, EditorContentPanel::kHeight);
    return content;
}

EditorToolbar* makeToolbar(const CRect& size, CFrame* frame, CBitmap* background, ZalkInterface* instrument,
                           EditorContentPanel* content) {
    ZalkInterface* live = withInstance(instrument);
    // Each bridge is asked of the instrument only when the instrument exists, and the widget
    // host's frame only when the GUI bridge exists.
    ZalkGuiInterface* gui = instrument ? instrument->getZalkGuiInterface() : nullptr;
    ToolbarBridges bridges;
    bridges.instrument = instrument;
    bridges.library = live;
    bridges.status = live;
    bridges.learnClient = instrument ? instrument->getControlMapClient() : nullptr;
    bridges.cables = gui;
    bridges.widgetHost = gui ? gui->getFrame() : nullptr;
    return new ZalkBar(size, frame, background, bridges, content);
}

AMidiLearnWindow* openLearnWindow(ZalkInterface& instrument, AAssignableComponent* component, APanel* panel,
                                  CPoint where, int parameterId) {
    if (component) {
        return AMidiLearnWindow::open(&instrument, component, parameterId, ZalkInterface::kLearnMinParam,
                                      ZalkInterface::kLearnMaxParam);
    }
    return AMidiLearnWindow::open(&instrument, panel, where, parameterId, ZalkInterface::kLearnMinParam,
                                  ZalkInterface::kLearnMaxParam);
}

void closeLearnWindow(AMidiLearnWindow* window) {
    // A null window, as returned when none opened, is ignored.
    if (window) {
        window->close();
    }
}

void deleteLearnWindow(AMidiLearnWindow* window) {
    delete window;
}

} // namespace EditorContent
