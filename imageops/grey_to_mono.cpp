#include "imageops/grey_to_mono.h"

#include <array>
#include <bit>
#include <cstring>

#include "imageops/gradient.h"

namespace imageops {
namespace {

constexpr uint32_t kMargin = 2;
constexpr int32_t kWhiteFrom = 128;

// A row of `width` pixels into program bytes, eight pixels a byte: `white(x)`
// is 1 for a white pixel, 0 for black, asked left to right; the bits past
// the width are white.
template <typename White>
void pack_row(uint32_t width, uint8_t* out, White&& white) {
    uint32_t x = 0;
    for (const uint32_t full = width & ~7u; x < full; x += 8) {
        uint32_t byte = 0;
        for (uint32_t k = 0; k < 8; ++k) byte = (byte << 1) | white(x + k);
        out[x / 8] = static_cast<uint8_t>(byte);
    }
    if (const uint32_t rest = width & 7) {
        uint32_t byte = 0;
        for (uint32_t k = 0; k < rest; ++k) byte = (byte << 1) | white(x + k);
        out[x / 8] = static_cast<uint8_t>((byte << (8 - rest)) | (0xFFu >> rest));
    }
}

// Eight bytes as one word, the first in the lowest bits.
uint64_t load_eight(const uint8_t* bytes) {
    uint64_t w;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, bytes, 8);
    } else {
        w = 0;
        for (int k = 7; k >= 0; --k) w = w << 8 | bytes[k];
    }
    return w;
}

// The top bits of eight bytes loaded by load_eight, the first byte's
// leftmost: each top bit moved down to bit 0 of its byte, the
// multiplication gathers byte k's bit at bit 63 - k (no two partial
// products meet there, so nothing carries into the top byte).
uint8_t top_bits(uint64_t w) {
    w = (w >> 7) & 0x0101010101010101u;
    return static_cast<uint8_t>((w * 0x8040201008040201u) >> 56);
}

}  // namespace

GreyToMono::GreyToMono(Dither method, uint32_t width) : method_(method), width_(width) {
    if (method == Dither::Diffusion || method == Dither::Atkinson) {
        cur_.assign(width + 2 * kMargin, 0);
        next_.assign(width + 2 * kMargin, 0);
    }
    if (method == Dither::Atkinson) after_.assign(width + 2 * kMargin, 0);
}

void GreyToMono::convert(std::span<const uint8_t> grey, std::span<uint8_t> out) {
    const uint32_t y = row_++;
    if (grey.size() < width_ || out.size() < (size_t{width_} + 7) / 8) return;
    const uint8_t* g = grey.data();
    switch (method_) {
    case Dither::Diffusion:
        diffuse(grey, out);
        return;
    case Dither::Atkinson:
        atkinson(grey, out);
        return;
    case Dither::Ordered: {
        // White where 128 g >= (2 t + 1) 255, that is from the least grey
        // that passes threshold t of this row's eight: of 64 thresholds t,
        // g / 255 of them. Eight greys at a time: each, in a 16-bit lane,
        // plus 256 less its least grey reaches 256 (bit 8) when it passes,
        // and never 512.
        const auto& t = dither_thresholds();
        std::array<uint8_t, 8> from{};
        uint64_t even = 0, odd = 0;  // 256 - least grey, of bytes 0, 2, 4, 6 and 1, 3, 5, 7
        for (uint32_t k = 0; k < 8; ++k) {
            from[k] = static_cast<uint8_t>(((2 * t[k * 8 + y % 8] + 1) * 255 + 127) / 128);
            (k % 2 ? odd : even) |= uint64_t{256u - from[k]} << (16 * (k / 2));
        }
        constexpr uint64_t kLow = 0x00FF00FF00FF00FFu, kBit8 = 0x0100010001000100u;
        const uint32_t full = width_ & ~7u;
        for (uint32_t x = 0; x < full; x += 8) {
            const uint64_t w = load_eight(g + x);
            // Each pass moved to the top bit of its own byte.
            const uint64_t passed = (((w & kLow) + even) & kBit8) >> 1 | (((w >> 8 & kLow) + odd) & kBit8) << 7;
            out[x / 8] = top_bits(passed);
        }
        pack_row(width_ - full, out.data() + full / 8,
                 [&](uint32_t x) { return uint32_t{g[full + x] >= from[x]}; });
        return;
    }
    case Dither::Threshold: {
        // White from 128 up: the top bit of each grey.
        const uint32_t full = width_ & ~7u;
        for (uint32_t x = 0; x < full; x += 8) out[x / 8] = top_bits(load_eight(g + x));
        pack_row(width_ - full, out.data() + full / 8,
                 [&](uint32_t x) { return uint32_t{g[full + x] >= kWhiteFrom}; });
        return;
    }
    }
}

// Floyd-Steinberg, left to right: 7/16 of a pixel's error to its right,
// 3/16, 5/16 and 1/16 to the three below it. The parts are whole 1/16 steps
// and add up to the error, so no darkness is lost on the way. The row
// below is built in three running sums and each of its cells written once,
// when no pixel of this row adds to it any more; the choice of black or
// white is arithmetic, not a branch (dithered grey is a coin toss).
// Eight pixels make a byte before it is stored.
void GreyToMono::diffuse(std::span<const uint8_t> grey, std::span<uint8_t> out) {
    cur_.swap(next_);  // this row's error is what the row above sent down
    const uint8_t* g = grey.data();
    const int32_t* c = cur_.data() + kMargin;
    int32_t* n = next_.data() + kMargin - 1;  // from the cell below-left
    int32_t carry = 0;           // to the right, 1/16 steps
    int32_t left = 0, here = 0;  // the cells below-left and below, so far
    pack_row(width_, out.data(), [&](size_t x) {
        const int32_t v = g[x] * 16 + c[x] + carry;
        const bool white = v >= kWhiteFrom * 16;
        const int32_t e = v - (white ? 4080 : 0);
        const int32_t right = (e * 7) >> 4, below_left = (e * 3) >> 4, below = (e * 5) >> 4;
        carry = right;
        n[x] = left + below_left;
        left = here + below;
        here = e - right - below_left - below;
        return uint32_t{white};
    });
    n[width_] = left;
    n[width_ + 1] = here;
}

// Atkinson: 1/8 of the error to each of the two pixels right, the three
// below and the one two rows down; the remaining quarter is dropped, which
// keeps highlights and shadows clean. The row two down gets only this
// row's parts, so it is written, not cleared and added to.
void GreyToMono::atkinson(std::span<const uint8_t> grey, std::span<uint8_t> out) {
    cur_.swap(next_);
    next_.swap(after_);
    const uint8_t* g = grey.data();
    int32_t* c = cur_.data() + kMargin;
    int32_t* n = next_.data() + kMargin - 1;  // from the cell below-left
    int32_t* a = after_.data() + kMargin;
    a[-1] = a[width_] = 0;  // the margin cells the row below adds to
    pack_row(width_, out.data(), [&](size_t x) {
        const int32_t v = g[x] * 8 + c[x];
        const bool white = v >= kWhiteFrom * 8;
        const int32_t part = (v - (white ? 255 * 8 : 0)) / 8;
        c[x + 1] += part;
        c[x + 2] += part;
        n[x] += part;
        n[x + 1] += part;
        n[x + 2] += part;
        a[x] = part;
        return uint32_t{white};
    });
}

}  // namespace imageops
