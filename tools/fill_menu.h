// The Fill menu: a picture grid of the 38 patterns (4 columns by 10 rows),
// each shown as a 32 x 32 swatch, the current pattern's cell marked.
#pragma once

#include "canvas/image_block.h"
#include "ui/menu_bar.h"

namespace tools {

ui::Menu& fill_menu();

// Builds the menu and its swatches from the pattern table; once at start-up,
// after the table has its defaults. Registering it with the bar is the
// caller's business.
void build_fill_menu();

// Redraws every swatch from the pattern table (after the table changed).
void rebuild_swatches();

// The menu's command: while a picture is open, pattern `item` becomes the
// current pattern and its cell the marked one.
void fill_menu_command(int item);

// For a new or opened picture: the pattern table back to its defaults, the
// swatches from it, pattern 0 current and the only marked cell.
void reset_fill_menu();

// For Close: no cell marked.
void clear_fill_marks();

// The swatch of pattern k (0-37), or null before the menu is built.
const canvas::ImageBlock* swatch(int k);

}  // namespace tools
