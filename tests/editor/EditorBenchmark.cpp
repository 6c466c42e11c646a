// Speed of the editor window: from open to the first full paint of the window (drawn into an
// offscreen image of the window's size), and one idle when nothing changed.
#include "EditorTestSupport.h"

#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"

#include <benchmark/benchmark.h>

namespace {

struct Fixture {
    fluxtest::TemporaryDataDirectory data;
    fluxtest::FakeHost host;
    fluxtest::InstancePtr<CDuziraz> instance = fluxtest::makeInstance<CDuziraz>(true);
    ZalkEditor* editor = fluxtest::editorOf(*instance);
};

void OpenToFirstFullPaint(benchmark::State& state) {
    Fixture f;
    COffscreenContext window(nullptr, ZalkEditor::kWidth, ZalkEditor::kDefaultWindowHeight);
    for (auto _ : state) {
        f.editor->open(nullptr);
        f.editor->idle();
        f.editor->getFrame()->drawRect(&window,
                                       CRect(0, 0, ZalkEditor::kWidth, ZalkEditor::kDefaultWindowHeight));
        state.PauseTiming();
        f.editor->close();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenToFirstFullPaint)->Unit(benchmark::kMillisecond);

void IdleWithNothingChanged(benchmark::State& state) {
    Fixture f;
    COffscreenContext window(nullptr, ZalkEditor::kWidth, ZalkEditor::kDefaultWindowHeight);
    f.editor->open(nullptr);
    f.editor->idle();
    f.editor->getFrame()->drawRect(&window,
                                   CRect(0, 0, ZalkEditor::kWidth, ZalkEditor::kDefaultWindowHeight));
    for (auto _ : state) {
        f.editor->idle();
    }
    f.editor->close();
}
BENCHMARK(IdleWithNothingChanged)->Unit(benchmark::kMicrosecond);

} // namespace
