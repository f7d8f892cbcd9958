// The selection tools: Rectangle select and Lasso lift part of the picture
// window into the floating selection, which the mouse then drags and the
// cursor keys nudge until the next press outside it drops it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "canvas/image_block.h"
#include "ui/input.h"

namespace tools {

void rect_select_tool(ui::Point press, uint8_t buttons);  // tool 0
void lasso_tool(ui::Point press, uint8_t buttons);        // tool 1

// A press strictly inside the floating selection: the marquee follows the
// pointer (on the grid when it is on) inside the picture window, and the
// pixels move on release. Ctrl held at the release lays them transparently.
void drag_selection(ui::Point press, uint8_t buttons);

// The cursor keys of a floating selection: when the first waiting key is one
// of them it is taken and the selection moves one pixel (Ctrl+Left, +Right
// and the Ctrl keypad corners move it and lay it transparently). Any other
// key is left waiting. True when a key was taken.
bool nudge_selection();

// How many lasso points the heap can hold for one outline.
size_t lasso_capacity(size_t free_heap_bytes);

// The Lasso mask of a closed outline (the last point equal to the first):
// 1 outside the outline, 0 on and inside it, the size of the outline's
// bounding box. Nothing when the work blocks cannot be had.
std::optional<canvas::ImageBlock> lasso_mask(std::span<const ui::Point> outline);

}  // namespace tools
