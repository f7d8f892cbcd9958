// The two transfers between the picture window on screen and image memory.
//
// Coordinates: the window's left edge is byte-aligned (screen x = left), its
// top at screen row `top`; the view origin is picture row `top_row` and
// picture byte column `left_byte`. A screen point (x, y) in the window is
// picture pixel (x - left + 8 * left_byte, y - top + top_row). Both
// transfers move whole bytes, so the pixels of the window's last byte beyond
// its width travel with them.
#pragma once

#include <cstdint>
#include <span>

#include "platform/display.h"

namespace canvas {

struct PictureWindow {
    int left = 88, top = 16;   // screen pixels; left is a multiple of 8
    int width = 0, height = 0;  // pixels
    int top_row = 0;            // view origin: picture row
    int left_byte = 0;          // view origin: picture byte column
    int width_bytes() const { return (width + 7) / 8; }
};

// Where the picture's rows live: fetch gives read access to a row until the
// next call (null on a manager error); store copies one row in.
struct RowStore {
    uint8_t* (*fetch)(int row);
    void (*store)(std::span<const uint8_t> row, int row_number);
};

// Copies the visible part of the picture into the window. Rows image memory
// cannot give are left as they are on screen.
void render(platform::Display& display, const PictureWindow& w, int row_length, const RowStore& rows);

// Copies the window back into image memory through `scratch` (at least one
// row length): the picture row is fetched whole, the window's bytes laid
// over it at left_byte, and the row stored.
void write_back(const platform::Display& display, const PictureWindow& w, int row_length,
                std::span<uint8_t> scratch, const RowStore& rows);

}  // namespace canvas
