// Speed of the cable view: one idle of 100 cables (one simulation step each) and drawing 100
// hanging cables into an offscreen of the editor's content size, with the shaded top line on and
// off. Goals: an idle well under 0.5 ms, a drawing under 16 ms (60 frames a second). A copy of
// the whole content picture serves as baseline.
#include "cables/CableSetView.h"
#include "platform/vstgui/CDrawContext.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kCables = 100;
constexpr int kWidth = 1016;
constexpr int kHeight = 1360;

/// 100 cables between jacks spread over the content, of many lengths and slopes, hanging.
void fill(CableSetView& view) {
    for (int i = 0; i < kCables; ++i) {
        const int x1 = 40 + (i * 97) % 900;
        const int y1 = 60 + (i * 53) % 1200;
        const int x2 = 40 + (i * 211 + 300) % 900;
        const int y2 = 60 + (i * 131 + 500) % 1200;
        view.addCable(x1, y1, x2, y2, nullptr)->setFlavor(1 + i % 5);
    }
    view.idle(2000);
}

void IdleOneStep(benchmark::State& state) {
    CableSetView view;
    fill(view);
    // The finger over the middle of the content, so that it acts on some cables.
    view.setFingerPosition(500, 600);
    int64_t now = 2000;
    for (auto _ : state) {
        now += 10;
        view.idle(now);
        benchmark::DoNotOptimize(view.getCable(0)->getNode(20).y);
    }
}
BENCHMARK(IdleOneStep)->Unit(benchmark::kMicrosecond);

void Draw(benchmark::State& state, bool quality) {
    CableSetView view;
    fill(view);
    view.getPhysics().setRenderingQuality(quality);
    COffscreenContext context(nullptr, kWidth, kHeight, CColor{30, 30, 30, 255});
    const CRect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        view.draw(&context, 500, 300, 0.001, all);
    }
}
BENCHMARK_CAPTURE(Draw, top_line_on, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, top_line_off, false)->Unit(benchmark::kMillisecond);

// Baseline of the same run: copying the whole content picture once, as a full repaint of the
// cable panel does before it draws the cables.
void CopyContent(benchmark::State& state) {
    COffscreenContext picture(nullptr, kWidth, kHeight, CColor{30, 30, 30, 255});
    COffscreenContext screen(nullptr, kWidth, kHeight);
    const CRect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        picture.copyFrom(&screen, all);
    }
}
BENCHMARK(CopyContent)->Unit(benchmark::kMillisecond);

} // namespace
