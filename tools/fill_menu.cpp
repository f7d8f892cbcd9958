#include "tools/fill_menu.h"

#include <array>
#include <optional>

#include "platform/heap.h"
#include "state/state.h"
#include "state/tables.h"
#include "ui/messages.h"

namespace tools {
namespace {

constexpr int kSwatchSide = 32;
constexpr uint16_t kFillMenuTitle = 79;  // " Fill"
constexpr uint8_t kMarked = 255;

struct FillMenu {
    ui::Menu menu;
    std::array<ui::MenuCell, app::kPatternCount> cells{};
    std::array<std::optional<canvas::ImageBlock>, app::kPatternCount> swatches;
    std::optional<platform::HeapBlock> charge;  // the swatches' bytes on the heap
};
FillMenu g_fill;

// Pattern k tiled 4 x 4 times inside a one-pixel border; set bits are the
// pattern's black and the border, which the menu's not operation shows black.
void draw_swatch(canvas::ImageBlock& swatch, int k) {
    const auto& patterns = app::state().patterns;
    for (int j = 0; j < kSwatchSide; ++j) {
        const std::span<uint8_t> row = swatch.row(j);
        if (j == 0 || j == kSwatchSide - 1) {
            for (uint8_t& b : row) b = 0xFF;
            continue;
        }
        for (uint8_t& b : row) b = patterns[static_cast<size_t>(k) * 8 + static_cast<size_t>(j % 8)];
        row.front() = static_cast<uint8_t>(row.front() | 0x80);
        row.back() = static_cast<uint8_t>(row.back() | 0x01);
    }
}

void mark(int k, uint8_t flag) {
    if (k >= 0 && k < app::kPatternCount) g_fill.cells[static_cast<size_t>(k)].selected = flag;
}

}  // namespace

ui::Menu& fill_menu() { return g_fill.menu; }

void build_fill_menu() {
    ui::Menu& m = g_fill.menu;
    m = ui::Menu{};
    m.kind = ui::kPictureGrid;
    m.columns = 4;
    m.rows = 10;
    ui::set_title(m, ui::message(kFillMenuTitle));
    // Without the heap for them the menu shows its cells empty.
    g_fill.charge = platform::HeapBlock::allocate(
        app::kPatternCount * canvas::block_size({0, 0, kSwatchSide - 1, kSwatchSide - 1}));
    for (int k = 0; k < app::kPatternCount; ++k) {
        auto& swatch = g_fill.swatches[static_cast<size_t>(k)];
        swatch.reset();
        if (g_fill.charge) swatch = canvas::ImageBlock::create(kSwatchSide, kSwatchSide);
        auto& cell = g_fill.cells[static_cast<size_t>(k)];
        cell = {0, swatch ? &*swatch : nullptr};
        ui::MenuItem item;
        item.handler = fill_menu_command;
        item.cell = &cell;
        m.items.push_back(item);
    }
    rebuild_swatches();
}

void rebuild_swatches() {
    for (int k = 0; k < app::kPatternCount; ++k)
        if (auto& swatch = g_fill.swatches[static_cast<size_t>(k)]) draw_swatch(*swatch, k);
}

void fill_menu_command(int item) {
    app::AppState& s = app::state();
    if (!s.picture_open || item < 0 || item >= app::kPatternCount) return;
    mark(s.current_pattern, 0);
    s.current_pattern = static_cast<int16_t>(item);
    mark(item, kMarked);
}

void reset_fill_menu() {
    app::AppState& s = app::state();
    s.patterns = app::default_patterns();
    rebuild_swatches();
    // All cells, not only the current pattern's: the flags must not depend
    // on what the previous picture left current.
    clear_fill_marks();
    s.current_pattern = 0;
    mark(0, kMarked);
}

void clear_fill_marks() {
    for (auto& cell : g_fill.cells) cell.selected = 0;
}

const canvas::ImageBlock* swatch(int k) {
    if (k < 0 || k >= app::kPatternCount) return nullptr;
    const auto& b = g_fill.swatches[static_cast<size_t>(k)];
    return b ? &*b : nullptr;
}

}  // namespace tools
