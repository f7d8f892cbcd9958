// The freehand tools: Brush, Airbrush, Eraser and Restore brush. Each paints
// from the press until the button is released, keeps the mouse pointer
// hidden around its screen access, stays inside the picture window and sets
// the window dirty flag when it is done.
//
// Brush, Airbrush and Eraser write the window back first, so image memory
// keeps the picture as it was before the stroke; Restore brush does not, so
// it can paint that picture back under the brush (Undo brings back all of it).
#pragma once

#include <cstdint>
#include <span>

#include "canvas/image_block.h"
#include "platform/machine.h"
#include "state/tables.h"
#include "ui/input.h"

namespace tools {

// Tool 9: stamps the current brush shape along the pointer's path, black for
// the left button and white for the right.
void brush_tool(ui::Point press, uint8_t buttons);
// Tool 8: sprays single dots at random inside the spray radius around the pointer.
void airbrush_tool(ui::Point press, uint8_t buttons);
// Tool 12: wipes white squares, the left or right eraser size.
void eraser_tool(ui::Point press, uint8_t buttons);
// Tool 15: paints back the picture as image memory holds it, under the brush.
void restore_brush_tool(ui::Point press, uint8_t buttons);

// The image block of a brush shape record (36 bytes): the shape's own width
// and height, at most 16 x 16, 1 = part of the brush.
canvas::ImageBlock brush_block(std::span<const uint8_t, app::kBrushRecordBytes> record);
// The mouse pointer showing the brush in white, hot spot at its top-left.
platform::PointerShape brush_pointer(std::span<const uint8_t, app::kBrushRecordBytes> record);

}  // namespace tools
