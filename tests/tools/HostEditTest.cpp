// fluxgrid-host edit under a virtual X server started here: the instrument's editor in a window of
// the size it asks, idled for a second (and until it has painted), written as a screenshot; a
// plug-in without an editor and a missing display are refused. Skipped when Xvfb is not installed.
#include "RunTool.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Last: Xlib defines macros (None, Bool) that other headers use as names.
#include "support/Xvfb.h"

namespace {

namespace fs = std::filesystem;
using fluxtest::runTool;

class HostEdit : public ::testing::Test {
protected:
    HostEdit() : server("1600x1400x24") {}
    void SetUp() override {
        if (server.display.empty()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        folder = fs::temp_directory_path() / ("fluxgrid-host-edit-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::vector<std::string> environment() const {
        return {"DISPLAY=" + server.display, "XDG_CONFIG_HOME=" + folder.string()};
    }

    fluxtest::Xvfb server;
    fs::path folder;
};

TEST_F(HostEdit, ShowsTheInstrumentsEditorAndWritesItsScreenshot) {
    const fs::path shot = folder / "editor.png";
    const fs::path bundle = fs::path(FLUXGRID_ZALKFLUXGRID2_LIBRARY).parent_path();
    const auto run = runTool(
        {FLUXGRID_HOST_EXECUTABLE, "edit", bundle.string(), "--seconds", "1", "--screenshot", shot.string()},
        environment());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("1016 x 646"), std::string::npos) << run.out;

    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 1016);
    EXPECT_EQ(image.getHeight(), 646);
    const juce::Colour content = image.getPixelAt(500, 300);
    EXPECT_NE(content, juce::Colours::black) << "the window shows the editor, not its own background";
    EXPECT_NE(image.getPixelAt(30, 600), juce::Colours::black) << "the content panel";
    EXPECT_NE(image.getPixelAt(500, 10), content) << "the toolbar strip";
}

TEST_F(HostEdit, RefusesAPluginWithoutEditorAndAMissingDisplay) {
    const auto noEditor = runTool(
        {FLUXGRID_HOST_EXECUTABLE, "edit", FLUXGRID_TEST_SINE_LIBRARY, "--seconds", "1"}, environment());
    EXPECT_EQ(noEditor.status, 1);
    EXPECT_NE(noEditor.err.find("has no editor"), std::string::npos) << noEditor.err;

    const auto noDisplay = runTool({FLUXGRID_HOST_EXECUTABLE, "edit", FLUXGRID_TEST_SINE_LIBRARY},
                                   {"DISPLAY=", "XDG_CONFIG_HOME=" + folder.string()});
    EXPECT_EQ(noDisplay.status, 1);
    EXPECT_NE(noDisplay.err.find("X display"), std::string::npos) << noDisplay.err;

    const auto badOption = runTool(
        {FLUXGRID_HOST_EXECUTABLE, "edit", FLUXGRID_TEST_SINE_LIBRARY, "--seconds", "0"}, environment());
    EXPECT_EQ(badOption.status, 2);
}

} // namespace
