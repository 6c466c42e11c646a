// The bundles on a virtual X server, driven through their entry point as a host does: instances
// that are created, played and closed without their editors opening start no child process in the
// host's process, even with a display (JUCE asks the desktop settings through one when its Desktop
// is made); the editor still opens and paints into the host's window afterwards. Skipped where
// Xvfb is not installed.
#include "BundleTestSupport.h"
#include "support/AudioAnalysis.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using fluxtest::Envoie;

class BundleOnADisplay : public fluxtest::BundleFixture {};

TEST_F(BundleOnADisplay, InstancesStartNoChildProcessUntilAnEditorOpens) {
    fluxtest::XvfbHostWindow fenetre(1016, 646); // its server is a child process of its own
    ASSERT_TRUE(fenetre.usable());
    if (fenetre.parent() == nullptr) {
        GTEST_SKIP() << "Xvfb is not available";
    }
    Display* dpy = XOpenDisplay(std::getenv("DISPLAY"));
    ASSERT_NE(dpy, nullptr);
    const auto parent = static_cast<Window>(reinterpret_cast<std::uintptr_t>(fenetre.parent()));

    const int avant = fluxtest::Fourches();
    ASSERT_GE(avant, 0);
    for (int k = 0; k < 2; ++k) {
        AEffect* a = Ouvre();
        AEffect* b = Ouvre(FLUXGRID_FLUXGRID_EFX_LIBRARY);
        ERect* rect = nullptr; // hosts ask the size before they open a window, or to list it
        EXPECT_EQ(Envoie(a, effEditGetRect, 0, 0, &rect), 1);
        Patch(a);
        fluxtest::ListeMidi note;
        note.ajoute(0x90, 69, 100);
        Evenements(a, note);
        EXPECT_GT(fluxtest::rms(Rend(a, 4096)), 0.01);
        Rend(b, 512);
        Envoie(a, effEditIdle); // an idle without an open editor
        Ferme(b);
        Ferme(a);
    }
    EXPECT_EQ(fluxtest::Fourches(), avant);

    // The editor opens, paints and closes, twice on one instance.
    AEffect* e = Ouvre();
    const auto idle = [&] { Envoie(e, effEditIdle); };
    int premiere = 0;
    for (int fois = 0; fois < 2; ++fois) {
        SCOPED_TRACE("opening " + std::to_string(fois + 1));
        const int avantOuverture = fluxtest::Fourches();
        ASSERT_EQ(Envoie(e, effEditOpen, 0, 0, fenetre.parent()), 1);
        EXPECT_TRUE(fluxtest::pumpUntil(
            idle,
            [&] {
                return fluxtest::childCount(dpy, parent) > 0 && fluxtest::pixelAt(dpy, parent, 500, 300) != 0;
            },
            dpy))
            << "the editor never painted into the host window";
        if (fois == 0) {
            premiere = fluxtest::Fourches() - avantOuverture;
        } else {
            EXPECT_EQ(fluxtest::Fourches(), avantOuverture) << "JUCE's Desktop is made once";
        }
        Envoie(e, effEditClose);
        EXPECT_TRUE(fluxtest::pumpUntil(
            idle, [&] { return fluxtest::childCount(dpy, parent) == 0; }, dpy));
    }
    // The first window may have JUCE ask the desktop settings (once for the theme, once for the
    // scale where the X server publishes neither): the user asked for a window then.
    EXPECT_LE(premiere, 2);
    RecordProperty("forksAtTheFirstEditor", premiere);
    Ferme(e);
    XCloseDisplay(dpy);
}

} // namespace
