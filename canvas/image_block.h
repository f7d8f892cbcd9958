// Image blocks and the display-memory routines that move them.
//
// An image block is the program's common in-memory bitmap:
//
//   offset 0  u16 LE  width - 1
//   offset 2  u16 LE  height - 1
//   offset 4  rows, top first, stride = (width + 7) / 8 bytes each;
//             pixel x of a row is bit (0x80 >> (x % 8)) of byte x / 8,
//             1 = white (paper), 0 = black (ink).
//
// `ImageBlock::bytes` is exactly that layout, because resources and the
// clipboard store blocks byte for byte. The header is read and written only
// through the `le::` helpers; every accessor tolerates a short or damaged
// vector (it answers zero sizes and empty rows instead of reading past it).
//
// Offered here:
//   ImageBlock::create / from_bytes, width/height/stride, row, pixel
//   block_size (0xFFFF when too large), area_size
//   capture, put (five raster operations), masked_put (copy / and)
//   invert_bytes, invert_block, whiten_block, or_block, or_inverted
//   save_area, restore_area
//
// Rectangles are screen pixels with both corners inclusive. Capture, put,
// masked put and restore area do no clipping: callers keep blocks on the
// screen. They still never touch memory outside the display: every display
// byte access is checked, reads outside give 0 and writes outside are
// dropped (a row never spills into the next one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/display.h"

namespace canvas {

// The largest heap block the program takes for one image block.
inline constexpr size_t kMaxBlockBytes = 65534;
inline constexpr size_t kBlockHeaderBytes = 4;
// What block_size answers for a block that cannot be had ("Area too large").
inline constexpr uint16_t kAreaTooLarge = 0xFFFF;

// Screen rectangle, both corners inclusive.
struct Rect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The five raster operations of put; the values are the program's numbers.
enum class RasterOp : uint8_t { Copy = 0, Xor = 1, Or = 2, And = 3, Not = 4 };

// How masked put combines where the mask bit is 0.
enum class MaskMode : uint8_t { Copy, And };

struct ImageBlock {
    std::vector<uint8_t> bytes;

    // A block of width x height pixels (1..65536 each), rows filled with
    // `fill`. Refused when it would not fit one block of kMaxBlockBytes.
    static std::optional<ImageBlock> create(int width, int height, uint8_t fill = 0x00);
    // Takes stored bytes as they are. Refused unless the header is present
    // and the data holds height rows of stride bytes; extra bytes are kept.
    static std::optional<ImageBlock> from_bytes(std::span<const uint8_t> raw);

    int width() const;   // header + 1, or 0 without a header
    int height() const;  // header + 1, or 0 without a header
    int stride() const { return (width() + 7) / 8; }
    // Bytes of the rows the header describes: height * stride.
    size_t data_size() const;

    // The rows the header describes, clamped to the bytes present.
    std::span<uint8_t> data();
    std::span<const uint8_t> data() const;
    // Row r (stride bytes), or an empty span when r is not a row of the block.
    std::span<uint8_t> row(int r);
    std::span<const uint8_t> row(int r) const;

    // True for white; outside the block answers false, writes are dropped.
    bool pixel(int x, int y) const;
    void set_pixel(int x, int y, bool white);
};

// Bytes of an image block for the rectangle:
// ((x2 - x1 + 8) / 8) * (y2 - y1 + 1) + 4, or kAreaTooLarge when that
// exceeds kMaxBlockBytes, when the rectangle is empty (x2 < x1 or y2 < y1)
// or when it is wider than a header can say (65536 pixels).
uint16_t block_size(Rect r);

// Fills `dest` (header and rows) from the screen rectangle. False, and
// `dest` unchanged, when block_size refuses the rectangle or `dest` holds
// fewer bytes than it needs. The bits beyond the width in each row's last
// byte are the screen's pixels to the right of the rectangle.
bool capture(const platform::Display& display, Rect r, ImageBlock& dest);
// Allocates a block of block_size bytes and captures into it.
std::optional<ImageBlock> capture(const platform::Display& display, Rect r);

// Combines the block into the screen with its top-left corner at (x, y).
// Only the block's own pixels change; the rest of each touched byte stays.
void put(platform::Display& display, int x, int y, const ImageBlock& block, RasterOp op);

// Where a mask bit is 1 the screen pixel stays; where it is 0, mode Copy
// sets it to the block pixel and mode And to screen AND block. The mask has
// the block's size; it is read with its own stride, and pixels it does not
// cover stay unchanged.
void masked_put(platform::Display& display, int x, int y, const ImageBlock& block,
                MaskMode mode, const ImageBlock& mask);

// Every byte XOR 0xFF.
void invert_bytes(std::span<uint8_t> buffer);
// Every data byte XOR 0xFF; the header stays.
void invert_block(ImageBlock& block);
// Every data byte 0xFF (white); the header stays.
void whiten_block(ImageBlock& block);
// dest row bytes |= source row bytes over dest's size, each block addressed
// with its own stride; bytes the source does not have add nothing.
void or_block(ImageBlock& dest, const ImageBlock& source);
// dest row bytes |= NOT mask row bytes, as or_block.
void or_inverted(ImageBlock& dest, const ImageBlock& mask);

// Byte columns of a saved area: from x1 rounded down to a multiple of 8 to
// x2 rounded up to a multiple of 8.
int area_bytes_per_row(Rect r);
// (y2 - y1 + 1) * area_bytes_per_row + 4: what a caller allocates for
// save_area (one row more than save_area fills). 4 for an empty rectangle.
size_t area_size(Rect r);

// Byte-aligned copy of the screen for a later restore_area: the byte
// columns of area_bytes_per_row, rows y1 to y2 - 1 (the row y2 is not
// kept). The header holds 8 * bytes per row - 1 and the row count - 1.
// False, and `dest` unchanged, when that is no row or no byte, when the
// header cannot hold it, or when `dest` is too small.
bool save_area(const platform::Display& display, Rect r, ImageBlock& dest);
// Allocates area_size bytes (refused above kMaxBlockBytes) and saves into it.
std::optional<ImageBlock> save_area(const platform::Display& display, Rect r);

// Copies the block's rows to display rows y, y + 1, ... from byte x / 8.
void restore_area(platform::Display& display, int x, int y, const ImageBlock& block);

}  // namespace canvas
