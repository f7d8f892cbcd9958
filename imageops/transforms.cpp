/*
 * Transforms one-bit-per-pixel blocks whose rows are packed eight pixels to a byte, leftmost pixel
 * in the top bit. Flips, the half turn, fatten and trace_edges work on whole bytes, so they must
 * keep the fill bits of a row's last byte apart from its pixels; quarter turns and smudge go pixel
 * by pixel. The horizontal flip and the half turn share mirror_row, trace_edges starts from the
 * result of fatten, and scale reads its source through two index maps from sample_map. Functions
 * that return a block leave their source untouched.
 */
#include "imageops/transforms.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace imageops {
namespace {

uint8_t u8(unsigned v) { return static_cast<uint8_t>(v & 0xFF); }
size_t uz(int v) { return static_cast<size_t>(v); }

// Built at compile time: bit b moves to bit 7 - b, so 0xD0 (11010000) becomes 0x0B (00001011).
constexpr std::array<uint8_t, 256> make_reversed() {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned r = 0;
        for (int b = 0; b < 8; ++b) r |= ((v >> b) & 1u) << (7 - b);
        t[v] = static_cast<uint8_t>(r);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kReversed = make_reversed();

// The bits of a row's last byte that are pixels.
uint8_t last_byte_pixels(int width) { return u8(0xFFu << ((8 - width % 8) % 8)); }

// dst = src mirrored over `width` pixels, a byte at a time: the bytes are
// reversed and bit-reversed, which puts the fill bits first, then the row is
// shifted left over them. The fill bits of dst come out clear.
void mirror_row(std::span<const uint8_t> src, std::span<uint8_t> dst, int width) {
    const size_t n = src.size();
    // A dst shorter than src is left unwritten.
    if (n == 0 || dst.size() < n) return;
    std::vector<uint8_t> t(n);
    for (size_t j = 0; j < n; ++j) {
        uint8_t b = src[n - 1 - j];
        if (j == 0) b = u8(b & last_byte_pixels(width));
        t[j] = kReversed[b];
    }
    // For width 13, s is 3: dst[0] takes the low five bits of t[0] and the top three of t[1], and
    // dst[1] ends in three zero bits.
    const unsigned s = static_cast<unsigned>((8 - width % 8) % 8);
    for (size_t j = 0; j < n; ++j) {
        const unsigned next = j + 1 < n ? t[j + 1] : 0u;
        dst[j] = s == 0 ? t[j] : u8((unsigned{t[j]} << s) | (next >> (8 - s)));
    }
}

}  // namespace

// Rows are rounded up to whole bytes: 13 x 5 takes 2 * 5 bytes plus the header.
size_t block_bytes(int width, int height) {
    return uz((width + 7) / 8) * uz(height) + canvas::kBlockHeaderBytes;
}

// --- Block operations -----------------------------------------------------------------------

void invert(canvas::ImageBlock& b) { canvas::invert_block(b); }

void flip_vertical(canvas::ImageBlock& b) {
    const int h = b.height();
    // Stops at the middle, since going on to h would swap each pair back.
    for (int i = 0; i < h / 2; ++i) {
        auto top = b.row(i), bottom = b.row(h - 1 - i);
        std::swap_ranges(top.begin(), top.end(), bottom.begin());
    }
}

void flip_horizontal(canvas::ImageBlock& b) {
    const int w = b.width();
    std::vector<uint8_t> t(uz(b.stride()));
    for (int y = 0; y < b.height(); ++y) {
        auto r = b.row(y);
        mirror_row(r, t, w);
        std::copy(t.begin(), t.end(), r.begin());
    }
}

// Only 180 keeps the sides as they are. Any other value is sized as a quarter turn, without the
// angle check that rotate makes.
size_t rotated_size(const canvas::ImageBlock& b, int degrees) {
    return degrees == 180 ? block_bytes(b.width(), b.height()) : block_bytes(b.height(), b.width());
}

std::optional<canvas::ImageBlock> rotate(const canvas::ImageBlock& b, int degrees) {
    const int w = b.width(), h = b.height();
    if (w < 1 || h < 1) return std::nullopt;
    if (degrees == 180) {
        auto out = canvas::ImageBlock::create(w, h, 0x00);
        if (!out) return std::nullopt;
        // Mirroring a row and placing it as far from the bottom as it was from the top makes the
        // half turn.
        for (int r = 0; r < h; ++r) mirror_row(b.row(r), out->row(h - 1 - r), w);
        return out;
    }
    if (degrees != 90 && degrees != 270) return std::nullopt;
    auto out = canvas::ImageBlock::create(h, w, 0x00);
    if (!out) return std::nullopt;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!b.pixel(x, y)) continue;
            // In a block 3 wide and 2 high, (2, 0) goes to (0, 0) at 90 degrees, and (0, 0) goes
            // to (1, 0) at 270. The result starts all black, so only white pixels are written.
            if (degrees == 90)
                out->set_pixel(y, w - 1 - x, true);  // the top row becomes the left column, bottom up
            else
                out->set_pixel(h - 1 - y, x, true);  // the top row becomes the right column, top down
        }
    return out;
}

int scaled_length(int n, double factor) {
    const double p = n * factor;
    // The product's rounding error, exactly: an integral p reached from
    // below is one less once truncated.
    const double error = std::fma(static_cast<double>(n), factor, -p);
    double t = std::trunc(p);
    // For 10 x 0.3, p rounds to 3.0 but the error is negative, so 3 becomes 2.
    if (t == p && error < 0) t -= 1;
    if (t == p && error > 0 && p < 0) t += 1;
    return static_cast<int>(t);
}

std::vector<uint16_t> sample_map(int count, double step, int source_length) {
    std::vector<uint16_t> map(uz(std::max(count, 0)));
    const auto last = static_cast<double>(std::max(source_length - 1, 0));
    double a = 0.0;
    for (uint16_t& m : map) {
        // Held in double, before the narrowing cast, so an accumulator past the end gives the last
        // index.
        m = static_cast<uint16_t>(std::min(std::trunc(a), last));
        // Summing decides where the rounding falls: with a step of 1/3 entry 6 is still 1, though
        // 6 * step would round to 2.
        a += step;
    }
    return map;
}

std::optional<canvas::ImageBlock> scale(const canvas::ImageBlock& b, int new_width, int new_height, double sx,
                                        double sy) {
    if (new_width < 1 || new_height < 1 || b.width() < 1 || b.height() < 1) return std::nullopt;
    auto out = canvas::ImageBlock::create(new_width, new_height, 0x00);
    if (!out) return std::nullopt;
    // The step comes from the factor, not from the ratio of the widths: 10 columns at 0.3 give 2
    // columns, read from 0 and 3.
    const std::vector<uint16_t> columns = sample_map(new_width, 1.0 / sx, b.width());
    const std::vector<uint16_t> rows = sample_map(new_height, 1.0 / sy, b.height());
    for (int r = 0; r < new_height; ++r) {
        const auto src = b.row(rows[uz(r)]);
        auto dst = out->row(r);
        for (size_t i = 0; i < columns.size(); ++i) {
            const unsigned c = columns[i];
            // Column 10 is byte 1, mask 0x20. Bits are only ever set, so the fill bits stay clear
            // as created.
            if (src[c >> 3] & (0x80u >> (c & 7))) dst[i >> 3] = u8(dst[i >> 3] | (0x80u >> (i & 7)));
        }
    }
    return out;
}

canvas::ImageBlock fatten(const canvas::ImageBlock& b) {
    canvas::ImageBlock out{b.bytes};
    const int w = b.width(), h = b.height();
    const size_t n = uz(b.stride());
    // Without this return, n - 1 below would wrap around.
    if (n == 0) return out;
    const auto fill = u8(~unsigned{last_byte_pixels(w)});
    std::vector<uint8_t> v(n);
    for (int y = 0; y < h; ++y) {
        // White stays only where the three rows (those inside) are all white...
        std::fill(v.begin(), v.end(), uint8_t{0xFF});
        for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, h - 1); ++yy) {
            const auto r = b.row(yy);
            for (size_t j = 0; j < n; ++j) v[j] &= r[j];
        }
        v[n - 1] |= fill;  // fill bits are no pixels: white
        // ...and the pixels left and right of it too (white beyond the sides).
        auto dst = out.row(y);
        for (size_t j = 0; j < n; ++j) {
            const unsigned left = j > 0 ? v[j - 1] : 0xFFu, right = j + 1 < n ? v[j + 1] : 0xFFu;
            const unsigned c = v[j];
            // A lone black pixel, c = 0xF7 between white bytes, gives 0xF7 & 0xEF & 0xFB = 0xE3:
            // three black pixels. The neighbouring bytes carry black across byte borders.
            dst[j] = u8(c & ((c << 1) | (right >> 7)) & ((c >> 1) | (left << 7)));
        }
        // Set again, because a black last pixel has just spread into the first fill bit.
        dst[n - 1] |= fill;
    }
    return out;
}

canvas::ImageBlock trace_edges(const canvas::ImageBlock& b) {
    canvas::ImageBlock out = fatten(b);
    for (int y = 0; y < b.height(); ++y) {
        const auto src = b.row(y);
        auto dst = out.row(y);
        // Pixels black in the source turn white, leaving the ring: fattened 0xE3 with source 0xF7
        // gives 0xEB.
        for (size_t j = 0; j < dst.size(); ++j) dst[j] = u8(dst[j] | ~unsigned{src[j]});
    }
    return out;
}

canvas::ImageBlock smudge(const canvas::ImageBlock& b, int (*next_random)()) {
    canvas::ImageBlock out{b.bytes};
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            // Draws must not be negative, as % keeps the sign. Both are taken even when the target
            // falls outside, so the number of draws depends on the block's size alone.
            const int dx = next_random() % 2 - 1;
            const int dy = next_random() % 2 - 1;
            const int tx = x + dx, ty = y + dy;
            // Offsets are never positive, so only the low sides need a check. Later pixels
            // overwrite earlier ones, and a place nothing lands on keeps its own pixel.
            if (tx >= 0 && ty >= 0) out.set_pixel(tx, ty, b.pixel(x, y));
        }
    return out;
}

}  // namespace imageops
