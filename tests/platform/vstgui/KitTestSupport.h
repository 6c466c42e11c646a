// Helpers of the GUI kit's tests: pixels of offscreen contexts, PNG output on failure, small
// images made in code, and a control listener that records what it hears.
#pragma once

#include "platform/vstgui/vstgui.h"
#include "support/ScriptedSeam.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const CColor& c, std::ostream* os) {
    *os << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", " << int(c.alpha) << ")";
}
inline void PrintTo(const CRect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace kittest {

inline CColor pixel(const COffscreenContext& context, int x, int y) {
    const juce::Colour c = context.getImage().getPixelAt(x, y);
    return {c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha()};
}

/// Writes `image` as "<name>.png" into the build folder's test-images folder (or the current
/// folder) and answers the path.
inline std::string writePng(const juce::Image& image, const std::string& name) {
    const char* build = std::getenv("FLUXGRID_BUILD_DIR");
    const juce::File folder =
        build ? juce::File(build).getChildFile("test-images") : juce::File::getCurrentWorkingDirectory();
    folder.createDirectory();
    const juce::File file = folder.getChildFile(juce::String(name) + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return file.getFullPathName().toStdString();
}

/// Writes the context's image when the running test has failed, naming it after the test.
inline void writePngOnFailure(const COffscreenContext& context, const std::string& suffix = "") {
    if (!::testing::Test::HasFailure()) {
        return;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix;
    ADD_FAILURE() << "image written to " << writePng(context.getImage(), name);
}

/// An ARGB image whose pixel (x, y) is colourAt(x, y).
template <typename F> juce::Image makeImage(int width, int height, F colourAt) {
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const CColor c = colourAt(x, y);
            image.setPixelAt(x, y, juce::Colour(c.red, c.green, c.blue, c.alpha));
        }
    }
    return image;
}

/// Records every valueChanged: the control and the value it held at that moment.
struct RecordingListener : CControlListener {
    struct Report {
        CControl* control;
        long tag;
        float value;
    };
    std::vector<Report> reports;

    void valueChanged(CControl* control) override {
        reports.push_back({control, control->getTag(), control->getValue()});
    }
    std::vector<float> values() const {
        std::vector<float> v;
        for (const auto& r : reports) {
            v.push_back(r.value);
        }
        return v;
    }
};

/// A 200 x 100 frame without a window, a recording listener and a scripted seam; checks at the
/// end that every kit object made during the test is gone.
class FrameFixture : public ::testing::Test {
protected:
    long liveAtStart = CBaseObject::getLiveCount();
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
    RecordingListener listener;
    kit::ScriptedSeam seam;
    kit::ScopedGuiSeam useSeam{seam};

    void TearDown() override {
        delete frame;
        EXPECT_EQ(CBaseObject::getLiveCount(), liveAtStart) << "kit objects left alive";
    }
    void click(CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(x, y);
        frame->onMouseDown(p, buttons);
        frame->onMouseUp(p, buttons);
    }
};

} // namespace kittest
