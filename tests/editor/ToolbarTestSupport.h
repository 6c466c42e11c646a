// The toolbar on an open editor of a real instance, over a small preset library and a control
// folder written into a temporary data directory; the GUI seam scripted. Clicks, menu picks and
// typed names go through the kit frame's mouse calls.
#pragma once

#include "editor/ZalkBar.h"
#include "editor/ZalkEditor.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/ZalkInterface.h"
#include "platform/vst2/FakeHost.h"
#include "platform/vstgui/BundleResources.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/GuiSeam.h"
#include "plugin/CDuziraz.h"
#include "presets/PresetTreeTestSupport.h"
#include "presets/Singleton.h"
#include "presets/juce_zfgPreferencesManagerImplementation.h"
#include "support/ScriptedSeam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace fluxtest {

class ToolbarTest : public presets_test::PresetTreeTest {
protected:
    // Factory: Init(f1 f2); Mine: Pads(m1); User: Bass(u1 u2 u3) Lead(l1). Banks sort factory
    // first, then by name: 0 Factory, 1 Mine, 2 User, 3 All.
    static inline const std::vector<presets_test::BankLayout> kLibrary = {
        {"Factory", {{"Init", {"f1", "f2"}}}, true},
        {"Mine", {{"Pads", {"m1"}}}},
        {"User", {{"Bass", {"u1", "u2", "u3"}}, {"Lead", {"l1"}}}},
    };

    void SetUp() override {
        PresetTreeTest::SetUp();
        if (const char* build = std::getenv("FLUXGRID_BUILD_DIR")) {
            kit::setResourcesFolder(std::string(build) + "/ZalkFluxgrid2.vst/Resources");
        }
        writeLibrary(kLibrary);
        for (const char* name : {"Live", "Studio"}) {
            put(std::string("control/") + name + ".xml",
                std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map name=\"") + name +
                    "\"><map name=\"map\"/></map>\n");
        }
        put("control/configurations.props",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"default\" "
            "val=\"Live\"/></PROPERTIES>\n");
        CDuziraz::InstalleFabriqueEditeur(ZalkEditor::create);
        instance.reset(new CDuziraz(FakeHost::callback));
        CDuziraz::InstalleFabriqueEditeur(nullptr);
        editor = static_cast<ZalkEditor*>(instance->Editeur());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->open(nullptr));
        bar = dynamic_cast<ZalkBar*>(editor->getToolbar());
        ASSERT_NE(bar, nullptr);
        editor->idle();
    }

    void TearDown() override {
        closeInstance();
        kit::setResourcesFolder("");
        PresetTreeTest::TearDown();
    }

    // The instance goes (and with the last one the control-map repository writes its folder).
    void closeInstance() {
        if (instance) {
            editor->close();
        }
        instance.reset();
        editor = nullptr;
        bar = nullptr;
    }

    CFrame* frame() const { return editor->getFrame(); }
    ZalkInterface& lib() const { return *editor->getInstrumentBridge(); }

    void click(const CRect& r, long buttons = kLButton) {
        CPoint where((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        frame()->onMouseDown(where, buttons);
        frame()->onMouseUp(where, buttons);
    }
    // Picks the entry at `path` of the menu shown at `r`.
    void pick(const CRect& r, std::vector<long> path) {
        seam.pickEntry(std::move(path));
        click(r);
    }
    // Types `text` into the name field of `level` (0 bank, 1 sub-bank, 2 preset).
    void type(int level, const std::string& text) {
        seam.typeText(text);
        click(bar->nameField(level)->getViewSize());
    }

    int bankIndex(const std::string& name) const {
        for (int b = 0; b < lib().getBankCount(); ++b) {
            if (name == lib().getBankName(b)) {
                return b;
            }
        }
        return -1;
    }
    int subBankIndex(int b, const std::string& name) const {
        for (int s = 0; s < lib().getSubBankCount(b); ++s) {
            if (name == lib().getSubBankName(b, s)) {
                return s;
            }
        }
        return -1;
    }
    int presetIndex(int b, int s, const std::string& name) const {
        for (int p = 0; p < lib().getPresetCount(b, s); ++p) {
            if (name == lib().getPresetName(b, s, p)) {
                return p;
            }
        }
        return -1;
    }
    std::string currentNames() const {
        const int b = lib().getCurrentBank(), s = lib().getCurrentSubBank();
        return std::string(lib().getBankName(b)) + "/" + lib().getSubBankName(b, s) + "/" +
               lib().getPresetName(b, s, lib().getCurrentPreset());
    }
    std::string fields() const {
        return bar->nameField(0)->getText() + "/" + bar->nameField(1)->getText() + "/" +
               bar->nameField(2)->getText();
    }
    static std::vector<std::string> entries(const COptionMenu* menu) {
        std::vector<std::string> texts;
        for (long i = 0; menu && i < menu->getNbEntries(); ++i) {
            texts.push_back(menu->getEntry(i)->isSeparator() ? "-" : menu->getEntry(i)->getTitle());
        }
        return texts;
    }
    // The boxes shown since the last call, as "title | message".
    std::vector<std::string> boxes() {
        std::vector<std::string> shown;
        for (const auto& request : seam.requests()) {
            if (request.kind == "message") {
                shown.push_back(request.title + " | " + request.message);
            }
        }
        seam.clearRequests();
        return shown;
    }

    kit::ScriptedSeam seam;
    kit::ScopedGuiSeam scopedSeam{seam};
    FakeHost host;
    std::unique_ptr<CDuziraz> instance;
    ZalkEditor* editor = nullptr;
    ZalkBar* bar = nullptr;
};

} // namespace fluxtest
