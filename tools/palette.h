// The tool palette (windowed mode: 16 icon buttons beside the picture), the
// Tools menu (a picture grid of the same icons) and Pick tool.
#pragma once

#include "ui/dialog.h"
#include "ui/menu_bar.h"

namespace tools {

inline constexpr int kToolCount = 16;
enum Tool : int {
    kRectSelect = 0, kLasso = 1, kText = 2, kLine = 3, kFilledBox = 4, kBox = 5,
    kFilledOval = 6, kOval = 7, kAirbrush = 8, kBrush = 9, kGradientBox = 10,
    kFill = 11, kEraser = 12, kMagnify = 13, kUndo = 14, kRestoreBrush = 15,
};

// Adds the 16 buttons to the main window and draws them with the palette's
// frame (7, 15)-(8 + 2w, 16 + 8w), w the width of icon 0.
void add_palette(ui::Dialog& main);
// The main window was emptied: the buttons went with it.
void remove_palette();
// The tool a palette button stands for, or -1 for any other button.
int palette_tool(const ui::IconButton* button);

// The Tools menu: 2 columns by 8 rows of the tool icons, the current tool's
// cell marked. Built once the icons are loaded.
ui::Menu& tools_menu();
void build_tools_menu();

// No tool marked in the palette or the Tools menu (the picture went).
void clear_tool_marks();

// Makes tool n current (only while a picture is open): drops the floating
// selection, moves the highlight and the check mark, commits pending text.
// Undo is momentary: it renders the window from image memory, then the
// previous tool is picked again. The Text tool loads the current font.
void pick_tool(int n);

}  // namespace tools
