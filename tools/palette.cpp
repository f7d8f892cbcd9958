/*
 * Keeps one palette record, shared by the icon buttons beside the picture and the Tools menu, in
 * step with the current tool in the app state. Filling either view reads the loaded icons and the
 * current tool, so the icons must be loaded first. After that a pick moves the mark in both views
 * at once, and a menu choice takes the same path as any other pick.
 */
#include "tools/palette.h"

#include <array>

#include "fonts/fonts.h"
#include "platform/machine.h"
#include "state/state.h"
#include "tools/selection.h"
#include "tools/text.h"
#include "view/picture_window.h"

namespace tools {
namespace {

constexpr int kPaletteLeft = 8, kPaletteTop = 16;

struct Palette {
    std::array<ui::IconButton, kToolCount> buttons{};
    bool shown = false;  // in the main window (windowed mode)
    ui::Menu menu;
    std::array<ui::MenuCell, kToolCount> cells{};
};
Palette g_palette;

void pick_from_menu(int item) { pick_tool(item); }

// Sets button and cell even while the palette is hidden, but draws only a shown button that has an
// image. An index outside 0 to 15 is ignored.
void mark(int tool, bool on) {
    if (tool < 0 || tool >= kToolCount) return;
    g_palette.buttons[static_cast<size_t>(tool)].state = on ? 1 : 0;
    g_palette.cells[static_cast<size_t>(tool)].selected = on ? 1 : 0;
    if (g_palette.shown && g_palette.buttons[static_cast<size_t>(tool)].image)
        ui::draw(g_palette.buttons[static_cast<size_t>(tool)]);
}

}  // namespace

void add_palette(ui::Dialog& main) {
    const app::AppState& s = app::state();
    // Icon 0 sets the spacing for all the buttons, so nothing can be laid out without it.
    if (!s.tool_icons[0]) return;
    const int w = s.tool_icons[0]->width(), h = s.tool_icons[0]->height();
    for (int i = 0; i < kToolCount; ++i) {
        const auto& icon = s.tool_icons[static_cast<size_t>(i)];
        if (!icon) continue;
        // Two columns, filled row by row: tool 5 lands in column 1, row 2, at (8 + w, 16 + 2h).
        ui::create(main, g_palette.buttons[static_cast<size_t>(i)], kPaletteLeft + (i % 2) * w,
                   kPaletteTop + (i / 2) * h, *icon, s.current_tool == i ? 1 : 0, nullptr);
    }
    platform::Graphics& g = platform::machine().gfx;
    const ui::PointerHidden hidden;
    g.setcolor(0);
    g.setlinestyle(platform::SOLID_LINE, 0, platform::NORM_WIDTH);
    g.rectangle(kPaletteLeft - 1, kPaletteTop - 1, kPaletteLeft + 2 * w, kPaletteTop + 8 * w);
    g_palette.shown = true;
}

int palette_tool(const ui::IconButton* button) {
    for (int i = 0; i < kToolCount; ++i)
        if (button == &g_palette.buttons[static_cast<size_t>(i)]) return i;
    return -1;
}

ui::Menu& tools_menu() { return g_palette.menu; }

void build_tools_menu() {
    ui::Menu& m = g_palette.menu;
    // Starting from an empty menu keeps a second build from appending 16 more items.
    m = ui::Menu{};
    m.kind = ui::kPictureGrid;
    m.columns = 2;
    m.rows = 8;
    ui::set_title(m, " Tools");
    const app::AppState& s = app::state();
    for (int i = 0; i < kToolCount; ++i) {
        auto& cell = g_palette.cells[static_cast<size_t>(i)];
        const auto& icon = s.tool_icons[static_cast<size_t>(i)];
        // The cell points at the icon in the app state, so the menu must be built again if the
        // icons are replaced.
        cell = {static_cast<uint8_t>(s.current_tool == i), icon ? &*icon : nullptr};
        ui::MenuItem item;
        item.handler = pick_from_menu;
        item.cell = &cell;
        m.items.push_back(item);
    }
}

void clear_tool_marks() {
    for (auto& b : g_palette.buttons) b.state = 0;
    for (auto& c : g_palette.cells) c.selected = 0;
}

void pick_tool(int n) {
    app::AppState& s = app::state();
    if (!s.picture_open || n < 0 || n >= kToolCount) return;
    drop_selection();
    if (s.current_tool >= 0) {
        mark(s.current_tool, false);
        // Saved before current_tool changes, for Undo to return to: with tool 5 current, Undo
        // stores 5, renders, then picks 5, which leaves previous_tool at 14.
        s.previous_tool = s.current_tool;
    }
    s.current_tool = static_cast<int16_t>(n);
    mark(n, true);
    commit_pending_text();
    if (n == kUndo) {
        view::render_window();
        pick_tool(s.previous_tool);
        return;
    }
    if (n == kText) fonts::load_current_font();
}

void remove_palette() { g_palette.shown = false; }

}  // namespace tools
