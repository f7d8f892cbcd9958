// The Fill tool and the scan-line seed fill it shares with the Lasso mask.
#pragma once

#include <cstdint>

#include "canvas/image_block.h"
#include "ui/input.h"

namespace tools {

// Where a seed fill writes, besides the source: pixel (x, y) of the source's
// region sets pixel (x - offset_x, y - offset_y) of `dest` to `value`
// (1 = white) when that lies inside `dest`.
struct FillTarget {
    canvas::ImageBlock& dest;
    int offset_x = 0, offset_y = 0;
    bool value = false;
};

// Scan-line seed fill, 4-connected: every pixel of `source` that is joined
// to the seed by edge-sharing pixels of the seed's value becomes NOT
// `seed_value`, and its counterpart in the target is set. Nothing happens
// when the seed pixel already equals NOT `seed_value` or lies outside
// `source`. The span stack grows on the program heap as the region needs;
// answers 0, or ui::kErrAllocatingMemory when the heap cannot give it (the
// blocks are then partly filled and the caller throws them away).
uint16_t seed_fill(canvas::ImageBlock& source, int seed_x, int seed_y, bool seed_value,
                   const FillTarget& target);

// Tool 11: fills the area under the press, as far as the picture window
// shows it, with the current pattern tiled from the window's top-left
// corner. Either button fills with the pattern. A press outside the window
// beeps; no memory for the work reports "Error allocating memory" and
// leaves the window as it was.
void fill_tool(ui::Point press, uint8_t buttons);

}  // namespace tools
