// A Resources folder of its own for the tests that load bitmaps by id: each test writes the
// images it needs ("bmpNNNNN.png") into a fresh folder, and the cache starts and ends empty.
#pragma once

#include "platform/vstgui/BundleResources.h"
#include "platform/vstgui/KitTestSupport.h"
#include "widgets/BitmapManager.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <string>

namespace bitmaptest {

class ResourcesFixture : public ::testing::Test {
protected:
    juce::File folder;

    void SetUp() override {
        folder = juce::File::createTempFile("fluxgrid-resources");
        ASSERT_TRUE(folder.createDirectory());
        kit::setResourcesFolder(folder.getFullPathName().toStdString());
        BitmapManager::forgetAll();
        ASSERT_EQ(BitmapManager::getRegisterCount(), 0);
    }
    void TearDown() override {
        EXPECT_EQ(BitmapManager::getRegisterCount(), 0) << "an editor left registered";
        BitmapManager::forgetAll();
        kit::setResourcesFolder("");
        folder.deleteRecursively();
    }

    /// Writes "bmpNNNNN.png" of `id`, filled with `colour`.
    void writeResource(int id, int width, int height, CColor colour) {
        writeImage(id, kittest::makeImage(width, height, [colour](int, int) { return colour; }));
    }
    void writeImage(int id, const juce::Image& image) {
        char name[32];
        std::snprintf(name, sizeof(name), "bmp%05d.png", id);
        const juce::File file = folder.getChildFile(name);
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
};

} // namespace bitmaptest
