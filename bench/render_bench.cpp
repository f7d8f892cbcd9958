// Render and write-back of the largest picture windows: 624 x 452 (VGA full
// screen) and 704 x 320 (Hercules full screen), from a 32 752-pixel-wide
// picture, in each kind of image memory.
#include <benchmark/benchmark.h>

#include <vector>

#include "canvas/render.h"
#include "platform/test_machine.h"
#include "resources/image_memory.h"

namespace {

constexpr uint16_t kPictureWidth = 32752;
constexpr uint16_t kRowLength = kPictureWidth / 8;
constexpr uint16_t kRows = 2048;

struct Window {
    platform::DisplayKind display;
    int width, height;
};
// The second benchmark argument is an index into this table, so a window added here is not
// measured until its index also joins both registrations below.
constexpr Window kWindows[] = {{platform::DisplayKind::Vga, 624, 452},
                               {platform::DisplayKind::Hercules, 704, 320}};

void run(benchmark::State& st, bool write_back) {
    const Window win = kWindows[st.range(1)];
    platform::TestMachine tm(win.display);
    res::choose_image_memory(static_cast<uint16_t>(st.range(0)));
    // The size is 4094 x 2048 = 8384512 bytes, far more than 16 bits hold, hence the 32-bit
    // factor. A failed allocation marks the run as an error and returns before the timing loop.
    if (!res::allocate_image_memory(uint32_t{kRowLength} * kRows, kRowLength, kRows, 0)) {
        st.SkipWithError("no image memory");
        return;
    }
    const canvas::PictureWindow w{0, 12, win.width, win.height, 1000, 2000};
    const canvas::RowStore rows{res::fetch_row, res::store_row};
    // Room for two picture rows, 8188 bytes, made ahead of the loop so that its allocation is not
    // timed.
    std::vector<uint8_t> scratch(2 * kRowLength);
    for (auto _ : st) {
        if (write_back)
            canvas::write_back(tm.display(), w, kRowLength, scratch, rows);
        else
            canvas::render(tm.display(), w, kRowLength, rows);
        benchmark::DoNotOptimize(tm.display().mem.data());
    }
    res::release_image_memory();
    st.SetLabel(std::string(res::image_memory_name()) + " " + std::to_string(win.width) + "x" +
                std::to_string(win.height));
}

void BM_Render(benchmark::State& st) { run(st, false); }
void BM_WriteBack(benchmark::State& st) { run(st, true); }

// ArgsProduct crosses the two lists into six runs: the first value goes to choose_image_memory,
// the second picks the window.
BENCHMARK(BM_Render)->ArgsProduct({{1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteBack)->ArgsProduct({{1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
