#include "editor/EditorContent.h"

#include "cables/ZalkConnectionManager.h"
#include "editor/ZalkBar.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/ZalkInterface.h"
#include "editor/ZalkPanel.h"
#include "editor/learn/AMidiLearnWindow.h"
#include "widgets/AFrame.h"

// ---------------------------------------------------------------------------------------------
// Toolbar strip

EditorToolbar::EditorToolbar(const CRect& size, CFrame* frame, CBitmap* background)
    : CViewContainer(size, frame, background) {}

EditorToolbar::~EditorToolbar() = default;

void EditorToolbar::idle() {}
void EditorToolbar::programChanged() {}
void EditorToolbar::setMidiChannel(long) {}
void EditorToolbar::bankListChanged() {}
void EditorToolbar::updateCableTension() {}
void EditorToolbar::presetModified() {}
void EditorToolbar::presetClean() {}

namespace EditorContent {

CableConnectionManager* makeConnectionManager(ZalkInterface* instrument, ZalkGuiInterface* gui) {
    return new ZalkConnectionManager(instrument, gui, gui);
}

void deleteConnectionManager(CableConnectionManager* manager) {
    delete manager;
}

EditorContentPanel* makeContentPanel(AFrame* host, ZalkInterface* instrument, ZalkGuiInterface* gui,
                                     CableConnectionManager* connections, int windowHeight) {
    auto* content = new ZalkPanel(host, instrument, gui, connections, windowHeight);
    content->setBounds(0, 0, EditorContentPanel::kWidth, EditorContentPanel::kHeight);
    return content;
}

EditorToolbar* makeToolbar(const CRect& size, CFrame* frame, CBitmap* background, ZalkInterface* instrument,
                           EditorContentPanel* content) {
    return new ZalkBar(size, frame, background, instrument, content);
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
    if (window) {
        window->close();
    }
}

void deleteLearnWindow(AMidiLearnWindow* window) {
    delete window;
}

} // namespace EditorContent
