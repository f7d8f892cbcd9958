// Extra > Set brush: the "Set brush shape" dialog. The user picks the
// current brush among the eight, edits any shape pixel by pixel on a
// magnified 16 x 16 grid, and loads or saves all eight as a brush set file.
// Everything happens on a working copy that only "Ok" makes live.
#pragma once

#include <cstdint>
#include <span>

#include "canvas/image_block.h"
#include "state/tables.h"

namespace editors {

using BrushRecord = std::span<uint8_t, app::kBrushRecordBytes>;
using ConstBrushRecord = std::span<const uint8_t, app::kBrushRecordBytes>;

void set_brush_command(int item);

// Sets (or clears) pixel (x, y), 0-15, of a shape's rows; the header stays.
void set_shape_pixel(BrushRecord record, int x, int y, bool on);
// The header from the rows: width - 1 the highest column holding a pixel in
// any row, height - 1 the last row holding one; both 0 for an empty shape.
void recompute_extent(BrushRecord record);
// The shape's 16 rows as a 16 x 16 image block, 1 = part of the brush.
canvas::ImageBlock shape_image(ConstBrushRecord record);

}  // namespace editors
