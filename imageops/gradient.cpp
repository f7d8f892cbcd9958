/*
 * Renders a grey ramp as black and white pixels by ordered dithering. make_gradient() first works
 * out one ramp value per column or row, then compares a quarter of it with the matrix entry for
 * each pixel. The angle decides which axis the ramp follows and which colour a passed threshold
 * gives.
 */
#include "imageops/gradient.h"

#include <algorithm>

#include "platform/heap.h"

namespace imageops {
namespace {

// M(2n) = [[4 M(n), 4 M(n) + 2], [4 M(n) + 3, 4 M(n) + 1]] from M(1) = [0].
constexpr std::array<uint8_t, 64> make_bayer() {
    // Rows stay 8 entries apart throughout, so the part in use is the top-left n x n corner. The
    // first pass turns 0 into 0, 2 over 3, 1; the second begins its top row 0, 8, 2, 10.
    std::array<uint8_t, 64> m{};
    for (int n = 1; n < 8; n *= 2) {
        std::array<uint8_t, 64> next{};
        constexpr int kAdd[2][2] = {{0, 2}, {3, 1}};
        for (int r = 0; r < 2 * n; ++r)
            for (int c = 0; c < 2 * n; ++c)
                next[static_cast<size_t>(r * 8 + c)] = static_cast<uint8_t>(
                    4 * m[static_cast<size_t>((r % n) * 8 + c % n)] + kAdd[r / n][c / n]);
        m = next;
    }
    return m;
}
constexpr std::array<uint8_t, 64> kThresholds = make_bayer();

}  // namespace

const std::array<uint8_t, 64>& dither_thresholds() { return kThresholds; }

std::optional<canvas::ImageBlock> make_gradient(canvas::Rect r, const GradientSettings& s) {
    const int w = r.x2 - r.x1, h = r.y2 - r.y1;
    if (w < 1 || h < 1) return std::nullopt;
    const size_t stride = static_cast<size_t>((w + 7) / 8);
    // Image blocks live in host memory; the heap is charged for this one
    // while it is built, so a short heap refuses the gradient.
    const auto charge = platform::HeapBlock::allocate(stride * static_cast<size_t>(h) + canvas::kBlockHeaderBytes);
    if (!charge) return std::nullopt;
    std::optional<canvas::ImageBlock> block = canvas::ImageBlock::create(w, h, 0x00);
    if (!block) return std::nullopt;

    const bool across = s.angle == 0 || s.angle == 180;  // the ramp runs along x
    const int n = across ? w : h;
    auto ramp_block = platform::HeapBlock::allocate(static_cast<size_t>(n));
    if (!ramp_block) return std::nullopt;
    uint8_t* ramp = ramp_block->data();
    double d = static_cast<int16_t>(s.minimum);
    // The difference is signed, so 200 down to 100 over 50 pixels steps by -2. The start values, 0
    // to 256, step by 4 over 64 pixels and end at 252, level 63.
    const double step = static_cast<double>(static_cast<int16_t>(s.maximum - s.minimum)) / n;
    for (int e = 0; e < n; ++e) {
        ramp[e] = static_cast<uint8_t>(static_cast<int32_t>(d) & 0xFF);  // truncated toward zero
        d += step;
    }

    // Where the threshold passes, angles 0 and 270 show white, 90 and 180 black.
    const bool white_on_pass = s.angle == 0 || s.angle == 270;
    uint8_t* data = block->data().data();
    // Here x picks the matrix row. Levels run 0-63: level 0 passes nowhere, level 63 everywhere
    // but at threshold 63.
    const auto plot = [&](int x, int y, int level) {
        const bool pass = kThresholds[static_cast<size_t>((x & 7) * 8 + (y & 7))] < level;
        const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
        uint8_t& b = data[static_cast<size_t>(y) * stride + static_cast<size_t>(x >> 3)];
        // The bit is written either way, so the block's initial fill never shows through.
        b = pass == white_on_pass ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
    };
    if (across) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) plot(x, y, ramp[x] / 4);
    } else {
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) plot(x, y, ramp[y] / 4);
    }
    return block;
}

}  // namespace imageops
