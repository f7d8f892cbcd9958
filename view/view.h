// The screen layout around the picture: windowed (with the tool palette) or
// full screen, the picture window and its click area, the scroll bars that
// hold the view origin, and the viewport the shape tools clip to.
//
// Coordinates: screen pixels. The window's top-left is (88, 16) windowed
// and (0, 12) full screen; the view origin is picture row T (the vertical
// bar's value) and picture byte column L (the horizontal bar's value).
#pragma once

#include <cstdint>

#include "ui/dialog.h"
#include "ui/input.h"

namespace view {

// What the layout needs from the layers above it: the tool palette that
// windowed mode shows beside the picture, and the floating selection that
// must be dropped before the mode changes. The program installs them at
// start-up; a hook left empty does nothing.
struct LayoutHooks {
    void (*add_palette)(ui::Dialog& main) = nullptr;  // windowed mode: the palette joins the main window
    void (*remove_palette)() = nullptr;               // the main window was emptied, the palette with it
    void (*drop_selection)() = nullptr;
};
void set_layout_hooks(const LayoutHooks& hooks);

// Rebuilds everything below the menu bar for windowed (mode 0) or full-screen
// mode and renders the picture at its top-left corner.
void layout(uint16_t mode);

// Extra > Full scn: drops the selection, writes back, flips the mode.
void full_screen_command(int item);

// For a press on one of the picture's scroll bars (after the caller has
// dropped the selection and written back): tracks it and renders the new view.
void scroll_picture(ui::ScrollBar& bar, uint16_t flags, ui::Point press);
bool is_picture_bar(const ui::ScrollBar* bar);

// Clips the kernel's drawing to the picture window, coordinates relative to
// it; restore_viewport puts the previous viewport back.
void set_window_viewport();
void restore_viewport();
ui::Point window_relative(ui::Point p);

}  // namespace view
