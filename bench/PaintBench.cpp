// The LED bar's repaint against the floor it cannot go below: one fill and
// one block copy of a bitmap of the same size.
#include <benchmark/benchmark.h>

#include "app/Program.h"
#include "app/WendrelForm.h"
#include "indicator/SkinRegion.h"
#include "platform/sim/SimPlatform.h"
#include "res/Resources.h"

namespace {

using namespace wendrel;

void BM_RLedPaint(benchmark::State& state) {
    sim::SimPlatform sim;
    ResetUnitState();
    StartProgram(sim);
    TRLed& bar = *WendrelForm->RLed1;
    std::int32_t pos = 0;
    for (auto _ : state) {
        pos = (pos + 1310) % 65536;
        bar.SetPosition(pos);
        benchmark::ClobberMemory();
    }
    EndProgram();
}
BENCHMARK(BM_RLedPaint);

void BM_FillCopyBaseline(benchmark::State& state) {
    ui::TBitmap target(26, 134);
    for (auto _ : state) {
        ui::TBitmap bitmap(26, 134);
        bitmap.Canvas().Brush.Color = ui::clBlack;
        bitmap.Canvas().FillRect({0, 0, 26, 134});
        target.Canvas().CopyRect({0, 0, 26, 134}, bitmap.Canvas(), {0, 0, 26, 134});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillCopyBaseline);

void BuiltInSkin(ui::TBitmap& skin) { skin.LoadFromMemory(wendrel_skin_bmp, wendrel_skin_bmp_size); }

// The worst skin for a shape: every other pixel is key colour, so each row
// is cut side / 2 times and keeps side / 2 one-pixel pieces.
void Checkerboard512(ui::TBitmap& board) {
    constexpr std::int32_t side = 512;
    board.SetSize(side, side);
    board.Canvas().Brush.Color = ui::clWhite;
    board.Canvas().FillRect({0, 0, side, side});
    board.Canvas().Brush.Color = kSkinKeyColor;
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = y % 2; x < side; x += 2) board.Canvas().FillRect({x, y, x + 1, y + 1});
}

void BM_CreateSkinRegion(benchmark::State& state, void (*paintSkin)(ui::TBitmap&)) {
    ui::TBitmap skin;
    paintSkin(skin);
    for (auto _ : state) {
        ui::HRGN r = CreateSkinRegion(skin);
        benchmark::DoNotOptimize(r);
        ui::DeleteObject(r);
    }
}
BENCHMARK_CAPTURE(BM_CreateSkinRegion, builtin, BuiltInSkin);
BENCHMARK_CAPTURE(BM_CreateSkinRegion, checkerboard512, Checkerboard512)->Unit(benchmark::kMillisecond);

// The floor: reading every pixel of the same skin once.
void BM_SkinScanBaseline(benchmark::State& state, void (*paintSkin)(ui::TBitmap&)) {
    ui::TBitmap skin;
    paintSkin(skin);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::int32_t y = 0; y < skin.Height(); ++y)
            for (std::int32_t x = 0; x < skin.Width(); ++x) sum += skin.Canvas().Pixel(x, y);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK_CAPTURE(BM_SkinScanBaseline, builtin, BuiltInSkin);
BENCHMARK_CAPTURE(BM_SkinScanBaseline, checkerboard512, Checkerboard512)->Unit(benchmark::kMillisecond);

}  // namespace
