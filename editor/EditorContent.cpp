#include "editor/EditorContent.h"

#include "editor/ZalkBar.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/ZalkInterface.h"
#include "editor/learn/AMidiLearnWindow.h"
#include "platform/vstgui/CDrawContext.h"
#include "presets/Singleton.h"
#include "presets/juce_zfgPreferencesManagerImplementation.h"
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

void EditorContentPanel::setPage(int, bool) {}
void EditorContentPanel::sizeUp() {}
void EditorContentPanel::sizeDown() {}

namespace {

// ---------------------------------------------------------------------------------------------
// Plain content panel: one colour, no pages.

const CColor kPlainBackground(48, 50, 54, 255);

class PlainContentPanel final : public APanel, public EditorContentPanel {
public:
    PlainContentPanel(AFrame* host, ZalkInterface* instrument, ZalkGuiInterface* gui, int windowHeight)
        : APanel(instrument, gui), instrument(instrument), windowHeight(windowHeight) {
        host->setContentPanel(this);
    }

    APanel* panel() override { return this; }

    void setSizeHeight(int h) override {
        if (AFrame* host = getFrame()) {
            host->setSize(kWidth, h);
            host->setHeight(h - EditorToolbar::kHeight);
        }
        if (instrument && instrument->getInstrument())
            instrument->setFrameSize(kWidth, h);
        Singleton<juce_zfgPreferencesManagerImplementation>::getInstance()->setValue(
            DuzirazZalkPrefs::kZFGPrefWindowHeight, h);
    }

    int getWindowHeight() const override { return windowHeight; }

    void paintBack(CDrawContext* context, const CRect& rect, const CPoint&, int) override {
        context->setFillColor(kPlainBackground);
        context->drawRect(rect, kDrawFilled);
    }

private:
    ZalkInterface* instrument;
    int windowHeight;
};

} // namespace

namespace EditorContent {

CableConnectionManager* makeConnectionManager(ZalkInterface*, ZalkGuiInterface*) {
    return nullptr;
}

void deleteConnectionManager(CableConnectionManager* manager) {
    (void)manager; // none is made yet
}

EditorContentPanel* makeContentPanel(AFrame* host, ZalkInterface* instrument, ZalkGuiInterface* gui,
                                     CableConnectionManager*, int windowHeight) {
    auto* content = new PlainContentPanel(host, instrument, gui, windowHeight);
    content->setBounds(0, 0, EditorContentPanel::kWidth, EditorContentPanel::kHeight);
    return content;
}

EditorToolbar* makeToolbar(const CRect& size, CFrame* frame, CBitmap* background, ZalkInterface* instrument,
                           EditorContentPanel* content) {
    return new ZalkBar(size, frame, background, instrument, content);
}

AMidiLearnWindow* openLearnWindow(ZalkInterface& instrument, AAssignableComponent* component, APanel* panel,
                                  CPoint where, int parameterId) {
    if (component)
        return AMidiLearnWindow::open(&instrument, component, parameterId, ZalkInterface::kLearnMinParam,
                                      ZalkInterface::kLearnMaxParam);
    return AMidiLearnWindow::open(&instrument, panel, where, parameterId, ZalkInterface::kLearnMinParam,
                                  ZalkInterface::kLearnMaxParam);
}

void closeLearnWindow(AMidiLearnWindow* window) {
    if (window)
        window->close();
}

void deleteLearnWindow(AMidiLearnWindow* window) {
    delete window;
}

} // namespace EditorContent
