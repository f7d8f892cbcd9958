// The picture window's two transfers with image memory, at the current view.
#pragma once

namespace view {

// Copies the visible part of the picture into the window.
void render_window();
// Copies the window into image memory and clears the window dirty flag.
void write_back_window();
// Write-back only when the window holds changes.
void write_back_if_dirty();

}  // namespace view
