// The Fill tool on the hardest case it meets: a perfect maze of 1-pixel
// corridors over the largest windowed VGA picture window (536 x 448), from
// the screen copy to the copy back; and the seed fill alone on the same maze.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "canvas/image_block.h"
#include "platform/test_machine.h"
#include "state/state.h"
#include "tools/fill.h"

namespace {

constexpr int kWidth = 536, kHeight = 448, kLeft = 88, kTop = 16;

// Black, with corridors carved white on even coordinates by a depth-first walk.
canvas::ImageBlock maze() {
    canvas::ImageBlock b = *canvas::ImageBlock::create(kWidth, kHeight, 0x00);
    const int cw = kWidth / 2, ch = kHeight / 2;
    std::vector<uint8_t> seen(static_cast<size_t>(cw * ch));
    uint32_t lcg = 12345;
    std::vector<std::pair<int, int>> path{{0, 0}};
    seen[0] = 1;
    b.set_pixel(0, 0, true);
    constexpr int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!path.empty()) {
        const auto [cx, cy] = path.back();
        int open[4], n = 0;
        for (int d = 0; d < 4; ++d) {
            const int nx = cx + dirs[d][0], ny = cy + dirs[d][1];
            if (nx >= 0 && ny >= 0 && nx < cw && ny < ch && !seen[static_cast<size_t>(ny * cw + nx)]) open[n++] = d;
        }
        if (n == 0) {
            path.pop_back();
            continue;
        }
        lcg = lcg * 1103515245u + 12345u;
        const int d = open[(lcg >> 16) % static_cast<uint32_t>(n)];
        const int nx = cx + dirs[d][0], ny = cy + dirs[d][1];
        b.set_pixel(cx + nx, cy + ny, true);
        b.set_pixel(2 * nx, 2 * ny, true);
        seen[static_cast<size_t>(ny * cw + nx)] = 1;
        path.emplace_back(nx, ny);
    }
    return b;
}

void BM_FillToolMaze(benchmark::State& st) {
    platform::TestMachine tm;
    app::reset_state();
    app::AppState& s = app::state();
    s.window = {kLeft, kTop, kWidth, kHeight, 0, 0};
    s.current_pattern = 19;
    const canvas::ImageBlock m = maze();
    for (auto _ : st) {
        canvas::put(tm.display(), kLeft, kTop, m, canvas::RasterOp::Copy);
        s.window_dirty = false;
        tools::fill_tool({kLeft, kTop}, ui::kLeftButton);
        benchmark::DoNotOptimize(tm.display().mem.data());
    }
}
BENCHMARK(BM_FillToolMaze)->Unit(benchmark::kMillisecond);

void BM_SeedFillMaze(benchmark::State& st) {
    platform::TestMachine tm;
    const canvas::ImageBlock m = maze();
    canvas::ImageBlock region = *canvas::ImageBlock::create(kWidth, kHeight, 0xFF);
    for (auto _ : st) {
        canvas::ImageBlock k = m;
        benchmark::DoNotOptimize(tools::seed_fill(k, 0, 0, true, {region, 0, 0, false}));
        benchmark::DoNotOptimize(k.bytes.data());
    }
}
BENCHMARK(BM_SeedFillMaze)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
