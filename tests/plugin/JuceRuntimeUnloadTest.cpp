// The JUCE runtime start and stop in a library of its own, as the plug-in holds them: started and
// stopped several times in one process, with the library loaded and unloaded in between. The
// sanitizers' leak check at exit sees whatever an unloaded copy left behind.

#include "JuceRuntimeLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

template <typename F> F symbol(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

TEST(JuceRuntimeUnload, StartsAndStopsSeveralTimesAndUnloads) {
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        void* library = dlopen(FLUXGRID_JUCE_RUNTIME_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        const auto init = symbol<FluxgridRuntimeCall>(library, "fluxgridTestJuceInit");
        const auto terminate = symbol<FluxgridRuntimeCall>(library, "fluxgridTestJuceTerminate");
        const auto state = symbol<FluxgridRuntimeStateCall>(library, "fluxgridTestJuceState");
        ASSERT_TRUE(init && terminate && state);
        EXPECT_EQ(dlsym(library, "_Z8juceInitv"), nullptr)
            << "the library exports more than its entry points";

        for (int cycle = 0; cycle < 4; ++cycle) {
            SCOPED_TRACE("cycle " + std::to_string(cycle));
            init();
            FluxgridRuntimeState s = state();
            EXPECT_TRUE(s.running);
            EXPECT_TRUE(s.messageManager);
            // Without a display JUCE's desktop, which keeps the default look, is not made.
            EXPECT_EQ(s.dialogLookDefault, s.display);
            EXPECT_EQ(s.tickBoxDrawn, s.display);
            terminate();
            s = state();
            EXPECT_FALSE(s.running);
            EXPECT_FALSE(s.messageManager);
        }
        // A second user keeps the runtime and its look until it stops too; an extra stop is
        // ignored.
        init();
        init();
        terminate();
        EXPECT_TRUE(state().running);
        EXPECT_EQ(state().dialogLookDefault, state().display);
        terminate();
        terminate();
        EXPECT_FALSE(state().running);

        ASSERT_EQ(dlclose(library), 0) << dlerror();
        EXPECT_EQ(dlopen(FLUXGRID_JUCE_RUNTIME_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "the library stayed in the process";
    }
}

} // namespace
