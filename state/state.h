// The application state: the one record every part of the program reads and
// changes. Zero-initialised except where a default is given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas/image_block.h"
#include "canvas/render.h"
#include "platform/heap.h"
#include "resources/container.h"
#include "state/tables.h"
#include "ui/dialog.h"

namespace app {

inline constexpr int kNoTool = -1;

struct AppState {
    bool running = true;
    bool picture_open = false;
    bool modified = false;
    std::string document_name;  // base name of the picture's file; empty: untitled
    // The extension the open picture is saved with when Save as took it from
    // a typed name; empty: the configuration's picture file type.
    std::string document_type;
    int16_t current_tool = kNoTool;
    int16_t previous_tool = 0;
    uint16_t picture_width = 640, picture_height = 480;
    int16_t line_width = 1;  // 0 no line, 1 thin, 3 thick
    bool grid_on = false;
    int16_t grid_width = 8, grid_height = 8;
    int16_t current_pattern = 0;
    int16_t current_brush = 4;
    bool window_dirty = false;
    uint16_t full_screen = 0;
    uint16_t display_kind = 0;     // 1, 2, 3 or 7
    uint16_t processor_class = 0;  // 86, 286, 386 or 486
    std::array<std::optional<canvas::ImageBlock>, 16> tool_icons;
    std::vector<platform::HeapBlock> tool_icon_charges;  // their bytes on the heap
    app::PatternTable patterns{};
    app::BrushTable brushes{};
    std::string picture_directory;  // DOS path ending in "\"
    std::string files_directory;    // DOS path ending in "\"
    std::optional<res::ResourceFile> resource_file;
    std::optional<uint32_t> about_number;  // the UNI_ entry the walk noted

    // The picture window and the area whose presses go to the current tool;
    // none before the first New or Open.
    canvas::PictureWindow window;
    std::optional<canvas::Rect> click_area;
    // The picture's scroll bars; a bar that is not needed is zeroed and not
    // in the main window. Their values are the view origin.
    ui::ScrollBar vertical_bar{}, horizontal_bar{};
    // Twice the picture's row length, from the heap while a picture is set up;
    // write-back and the flips work in it.
    std::optional<platform::HeapBlock> row_buffer;

    uint16_t row_length() const { return static_cast<uint16_t>((picture_width + 7) / 8); }
};

AppState& state();
// A fresh record (tests run the program's parts more than once).
void reset_state();

}  // namespace app
