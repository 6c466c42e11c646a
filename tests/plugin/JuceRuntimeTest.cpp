// The plug-in's JUCE runtime start and stop in this process, sharing the GUI kit's count.

#include "plugin/JuceRuntime.h"
#include "plugin/CMapLookAndFeel.h"

#include "platform/vstgui/GuiRuntime.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace {

bool dialogLookIsDefault() {
    return dynamic_cast<CMapLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
}

// The dialog look becomes JUCE's default only where something can show: with an X display (these
// tests run again under a virtual X server), when a window is about to open. Without one JUCE's
// desktop is not made.
bool withDisplay() {
    return kit::GuiRuntime::isDisplayAvailable();
}

// What a frame or a dialog does before its window shows.
void windowAboutToShow() {
    if (withDisplay()) {
        kit::GuiRuntime::prepareDisplay();
    }
}

TEST(JuceRuntime, StartMakesTheDialogLookDefaultWithItsFontAndScrollBars) {
    juceInit();
    ASSERT_TRUE(kit::GuiRuntime::isRunning());
    EXPECT_EQ(juce::Font::getFallbackFontName(), "Verdana");
    EXPECT_FALSE(dialogLookIsDefault()) << "not before a window shows";
    windowAboutToShow();
    if (withDisplay()) {
        EXPECT_TRUE(dialogLookIsDefault());
        juce::Viewport viewport;
        EXPECT_EQ(viewport.getScrollBarThickness(), 14);
        EXPECT_EQ(
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::AlertWindow::backgroundColourId),
            juce::Colour::fromRGB(41, 43, 42));
    } else {
        EXPECT_FALSE(dialogLookIsDefault());
    }
    juceTerminate();
    EXPECT_FALSE(kit::GuiRuntime::isRunning());
}

// The editor's frames and the dialogs hold the same runtime: JUCE runs while any of them does,
// but the dialog look goes with the plug-in's last stop.
TEST(JuceRuntime, SharesTheGuiKitCount) {
    kit::GuiRuntime::start();
    juceInit();
    kit::GuiRuntime::stop();
    EXPECT_TRUE(kit::GuiRuntime::isRunning());
    windowAboutToShow();
    EXPECT_EQ(dialogLookIsDefault(), withDisplay());
    juceTerminate();
    EXPECT_FALSE(kit::GuiRuntime::isRunning());

    juceInit();
    kit::GuiRuntime::start();
    windowAboutToShow();
    juceTerminate();
    ASSERT_TRUE(kit::GuiRuntime::isRunning());
    windowAboutToShow(); // the plug-in's setup went with it
    EXPECT_FALSE(dialogLookIsDefault());
    kit::GuiRuntime::stop();
    EXPECT_FALSE(kit::GuiRuntime::isRunning());
}

TEST(JuceRuntime, CallsNestAndAnExtraStopIsIgnored) {
    juceInit();
    juceInit();
    windowAboutToShow();
    windowAboutToShow(); // made once
    juceTerminate();
    EXPECT_TRUE(kit::GuiRuntime::isRunning());
    EXPECT_EQ(dialogLookIsDefault(), withDisplay());
    juceTerminate();
    EXPECT_FALSE(kit::GuiRuntime::isRunning());

    kit::GuiRuntime::start();
    juceTerminate(); // no juceInit before it: the kit's reference stays
    EXPECT_TRUE(kit::GuiRuntime::isRunning());
    kit::GuiRuntime::stop();
}

// Top-level windows still open when the last user stops go with the runtime.
TEST(JuceRuntime, LastStopClosesTopLevelWindowsLeftOpen) {
    juceInit();
    auto* window = new juce::DocumentWindow("Left open", juce::Colours::black, 0, false);
    juce::ignoreUnused(window);
    ASSERT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 1);
    juceTerminate();
    EXPECT_FALSE(kit::GuiRuntime::isRunning());
}

} // namespace
