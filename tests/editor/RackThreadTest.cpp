// State chunks that change the rack slots, the filter types and the cables, loaded on another
// thread while the editor (in an X11 window under a virtual X server when one can be started)
// idles and paints on this one: the racks exchange their panels only at the editor's idle, and
// after the last idle they show what the last chunk holds. Run under ThreadSanitizer as well.
#include "EditorTestSupport.h"

#include "editor/EditorContent.h"
#include "editor/ZalkInterface.h"
#include "editor/ZalkPanel.h"
#include "editor/racks/Panel2U.h"
#include "editor/racks/Racks.h"
#include "editor/racks/ZalkFilterPanel.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Last: Xlib defines macros (None, Bool) that other headers use as names.
#include "support/Xvfb.h"

namespace {

using Chunk = std::vector<unsigned char>;

/// The instance's chunk after `values` were set on it.
Chunk chunkWith(CDuziraz& instance, const std::vector<std::pair<int, float>>& values) {
    for (const auto& [id, value] : values) {
        instance.setParameter(id, value);
    }
    void* saved = nullptr;
    const VstInt32 size = instance.getChunk(&saved);
    return Chunk(static_cast<unsigned char*>(saved), static_cast<unsigned char*>(saved) + size);
}

TEST(RackThreads, ChunksChangingSlotsAndFilterTypesWhileTheEditorIdles) {
    fluxtest::XvfbHostWindow window(1016, 646);
    ASSERT_TRUE(window.usable());
    {
        fluxtest::TemporaryDataDirectory data;
        fluxtest::FakeHost host;
        fluxtest::ManualClock clock; // every idle below is one that idles and draws the tree
        auto instance = fluxtest::makeInstance<CDuziraz>(true);
        ZalkEditor* editor = fluxtest::editorOf(*instance);

        // A: the LFO in 2U slot 0 with a cable on its FM input, filter 1 of type 0. B: the formant
        // filter in slot 0, the LFO moved to slot 2, filter 1 of type 1, and the 1U modules in
        // other slots.
        const int a2U[] = {3, 0, 1, 2}, b2U[] = {5, 1, 3, 4};
        const int a1U[] = {0, 1, 2, 3, 4, 5, 6, 8}, b1U[] = {7, 9, 10, 11, 12, 13, 14, 6};
        std::vector<std::pair<int, float>> valuesA = {{453, 0.0f}, {714, 10.0f}};
        std::vector<std::pair<int, float>> valuesB = {{453, 1.0f / 3.0f}, {714, 11.0f}};
        for (int s = 0; s < 4; ++s) {
            valuesA.push_back({412 + s, static_cast<float>(a2U[s])});
            valuesB.push_back({412 + s, static_cast<float>(b2U[s])});
        }
        for (int s = 0; s < 8; ++s) {
            valuesA.push_back({416 + s, static_cast<float>(a1U[s])});
            valuesB.push_back({416 + s, static_cast<float>(b1U[s])});
        }
        const Chunk a = chunkWith(*instance, valuesA);
        const Chunk b = chunkWith(*instance, valuesB);
        instance->setChunk(const_cast<unsigned char*>(a.data()), static_cast<VstInt32>(a.size()));

        ASSERT_TRUE(editor->open(window.parent()));
        auto* content = dynamic_cast<ZalkPanel*>(editor->getContentPanel());
        ASSERT_NE(content, nullptr);
        Rack2U* rack2U = content->getRack2U();
        Rack1U* rack1U = content->getRack1U();
        EXPECT_EQ(rack2U->getModuleIndex(0), 3);

        constexpr int kChunks = 40; // even: B comes last
        std::atomic<bool> loading{true};
        std::thread loader([&] {
            Chunk copyA = a, copyB = b;
            for (int n = 0; n < kChunks; ++n) {
                Chunk& chunk = n % 2 == 0 ? copyA : copyB;
                instance->setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()));
            }
            loading.store(false);
        });
        CFrame* frame = editor->getFrame();
        COffscreenContext screen(frame, 1016, 646, kBlackCColor);
        int idles = 0;
        while (loading.load()) {
            clock.advance(40);
            editor->idle();
            if (frame && idles % 8 == 0) {
                frame->drawRect(&screen, CRect(0, 0, 1016, 646));
            }
            ++idles;
            std::this_thread::yield();
        }
        loader.join();
        clock.advance(40);
        editor->idle();

        EXPECT_GT(idles, 0);
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(rack2U->getModuleIndex(s), b2U[s]) << "2U slot " << s;
        }
        for (int s = 0; s < 8; ++s) {
            EXPECT_EQ(rack1U->getModuleIndex(s), b1U[s]) << "1U slot " << s;
        }
        EXPECT_EQ(static_cast<ZalkFilterPanel*>(rack2U->getModule(0))->getType(), 1);
        EXPECT_EQ(rack2U->getComponents().size(), 4u);
        EXPECT_EQ(rack1U->getComponents().size(), 8u);
        editor->close();
    }
}

} // namespace
