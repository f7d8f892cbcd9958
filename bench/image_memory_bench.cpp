// Fetch and store of every row of a picture in each kind of image memory:
// what a render, a write-back, a load or a save pays for moving rows.
//   image_memory_bench [--benchmark_filter=Fetch]
// Arguments: kind (1 DOS, 2 XMS, 3 EMS), width, height in pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/test_machine.h"
#include "resources/image_memory.h"

namespace {

struct Picture {
    uint16_t row_length;
    uint16_t row_count;
};

Picture open_picture(benchmark::State& state) {
    auto kind = static_cast<uint16_t>(state.range(0));
    Picture p{static_cast<uint16_t>((state.range(1) + 7) / 8),
              static_cast<uint16_t>(state.range(2))};
    res::choose_image_memory(kind);
    uint32_t size = uint32_t{p.row_length} * p.row_count;
    if (!res::allocate_image_memory(size, p.row_length, p.row_count, 0))
        state.SkipWithError("image memory not available");
    state.SetLabel(std::string(res::image_memory_name()));
    return p;
}

void finish(benchmark::State& state, const Picture& p) {
    res::release_image_memory();
    int64_t rows = int64_t{p.row_count} * static_cast<int64_t>(state.iterations());
    state.SetItemsProcessed(rows);
    state.SetBytesProcessed(rows * p.row_length);
}

void StoreAllRows(benchmark::State& state) {
    platform::TestMachine tm;
    Picture p = open_picture(state);
    std::vector<uint8_t> row(p.row_length, 0x55);
    for (auto _ : state) {
        for (int r = 0; r < p.row_count; ++r) {
            row[0] = static_cast<uint8_t>(r);
            res::store_row(row, r);
        }
        benchmark::ClobberMemory();
    }
    finish(state, p);
}

void FetchAllRows(benchmark::State& state) {
    platform::TestMachine tm;
    Picture p = open_picture(state);
    std::vector<uint8_t> row(p.row_length, 0xAA);
    for (int r = 0; r < p.row_count; ++r) res::store_row(row, r);
    for (auto _ : state) {
        // Callers copy a fetched row at once (XMS and EMS reuse the address).
        for (int r = 0; r < p.row_count; ++r) {
            const uint8_t* bytes = res::fetch_row(r);
            if (bytes) std::memcpy(row.data(), bytes, p.row_length);
        }
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
    finish(state, p);
}

void Pictures(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "width", "height"});
    for (int64_t kind : {1, 2, 3}) {
        b->Args({kind, 640, 480});
        b->Args({kind, 4096, 4096});
    }
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(StoreAllRows)->Apply(Pictures);
BENCHMARK(FetchAllRows)->Apply(Pictures);

}  // namespace

BENCHMARK_MAIN();
