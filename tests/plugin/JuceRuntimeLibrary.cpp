// The test library of JuceRuntimeUnloadTest: its entry points call the plug-in's juceInit (and,
// with a display, prepare a window as an editor opening does) and juceTerminate, and report what
// JUCE looks like from inside the library.

#include "JuceRuntimeLibrary.h"

#include "platform/vstgui/GuiRuntime.h"
#include "plugin/CMapLookAndFeel.h"
#include "plugin/JuceRuntime.h"

#include <juce_gui_basics/juce_gui_basics.h>

#define FLUXGRID_EXPORT __attribute__((visibility("default")))

namespace {

bool drawsTickBox() {
    juce::ToggleButton button("Toggle");
    button.setSize(80, 20);
    button.setToggleState(true, juce::dontSendNotification);
    juce::Image image(juce::Image::ARGB, 80, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        button.paintEntireComponent(g, false);
    }
    const juce::Colour text = button.findColour(juce::ToggleButton::textColourId);
    return image.getPixelAt(4, 6) == text && image.getPixelAt(7, 9) == text &&
           image.getPixelAt(5, 7).isTransparent();
}

} // namespace

extern "C" {

FLUXGRID_EXPORT void fluxgridTestJuceInit() {
    juceInit();
    // As an editor window about to open: the default look and the tooltip window are made then.
    if (kit::GuiRuntime::isDisplayAvailable()) {
        kit::GuiRuntime::prepareDisplay();
    }
}

FLUXGRID_EXPORT void fluxgridTestJuceTerminate() {
    juceTerminate();
}

FLUXGRID_EXPORT FluxgridRuntimeState fluxgridTestJuceState() {
    FluxgridRuntimeState state{};
    state.running = kit::GuiRuntime::isRunning();
    state.display = kit::GuiRuntime::isDisplayAvailable();
    state.messageManager = juce::MessageManager::getInstanceWithoutCreating() != nullptr;
    if (state.running) {
        state.dialogLookDefault =
            dynamic_cast<CMapLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
        state.tickBoxDrawn = drawsTickBox();
    }
    return state;
}
}
