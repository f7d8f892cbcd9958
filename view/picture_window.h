// The picture window's two transfers with image memory, at the current view.
#pragma once

namespace view {

// Copies the visible part of the picture into the window.
void render_window();
// Copies the window into image memory and clears the window dirty flag;
// a pending text line is committed first.
void write_back_window();
// Commits pending text, then writes back only when the window holds changes.
void write_back_if_dirty();

// Ends a text insertion that is still open (its caret must not reach image
// memory); the Text tool above installs it, and without it nothing happens.
void set_commit_text_hook(void (*hook)());
void commit_pending_text();

}  // namespace view
