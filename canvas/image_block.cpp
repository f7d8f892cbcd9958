/*
 * Moves rectangles of one-bit pixels between the display and packed blocks, and combines blocks
 * with each other. Capture shifts screen bytes left until the rectangle starts at bit 7 of a byte;
 * put and masked put shift block rows right again and merge them through an edge mask, so
 * neighbouring pixels survive. Save and restore skip the shifting and copy whole byte columns. A
 * block's size lives in its own header, and row access is worked out from it, so a routine that
 * fills a block writes the header before it asks for a row.
 */
#include "canvas/image_block.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"

namespace canvas {

namespace {

constexpr int kMaxSide = 65536;  // what a 16-bit "size - 1" field can hold

// The routines below do no clipping (callers keep blocks on the screen), but
// a caller's mistake must never reach memory outside the frame buffer. So all
// display access goes through these: a row outside the display is empty, a
// byte outside its row reads as 0 and takes no write. Rows never spill into
// their neighbours the way a flat video segment would.
// Offset of display row y, or none when y is not a row of the display.
std::optional<size_t> row_offset(const platform::Display& d, int y) {
    if (y < 0 || y >= d.height || d.bytes_per_row <= 0) return std::nullopt;
    const size_t bpr = static_cast<size_t>(d.bytes_per_row);
    const size_t off = static_cast<size_t>(y) * bpr;
    // The callers make a span of a full row from this offset, so the whole row has to lie inside
    // the memory, not just its first byte.
    if (off + bpr > d.mem.size()) return std::nullopt;
    return off;
}

std::span<uint8_t> display_row(platform::Display& d, int y) {
    const auto off = row_offset(d, y);
    if (!off) return {};
    return {d.mem.data() + *off, static_cast<size_t>(d.bytes_per_row)};
}

std::span<const uint8_t> display_row(const platform::Display& d, int y) {
    const auto off = row_offset(d, y);
    if (!off) return {};
    return {d.mem.data() + *off, static_cast<size_t>(d.bytes_per_row)};
}

// Columns are signed because x >> 3 is negative to the left of the screen: x = -5 gives column -1.
// An empty row has size 0 and so has no byte at any column.
bool has_byte(std::span<const uint8_t> row, long col) {
    return col >= 0 && static_cast<size_t>(col) < row.size();
}

uint8_t read_byte(std::span<const uint8_t> row, long col) {
    return has_byte(row, col) ? row[static_cast<size_t>(col)] : uint8_t{0};
}

uint8_t u8(unsigned v) { return static_cast<uint8_t>(v & 0xFFu); }

// Mask over `count` bytes marking bit positions first .. first + width - 1,
// counted from the leftmost bit of byte 0.
std::vector<uint8_t> edge_mask(int first, int width, int count) {
    // Example: first 5, width 13, count 3 marks bits 5 to 17. Byte 0 gets 0x07 (bits 5 to 7), byte
    // 1 gets 0xFF, and byte 2 gets 0xC0 (bits 16 and 17). A byte the range does not reach stays 0,
    // which tells the put loops to skip it.
    std::vector<uint8_t> mask(static_cast<size_t>(count), 0);
    const long last = static_cast<long>(first) + width - 1;
    for (int k = 0; k < count; ++k) {
        const long lo = std::max<long>(first, 8L * k);
        const long hi = std::min<long>(last, 8L * k + 7);
        if (lo > hi) continue;
        const unsigned left = 0xFFu >> (lo - 8L * k);
        const unsigned right = 0xFFu << (7 - (hi - 8L * k));
        mask[static_cast<size_t>(k)] = u8(left & right);
    }
    return mask;
}

// Works on whole bytes, including bits that are not part of the block; the caller has to limit the
// result with its edge mask. A value outside the enumerators leaves the screen byte as it was.
uint8_t combine(RasterOp op, uint8_t screen, uint8_t block) {
    switch (op) {
        case RasterOp::Copy: return block;
        case RasterOp::Xor: return u8(screen ^ block);
        case RasterOp::Or: return u8(screen | block);
        case RasterOp::And: return u8(screen & block);
        case RasterOp::Not: return u8(~block);
    }
    return screen;
}

// Shifts one block row right by `s` bits a byte at a time: byte k of the
// result (0 .. stride) holds the low bits of source byte k - 1 and the high
// bits of source byte k. Bytes the source lacks read as `missing`.
struct RowShifter {
    std::span<const uint8_t> src;
    int stride;
    int s;
    uint8_t missing;
    // Holds the low bits of the previous source byte, so next() must be called for k = 0, 1, 2 and
    // so on without a gap. It starts at 0 whatever `missing` is; the top s bits of byte 0 lie left
    // of the block and the edge mask leaves them out.
    uint8_t carry = 0;

    uint8_t next(int k) {
        // Example with s = 3, source 0xB4 0x2D and missing 0: the results are 0x16, then 0x05 |
        // 0x80 = 0x85, then the carry 0xA0 alone. `stride` is the block's even when src is a mask
        // row, so a wider mask is cut off there and a narrower one is filled up with `missing`.
        const uint8_t cur = (k < stride && static_cast<size_t>(k) < src.size())
                                ? src[static_cast<size_t>(k)]
                                : missing;
        const uint8_t out = u8(static_cast<unsigned>(cur >> s) | carry);
        carry = s ? u8(static_cast<unsigned>(cur) << (8 - s)) : uint8_t{0};
        return out;
    }
};

}  // namespace

// ---- ImageBlock -------------------------------------------------------------

std::optional<ImageBlock> ImageBlock::create(int width, int height, uint8_t fill) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    const size_t size =
        kBlockHeaderBytes + static_cast<size_t>((width + 7) / 8) * static_cast<size_t>(height);
    // Checked on the full size_t value, before anything is allocated. A side of 65536 can still
    // pass: 65536 x 1 needs 8192 + 4 bytes.
    if (size > kMaxBlockBytes) return std::nullopt;
    ImageBlock b;
    b.bytes.assign(size, fill);
    le::put16(b.bytes, 0, static_cast<uint16_t>(width - 1));
    le::put16(b.bytes, 2, static_cast<uint16_t>(height - 1));
    return b;
}

std::optional<ImageBlock> ImageBlock::from_bytes(std::span<const uint8_t> raw) {
    const auto w1 = le::get16(raw, 0);
    const auto h1 = le::get16(raw, 2);
    if (!w1 || !h1) return std::nullopt;
    // The header holds width - 1, so 1 is added before rounding up: a stored 6 means 7 pixels and
    // (6 + 8) / 8 = 1 byte. In size_t a stored 0xFFFF gives 8192 bytes instead of wrapping to a
    // width of 0. There is no check against kMaxBlockBytes here.
    const size_t stride = (static_cast<size_t>(*w1) + 1 + 7) / 8;
    const size_t need = kBlockHeaderBytes + stride * (static_cast<size_t>(*h1) + 1);
    if (raw.size() < need) return std::nullopt;
    ImageBlock b;
    b.bytes.assign(raw.begin(), raw.end());
    return b;
}

int ImageBlock::width() const {
    const auto v = le::get16(bytes, 0);
    return v ? *v + 1 : 0;
}

int ImageBlock::height() const {
    const auto v = le::get16(bytes, 2);
    return v ? *v + 1 : 0;
}

size_t ImageBlock::data_size() const {
    return static_cast<size_t>(stride()) * static_cast<size_t>(height());
}

// How many bytes of the header's rows are present.
static size_t present_data(const std::vector<uint8_t>& bytes, size_t want) {
    // Tested first because the subtraction below is unsigned and would wrap to a huge count for a
    // vector shorter than the header.
    if (bytes.size() < kBlockHeaderBytes) return 0;
    return std::min(want, bytes.size() - kBlockHeaderBytes);
}

std::span<uint8_t> ImageBlock::data() {
    // The clamp is by bytes, so this span may end in the middle of a row, which row() would
    // refuse. Spare bytes after the last described row are left out.
    const size_t n = present_data(bytes, data_size());
    if (n == 0) return {};
    return {bytes.data() + kBlockHeaderBytes, n};
}

std::span<const uint8_t> ImageBlock::data() const {
    const size_t n = present_data(bytes, data_size());
    if (n == 0) return {};
    return {bytes.data() + kBlockHeaderBytes, n};
}

// Offset of row r, or none when the row is not there in full.
static std::optional<size_t> block_row_offset(const ImageBlock& b, int r) {
    if (r < 0 || r >= b.height()) return std::nullopt;
    const size_t st = static_cast<size_t>(b.stride());
    const size_t off = kBlockHeaderBytes + static_cast<size_t>(r) * st;
    // A row counts only when it is complete. With stride 2 and 9 bytes in total, row 1 ends at
    // byte 8 and is given out; row 2 would end at 10 and is not.
    if (off + st > b.bytes.size()) return std::nullopt;
    return off;
}

std::span<uint8_t> ImageBlock::row(int r) {
    const auto off = block_row_offset(*this, r);
    if (!off) return {};
    return {bytes.data() + *off, static_cast<size_t>(stride())};
}

std::span<const uint8_t> ImageBlock::row(int r) const {
    const auto off = block_row_offset(*this, r);
    if (!off) return {};
    return {bytes.data() + *off, static_cast<size_t>(stride())};
}

bool ImageBlock::pixel(int x, int y) const {
    // The bound is the width, not the stride, so the spare bits in a row's last byte cannot be
    // reached. A bad y is caught by row(), which answers an empty span.
    if (x < 0 || x >= width()) return false;
    const auto r = row(y);
    if (r.empty()) return false;
    return (r[static_cast<size_t>(x >> 3)] & (0x80u >> (x & 7))) != 0;
}

void ImageBlock::set_pixel(int x, int y, bool white) {
    if (x < 0 || x >= width()) return;
    auto r = row(y);
    if (r.empty()) return;
    uint8_t& b = r[static_cast<size_t>(x >> 3)];
    const unsigned m = 0x80u >> (x & 7);
    b = white ? u8(b | m) : u8(b & ~m);
}

// ---- Sizes ------------------------------------------------------------------

uint16_t block_size(Rect r) {
    // Computed in long long, so neither the corner difference nor the product can wrap before the
    // comparison with the limits. The cast at the end sees at most 65534, which keeps 0xFFFF free
    // as the refusal value.
    const long long w = static_cast<long long>(r.x2) - r.x1 + 1;
    const long long h = static_cast<long long>(r.y2) - r.y1 + 1;
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return kAreaTooLarge;
    const long long size = ((w + 7) / 8) * h + static_cast<long long>(kBlockHeaderBytes);
    if (size > static_cast<long long>(kMaxBlockBytes)) return kAreaTooLarge;
    return static_cast<uint16_t>(size);
}

int area_bytes_per_row(Rect r) {
    // x1 rounded down to a multiple of 8, x2 rounded up to one, in bytes.
    return ((r.x2 + 7) >> 3) - (r.x1 >> 3);
}

size_t area_size(Rect r) {
    const long long bytes = std::max(0, area_bytes_per_row(r));
    const long long rows = std::max<long long>(0, static_cast<long long>(r.y2) - r.y1 + 1);
    return static_cast<size_t>(rows * bytes) + kBlockHeaderBytes;
}

// ---- Capture and put ----------------------------------------------------------

bool capture(const platform::Display& display, Rect r, ImageBlock& dest) {
    const uint16_t size = block_size(r);
    // Both refusals come before the first write, which is what keeps `dest` unchanged on failure.
    // A larger `dest` is accepted and its tail is left alone.
    if (size == kAreaTooLarge || dest.bytes.size() < size) return false;
    const int w = r.x2 - r.x1 + 1;
    const int h = r.y2 - r.y1 + 1;
    // The header has to be written before the loop, because dest.row() takes its stride and height
    // from it. With an old header the rows could land elsewhere or come back empty.
    le::put16(dest.bytes, 0, static_cast<uint16_t>(w - 1));
    le::put16(dest.bytes, 2, static_cast<uint16_t>(h - 1));
    const int stride = (w + 7) / 8;
    // The split also holds left of the screen: x1 = -5 gives bit 3 of column -1, and -8 + 3 = -5.
    const int s = r.x1 & 7;
    const long bx = r.x1 >> 3;
    for (int row = 0; row < h; ++row) {
        const auto src = display_row(display, r.y1 + row);
        auto out = dest.row(row);
        for (int j = 0; j < stride; ++j) {
            const unsigned a = read_byte(src, bx + j);
            // The byte after the last is read too; beyond the row it is 0.
            const unsigned b = s ? read_byte(src, bx + j + 1) : 0u;
            // Joins the low bits of one screen byte with the high bits of the next. With s = 3,
            // 0xB4 followed by 0x2D gives 0xA0 | 0x01 = 0xA1.
            out[static_cast<size_t>(j)] = u8((a << s) | (s ? b >> (8 - s) : 0u));
        }
    }
    return true;
}

std::optional<ImageBlock> capture(const platform::Display& display, Rect r) {
    const uint16_t size = block_size(r);
    if (size == kAreaTooLarge) return std::nullopt;
    ImageBlock b;
    b.bytes.assign(size, 0);
    if (!capture(display, r, b)) return std::nullopt;
    return b;
}

void put(platform::Display& display, int x, int y, const ImageBlock& block, RasterOp op) {
    const int w = block.width();
    const int h = block.height();
    if (w < 1 || h < 1) return;
    const int stride = block.stride();
    const int s = x & 7;
    const long bx = x >> 3;
    // One mask for every row: the block's pixels within stride + 1 bytes.
    const std::vector<uint8_t> edge = edge_mask(s, w, stride + 1);
    for (int r = 0; r < h; ++r) {
        const auto src = block.row(r);
        auto dst = display_row(display, y + r);
        // Skips this row but goes on with the next: for a block that starts above the screen, the
        // later rows may still be visible.
        if (src.empty() || dst.empty()) continue;
        RowShifter shift{src, stride, s, 0};
        for (int k = 0; k <= stride; ++k) {
            // Fetched before the test that may skip this byte, since the next byte needs the carry
            // even when this one is off the screen.
            const uint8_t b = shift.next(k);
            const uint8_t m = edge[static_cast<size_t>(k)];
            if (m == 0 || !has_byte(dst, bx + k)) continue;
            uint8_t& scr = dst[static_cast<size_t>(bx + k)];
            // Takes the combined value where the edge mask is 1 and the old screen bit elsewhere.
            // Not turns the padding around the block into 1 bits, and this merge keeps them off
            // the screen.
            scr = u8((scr & ~m) | (combine(op, scr, b) & m));
        }
    }
}

void masked_put(platform::Display& display, int x, int y, const ImageBlock& block,
                MaskMode mode, const ImageBlock& mask) {
    const int w = block.width();
    const int h = block.height();
    if (w < 1 || h < 1) return;
    const int stride = block.stride();
    const int s = x & 7;
    const long bx = x >> 3;
    const std::vector<uint8_t> edge = edge_mask(s, w, stride + 1);
    for (int r = 0; r < h; ++r) {
        const auto src = block.row(r);
        auto dst = display_row(display, y + r);
        if (src.empty() || dst.empty()) continue;
        // The mask row goes through the same shift as the block row, so its
        // low bits reach the extra byte too. What the mask lacks reads as 1.
        RowShifter shift{src, stride, s, 0};
        // A mask row that does not exist comes as an empty span and reads as 0xFF throughout, so
        // the screen keeps that row.
        RowShifter mshift{mask.row(r), stride, s, 0xFF};
        for (int k = 0; k <= stride; ++k) {
            const uint8_t b = shift.next(k);
            const uint8_t keep = mshift.next(k);
            // A pixel changes only if it belongs to the block and its mask bit is 0. Edge 0x1F
            // with keep 0x15 leaves 0x0A, two pixels to write.
            const uint8_t m = u8(edge[static_cast<size_t>(k)] & ~keep);
            if (m == 0 || !has_byte(dst, bx + k)) continue;
            uint8_t& scr = dst[static_cast<size_t>(bx + k)];
            const uint8_t v = mode == MaskMode::Copy ? b : u8(scr & b);
            scr = u8((scr & ~m) | (v & m));
        }
    }
}

// ---- Block bit routines -------------------------------------------------------

void invert_bytes(std::span<uint8_t> buffer) {
    for (uint8_t& v : buffer) v = u8(~v);
}

void invert_block(ImageBlock& block) { invert_bytes(block.data()); }

void whiten_block(ImageBlock& block) {
    auto d = block.data();
    std::fill(d.begin(), d.end(), uint8_t{0xFF});
}

void or_block(ImageBlock& dest, const ImageBlock& source) {
    for (int r = 0; r < dest.height(); ++r) {
        auto d = dest.row(r);
        const auto s = source.row(r);
        // The shorter row sets the limit, and a row the source does not have is empty, so nothing
        // is done for it. Whole bytes are combined, including any spare bits past the width.
        const size_t n = std::min(d.size(), s.size());
        for (size_t j = 0; j < n; ++j) d[j] = u8(d[j] | s[j]);
    }
}

void or_inverted(ImageBlock& dest, const ImageBlock& mask) {
    for (int r = 0; r < dest.height(); ++r) {
        auto d = dest.row(r);
        const auto m = mask.row(r);
        const size_t n = std::min(d.size(), m.size());
        for (size_t j = 0; j < n; ++j) d[j] = u8(d[j] | ~m[j]);
    }
}

// ---- Save and restore area -----------------------------------------------------

bool save_area(const platform::Display& display, Rect r, ImageBlock& dest) {
    const int bytes = area_bytes_per_row(r);
    const long long rows = static_cast<long long>(r.y2) - r.y1;  // y1 .. y2 - 1
    // The header stores 8 * bytes - 1 and rows - 1 in 16 bits, so both counts may reach 65536 but
    // not pass it. As in capture, refusals come before any write.
    if (bytes < 1 || rows < 1 || 8LL * bytes > kMaxSide || rows > kMaxSide) return false;
    const size_t need = kBlockHeaderBytes + static_cast<size_t>(bytes) * static_cast<size_t>(rows);
    if (dest.bytes.size() < need) return false;
    le::put16(dest.bytes, 0, static_cast<uint16_t>(8 * bytes - 1));
    le::put16(dest.bytes, 2, static_cast<uint16_t>(rows - 1));
    const long bx = r.x1 >> 3;
    for (int i = 0; i < static_cast<int>(rows); ++i) {
        const auto src = display_row(display, r.y1 + i);
        auto out = dest.row(i);
        for (int j = 0; j < bytes; ++j) out[static_cast<size_t>(j)] = read_byte(src, bx + j);
    }
    return true;
}

std::optional<ImageBlock> save_area(const platform::Display& display, Rect r) {
    // Area size counts the row y2, which the call below does not fill. For (13, 5)-(30, 9) that is
    // 19 bytes allocated and 16 used; the last 3 stay 0, and the extra row also counts toward the
    // limit.
    const size_t size = area_size(r);
    if (size > kMaxBlockBytes) return std::nullopt;
    ImageBlock b;
    b.bytes.assign(size, 0);
    if (!save_area(display, r, b)) return std::nullopt;
    return b;
}

void restore_area(platform::Display& display, int x, int y, const ImageBlock& block) {
    const long bx = x >> 3;
    for (int r = 0; r < block.height(); ++r) {
        const auto src = block.row(r);
        auto dst = display_row(display, y + r);
        if (src.empty() || dst.empty()) continue;
        const long n = static_cast<long>(src.size());
        // A row that lies fully inside the display is copied in one go. One that hangs over an
        // edge goes byte by byte, so that its visible part still arrives.
        if (bx >= 0 && bx + n <= static_cast<long>(dst.size())) {
            std::memcpy(dst.data() + bx, src.data(), src.size());
            continue;
        }
        for (long j = 0; j < n; ++j)
            if (has_byte(dst, bx + j)) dst[static_cast<size_t>(bx + j)] = src[static_cast<size_t>(j)];
    }
}

}  // namespace canvas
