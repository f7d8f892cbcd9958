#include "imageops/grey_to_mono.h"

#include <algorithm>

#include "imageops/gradient.h"

namespace imageops {
namespace {

constexpr uint32_t kMargin = 2;
constexpr int kWhiteFrom = 128;

// Collects pixels into program bytes.
struct Packer {
    std::span<uint8_t> out;
    uint32_t x = 0;
    unsigned byte = 0;
    void put(bool white) {
        byte = (byte << 1) | (white ? 1u : 0u);
        if ((++x & 7) == 0) {
            out[x / 8 - 1] = static_cast<uint8_t>(byte);
            byte = 0;
        }
    }
    void finish() {
        if (const uint32_t used = x & 7)
            out[x / 8] = static_cast<uint8_t>((byte << (8 - used)) | (0xFFu >> used));
    }
};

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
    switch (method_) {
    case Dither::Diffusion:
        diffuse(grey, out);
        return;
    case Dither::Atkinson:
        atkinson(grey, out);
        return;
    case Dither::Ordered: {
        // White where 128 g >= (2 t + 1) 255: of 64 thresholds t, g / 255 of them.
        const auto& t = dither_thresholds();
        Packer p{out};
        for (uint32_t x = 0; x < width_; ++x)
            p.put(128 * grey[x] >= (2 * t[(x % 8) * 8 + y % 8] + 1) * 255);
        p.finish();
        return;
    }
    case Dither::Threshold: {
        Packer p{out};
        for (uint32_t x = 0; x < width_; ++x) p.put(grey[x] >= kWhiteFrom);
        p.finish();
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
void GreyToMono::diffuse(std::span<const uint8_t> grey, std::span<uint8_t> out) {
    cur_.swap(next_);  // this row's error is what the row above sent down
    const int32_t* c = cur_.data();
    int32_t* n = next_.data();
    Packer p{out};
    int32_t carry = 0;               // to the right, 1/16 steps
    int32_t left = 0, here = 0;      // the cells below-left and below, so far
    for (uint32_t x = 0; x < width_; ++x) {
        const size_t i = x + kMargin;  // the error arrays' column
        const int32_t v = grey[x] * 16 + c[i] + carry;
        const int32_t white = v >= kWhiteFrom * 16;
        p.put(white != 0);
        const int32_t e = v - (-white & (255 * 16));
        const int32_t right = (e * 7) >> 4, below_left = (e * 3) >> 4, below = (e * 5) >> 4;
        carry = right;
        n[i - 1] = left + below_left;
        left = here + below;
        here = e - right - below_left - below;
    }
    n[width_ + kMargin - 1] = left;
    n[width_ + kMargin] = here;
    p.finish();
}

// Atkinson: 1/8 of the error to each of the two pixels right, the three
// below and the one two rows down; the remaining quarter is dropped, which
// keeps highlights and shadows clean.
void GreyToMono::atkinson(std::span<const uint8_t> grey, std::span<uint8_t> out) {
    cur_.swap(next_);
    next_.swap(after_);
    std::fill(after_.begin(), after_.end(), 0);
    int32_t* c = cur_.data();
    int32_t* n = next_.data();
    int32_t* a = after_.data();
    Packer p{out};
    for (uint32_t x = 0; x < width_; ++x) {
        const size_t i = x + kMargin;
        const int32_t v = grey[x] * 8 + c[i];
        const bool white = v >= kWhiteFrom * 8;
        p.put(white);
        const int32_t part = (v - (white ? 255 * 8 : 0)) / 8;
        c[i + 1] += part;
        c[i + 2] += part;
        n[i - 1] += part;
        n[i] += part;
        n[i + 1] += part;
        a[i] += part;
    }
    p.finish();
}

}  // namespace imageops
