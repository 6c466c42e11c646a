// The Cocoa view road under a virtual X server: the unit's Cocoa UI property names the factory
// class, the factory makes a view of the unit, the effect's editor opens in it and idles every
// 18 to 22 ms; closing and reopening, and a unit deleted while its views are open, stop the
// idling before the effect goes; two views of one unit hand the effect's one editor on; the effect
// edition's own editor shows in a view that follows its resize requests; JUCE's runtime runs
// while a unit or a view lives.
//
// Skipped when Xvfb is not installed.
#include "AuTestSupport.h"

#include "platform/vst2/VstAbi.h"
#include "support/Xvfb.h"

#include <filesystem>

namespace {

// The host window's own colour, which a view covers.
constexpr unsigned long kHostBackground = 0xffffff;

class AudioUnitView : public ::testing::Test {
protected:
    fluxtest::Xvfb server;
    fixture::Journal* journal = nullptr;

    void SetUp() override {
        if (server.display.empty()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        ::setenv("DISPLAY", server.display.c_str(), 1);
        autest::searchOnly(FLUXGRID_FIXTURE_FOLDER);
        journal = &autest::journal();
        journal->clear();
    }

    std::vector<int> requests() {
        const std::lock_guard lock(journal->mutex);
        return journal->requests;
    }
    int idles() { return autest::countOf(requests(), effEditIdle); }
    std::vector<double> idleTimes() {
        const std::lock_guard lock(journal->mutex);
        return journal->idleTimesMs;
    }
};

TEST_F(AudioUnitView, TheFactoryMakesAViewThatShowsTheEditorAndIdlesIt) {
    auto unit = autest::openUnit();
    auhost::ViewHost host(400, 300);
    std::string why;
    EXPECT_FALSE(host.openView(*unit, why)) << "no view before the effect is loaded";
    ASSERT_EQ(unit->initialize(), noErr);
    ASSERT_TRUE(host.openView(*unit, why)) << why;
    EXPECT_EQ(host.className, "ZalkFluxgridEfxUICreationClass");
    EXPECT_EQ(host.factoryDescription, "Fluxgrid");
    EXPECT_EQ(host.factoryInterfaceVersion, 0u);
    EXPECT_EQ(host.bundleLocation, std::filesystem::path(FLUXGRID_AU_LIBRARY).parent_path().string());
    EXPECT_EQ(host.view()->frame().width, 240.0);
    EXPECT_EQ(host.view()->frame().height, 160.0);
    EXPECT_FALSE(host.view()->mouseDownCanMoveWindow());

    ASSERT_TRUE(host.pumpUntil([&] { return idles() >= 16 && host.pixel(50, 50) == 0xff0000; }))
        << "the editor never painted or idled";
    EXPECT_EQ(host.pixel(300, 250), 0xffffffu) << "outside the view the host's window shows";
    // The timer, not the run loop (which turns every few ms), paces the idles: 18 to 22 ms apart
    // on average (a single interval may be shorter after a late one).
    const std::vector<double> times = idleTimes();
    ASSERT_GE(times.size(), 16u);
    EXPECT_GE((times.back() - times.front()) / static_cast<double>(times.size() - 1), 15.0);

    // Closing stops the idling and closes the editor; reopening opens it again.
    host.closeView();
    std::vector<int> r = requests();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back(), effEditClose);
    const int idlesAfterClose = idles();
    host.pumpUntil([] { return false; }, 100);
    EXPECT_EQ(idles(), idlesAfterClose);
    ASSERT_TRUE(host.openView(*unit, why)) << why;
    EXPECT_EQ(autest::countOf(requests(), effEditOpen), 2);
    ASSERT_TRUE(host.pumpUntil([&] { return idles() > idlesAfterClose; }));
    host.closeView();
}

TEST_F(AudioUnitView, AUnitDeletedWhileItsViewIsOpenStopsTheIdlingBeforeTheEffectGoes) {
    EXPECT_EQ(auhost::Process::get().runLoopSourceCount(), 0);
    auto unit = autest::openUnit();
    auto other = autest::openUnit();
    EXPECT_EQ(auhost::Process::get().runLoopSourceCount(), 1) << "JUCE runs with the first unit";
    ASSERT_EQ(unit->initialize(), noErr);
    auhost::ViewHost host(400, 300);
    std::string why;
    ASSERT_TRUE(host.openView(*unit, why)) << why;
    ASSERT_TRUE(host.pumpUntil([&] { return idles() >= 3; }));

    unit.reset();
    const std::vector<int> r = requests();
    const auto at = [&r](int request) {
        return static_cast<long>(std::find(r.rbegin(), r.rend(), request).base() - r.begin()) - 1;
    };
    ASSERT_GE(at(fixture::kDestroyed), 0);
    EXPECT_LT(at(effEditIdle), at(effEditClose));
    EXPECT_LT(at(effEditClose), at(fixture::kDestroyed));
    host.pumpUntil([] { return false; }, 100);
    EXPECT_EQ(requests().size(), r.size()) << "nothing reaches the closed effect";

    // The view outlives its unit; JUCE keeps running while the other unit lives.
    host.closeView();
    EXPECT_EQ(auhost::Process::get().runLoopSourceCount(), 1);
    other.reset();
    EXPECT_EQ(auhost::Process::get().runLoopSourceCount(), 0) << "JUCE stops with the last unit and view";
}

TEST_F(AudioUnitView, AUnitDeletedWithTwoViewsOpenLetsNeitherIdleTheFreedEffect) {
    auto unit = autest::openUnit();
    ASSERT_EQ(unit->initialize(), noErr);
    auhost::ViewHost older(400, 300), newer(400, 300);
    std::string why;
    ASSERT_TRUE(older.openView(*unit, why)) << why;
    ASSERT_TRUE(newer.openView(*unit, why)) << why;
    ASSERT_TRUE(newer.pumpUntil([&] { return idles() >= 6; }));

    unit.reset();
    const std::vector<int> r = requests();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back(), fixture::kDestroyed);
    // Both views keep turning the run loop: neither reaches the freed unit or effect.
    newer.pumpUntil([] { return false; }, 150);
    older.pumpUntil([] { return false; }, 150);
    EXPECT_EQ(requests().size(), r.size()) << "nothing reaches the closed effect";
    EXPECT_EQ(older.view()->frame().width, 240.0) << "the views outlive their unit";
}

TEST_F(AudioUnitView, TwoViewsOfOneUnitHandTheEditorOnAsTheyClose) {
    auto unit = autest::openUnit();
    ASSERT_EQ(unit->initialize(), noErr);
    // Side by side, so that each host window can be read.
    auhost::ViewHost older(400, 300), newer(400, 300, 450, 0);
    std::string why;
    ASSERT_TRUE(older.openView(*unit, why)) << why;
    ASSERT_TRUE(older.pumpUntil([&] { return older.pixel(50, 50) == 0xff0000; }));
    // The effect has one editor: it moves to the newest view.
    ASSERT_TRUE(newer.openView(*unit, why)) << why;
    ASSERT_TRUE(newer.pumpUntil([&] { return newer.pixel(50, 50) == 0xff0000; }));
    EXPECT_EQ(autest::countOf(requests(), effEditOpen), 2);

    // Closing the older view leaves the editor open in the newer one.
    older.closeView();
    EXPECT_EQ(autest::countOf(requests(), effEditClose), 0);
    const int idlesBefore = idles();
    ASSERT_TRUE(newer.pumpUntil([&] { return idles() >= idlesBefore + 3; }));
    EXPECT_EQ(newer.pixel(50, 50), 0xff0000u);

    // With a view opened again, closing the newest hands the editor back to the one before.
    auhost::ViewHost third(400, 300, 0, 350);
    ASSERT_TRUE(third.openView(*unit, why)) << why;
    ASSERT_TRUE(third.pumpUntil([&] { return third.pixel(50, 50) == 0xff0000; }));
    third.closeView();
    std::vector<int> r = requests();
    EXPECT_EQ(autest::countOf(r, effEditClose), 1);
    EXPECT_EQ(autest::countOf(r, effEditOpen), 4) << "the editor opens again in the remaining view";
    ASSERT_TRUE(newer.pumpUntil([&] { return newer.pixel(50, 50) == 0xff0000; }));
    newer.closeView();
    r = requests();
    EXPECT_EQ(r.back(), effEditClose);
    EXPECT_EQ(autest::countOf(r, effEditClose), 2);
}

TEST_F(AudioUnitView, TheEffectEditionsEditorShowsInTheViewWhichFollowsItsResizeRequests) {
    autest::searchOnly(FLUXGRID_BUILD_FOLDER);
    auto unit = autest::openUnit();
    ASSERT_EQ(unit->initialize(), noErr);
    auhost::ViewHost host(1016, 646);
    std::string why;
    ASSERT_TRUE(host.openView(*unit, why)) << why;
    EXPECT_EQ(host.view()->frame().width, 1016.0);
    EXPECT_EQ(host.view()->frame().height, 646.0);
    ASSERT_TRUE(host.pumpUntil([&] {
        const unsigned long content = host.pixel(500, 300), toolbar = host.pixel(500, 10);
        return content != kHostBackground && content != 0 && toolbar != kHostBackground && toolbar != 0;
    })) << "the editor never painted into the view";

    // The toolbar's size buttons and its MINI page ask the unit for another window height: the
    // view (and with it the host's window) takes it.
    const auto heightBecomes = [&](double height) {
        return host.pumpUntil([&] {
            return host.view()->frame().height == height && host.viewWindowSize().height == height &&
                   host.view()->frame().width == 1016.0;
        });
    };
    const struct {
        const char* button;
        int x, y;
        double height;
    } clicks[] = {
        {"smaller", 1004, 5, 606.0},
        {"larger", 1004, 16, 646.0},
        {"MINI", 980, 12, 348.0},
        {"page 2", 922, 12, 646.0},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.button);
        host.click(c.x, c.y);
        EXPECT_TRUE(heightBecomes(c.height)) << host.view()->frame().height;
    }
    host.closeView();
}

} // namespace
