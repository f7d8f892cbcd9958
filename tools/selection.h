// The floating selection: pixels lifted off the picture window that float
// over it until they are dropped back into it.
#pragma once

#include <optional>

#include "canvas/image_block.h"
#include "platform/heap.h"
#include "ui/input.h"

namespace tools {

struct Selection {
    bool active = false;
    canvas::Rect rect;  // on screen, inclusive, normalised
    ui::Point origin;   // where the background was captured
    std::optional<canvas::ImageBlock> image;       // the selected pixels
    std::optional<canvas::ImageBlock> background;  // what lay under them at the origin
    std::optional<canvas::ImageBlock> mask;        // lasso only: 1 outside the outline
    std::optional<platform::HeapBlock> charge;     // the three blocks' bytes on the heap
};

// The one selection record of the run.
Selection& selection();

// Called when a selection comes or goes, so the Edit menu can enable the
// commands that act on it (the transforms only without a mask).
using EditItemsHook = void (*)(bool active, bool has_mask);
void set_edit_items_hook(EditItemsHook hook);

// Makes `image` (already on screen at r) the floating selection: the
// background under r is captured, the marquee drawn; the blocks are charged
// to the heap. False, and nothing changed but the old blocks freed, when r
// is degenerate or the background or the heap cannot be had; the caller
// still owns the failure (Error allocating memory).
bool create_selection(canvas::ImageBlock image, const canvas::Rect& r,
                      std::optional<canvas::ImageBlock> mask = std::nullopt);

// Lays the selection into the picture window (transparently when Ctrl is
// held) and frees its blocks; sets the window dirty flag. Nothing without one.
void drop_selection();

// Draws (or, a second time, removes) the marquee around r.
void draw_marquee(const canvas::Rect& r);

}  // namespace tools
