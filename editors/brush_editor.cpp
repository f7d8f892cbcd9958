/*
 * Runs the brush dialog on a copy of the live brush table, which replaces the live one on Ok.
 * set_brush_command builds the dialog around a BrushDialog, and run_editor then hands it each
 * mouse press. A press on the grid goes through track_cells to set_shape_pixel, which changes the
 * rows; image, cell and button are redrawn at once, and recompute_extent brings the header up to
 * date when the drag ends. Load and Save use the copy too, so Cancel has nothing to undo.
 */
#include "editors/brush_editor.h"

#include <algorithm>
#include <array>
#include <optional>

#include "editors/editor_grid.h"
#include "editors/set_files.h"
#include "platform/bytes.h"
#include "platform/heap.h"
#include "state/state.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/messages.h"

namespace editors {
namespace {

constexpr int kSide = 16;
constexpr size_t kPixels = 4;  // the rows' offset in a record
// Sixteen cells of 4 pixels make the 64-pixel grid that set_brush_command lays out; change one and
// the other must follow.
constexpr int kCell = 4;
constexpr int kMsgSetBrushShape = 101, kMsgLoad = 3, kMsgSave = 4;

BrushRecord record_of(std::span<uint8_t> table, int k) {
    return BrushRecord(table.data() + static_cast<size_t>(k) * app::kBrushRecordBytes, app::kBrushRecordBytes);
}

// The dialog's state: the working table, the buttons and their images.
struct BrushDialog {
    explicit BrushDialog(platform::HeapBlock table) : working(std::move(table)) {}
    platform::HeapBlock working;
    int selected = 0;
    ui::Dialog d;
    std::array<ui::IconButton, app::kBrushCount> buttons{};
    std::array<std::optional<canvas::ImageBlock>, app::kBrushCount> images;
    // One heap block per button image. The code only asks whether the allocation succeeded: an
    // empty entry goes with an empty image and a button that was never created.
    std::array<std::optional<platform::HeapBlock>, app::kBrushCount> charges;  // the images' bytes
    ui::Rect grid;

    BrushRecord record(int k) { return record_of(working.span(), k); }

    void draw_cell(int x, int y, bool on) {
        const int gx = grid.left + kCell * x, gy = grid.top + kCell * y;
        fill_cell(gx, gy, gx + kCell - 1, gy + kCell - 1, on);
    }
    void draw_grid() {
        const BrushRecord r = record(selected);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) draw_cell(x, y, (r[kPixels + 2 * y + x / 8] & (0x80 >> (x % 8))) != 0);
    }
    void rebuild_image(int k) {
        const auto i = static_cast<size_t>(k);
        // Assigns into the existing image object, the one the button was created from. Only the
        // rows are read, so the header may be out of date here.
        if (images[i]) *images[i] = shape_image(record(k));
    }
    void redraw_button(int k) {
        if (images[static_cast<size_t>(k)]) ui::draw(buttons[static_cast<size_t>(k)]);
    }
    int button_index(const ui::IconButton* b) const {
        for (int k = 0; k < app::kBrushCount; ++k)
            if (&buttons[static_cast<size_t>(k)] == b) return k;
        // Also the answer for a null pointer, which matches no element.
        return -1;
    }
    void select(int k) {
        // The old button must be redrawn while `selected` still names it, and draw_grid reads
        // `selected`, so it comes last. Selecting the current brush again also ends with state 1.
        buttons[static_cast<size_t>(selected)].state = 0;
        redraw_button(selected);
        selected = k;
        buttons[static_cast<size_t>(k)].state = 1;
        redraw_button(k);
        draw_grid();
    }
    // Paints (left button) or erases every cell the pointer enters while a
    // button stays down, then the shape's header from what it holds.
    void edit(ui::Point press, uint8_t buttons_down) {
        const bool on = (buttons_down & ui::kLeftButton) != 0;
        const BrushRecord r = record(selected);
        track_cells(grid, kCell, kSide, press, [&](int x, int y) {
            set_shape_pixel(r, x, y, on);
            rebuild_image(selected);
            draw_cell(x, y, on);
            redraw_button(selected);
        });
        // Erasing can shrink the shape, so the header is worked out from all the rows once the
        // drag is over, not grown cell by cell.
        recompute_extent(r);
    }
};

}  // namespace

void set_shape_pixel(BrushRecord record, int x, int y, bool on) {
    if (x < 0 || x >= kSide || y < 0 || y >= kSide) return;
    // Two bytes a row, leftmost pixel in the top bit: (10, 5) is byte 4 + 10 + 1 = 15, bit 0x80 >>
    // 2 = 0x20.
    uint8_t& b = record[kPixels + static_cast<size_t>(2 * y + x / 8)];
    const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
    b = static_cast<uint8_t>(on ? b | bit : b & ~bit);
}

void recompute_extent(BrushRecord record) {
    int right = 0, bottom = 0;
    for (int y = 0; y < kSide; ++y) {
        const unsigned row = unsigned{record[kPixels + 2 * static_cast<size_t>(y)]} << 8 |
                             record[kPixels + 2 * static_cast<size_t>(y) + 1];
        if (row == 0) continue;
        bottom = y;
        // Looks only at columns right of the best so far. With pixels (3, 0) and (0, 9), row 0 is
        // 0x1000 and gives 3; row 9 is 0x8000, finds nothing beyond column 3 and just moves
        // `bottom` to 9.
        for (int x = kSide - 1; x > right; --x)
            if (row & (0x8000u >> x)) {
                right = x;
                break;
            }
    }
    le::put16(record, 0, static_cast<uint16_t>(right));
    le::put16(record, 2, static_cast<uint16_t>(bottom));
}

canvas::ImageBlock shape_image(ConstBrushRecord record) {
    auto image = canvas::ImageBlock::create(kSide, kSide);
    std::copy_n(record.begin() + kPixels, 2 * kSide, image->data().begin());
    return std::move(*image);
}

void set_brush_command(int) {
    app::AppState& s = app::state();
    auto working = platform::HeapBlock::allocate(s.brushes.size());
    if (!working) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    BrushDialog bd(std::move(*working));
    std::copy(s.brushes.begin(), s.brushes.end(), bd.working.data());
    // This value indexes the table and the buttons, so a stored brush number out of range is
    // pulled to the nearest valid one.
    bd.selected = std::clamp<int>(s.current_brush, 0, app::kBrushCount - 1);
    ui::Dialog& d = bd.d;
    if (!ui::open_or_beep(d, ui::make_rect(56, 56, 304, 202))) return;
    const ui::Rect r = d.rect;
    ui::StaticText title;
    ui::create(d, title, r.left + 8, r.top + 10, ui::message(kMsgSetBrushShape));
    ui::PushButton ok, cancel, load, save;
    push_button_row(d, r.left + 8, r.bottom - 23,
                    {{&ok, ui::kMsgOk}, {&cancel, ui::kMsgCancel}, {&load, kMsgLoad}, {&save, kMsgSave}});

    for (int k = 0; k < app::kBrushCount; ++k) {
        const auto i = static_cast<size_t>(k);
        bd.charges[i] = platform::HeapBlock::allocate(canvas::block_size({0, 0, kSide - 1, kSide - 1}));
        // Its record stays in the working table and is still loaded, saved and made live with the
        // rest.
        if (!bd.charges[i]) continue;  // this brush has no button while the dialog is open
        bd.images[i] = shape_image(bd.record(k));
        const int x = r.left + 8 + 24 * k, y = r.top + 24;
        ui::create(d, bd.buttons[i], x, y, *bd.images[i], k == bd.selected ? 1 : 0, nullptr);
        const ui::Rect& b = bd.buttons[i].rect;
        frame(b.left - 2, b.top - 2, b.right + 1, b.bottom + 1);
    }
    bd.grid = ui::make_rect(r.left + 8, r.top + 50, r.left + 72, r.top + 114);
    // The cells cover left to right - 1, so these offsets leave a gap of one pixel on both sides.
    frame(bd.grid.left - 2, bd.grid.top - 2, bd.grid.right + 1, bd.grid.bottom + 1);
    bd.draw_grid();

    run_editor(d, [&](uint16_t flags, ui::Point p, uint8_t buttons) {
        if (flags & ui::kHitPushButton) {
            ui::PushButton* b = ui::find_push_button(d, p);
            ui::press_button(b);
            if (b == &ok) {
                std::copy_n(bd.working.data(), s.brushes.size(), s.brushes.begin());
                s.current_brush = static_cast<int16_t>(bd.selected);
                return ui::Step::Close;
            }
            if (b == &cancel) return ui::Step::Close;
            if (b == &save) save_set(kBrushSet, bd.working.span());
            if (b == &load) {
                // A cancelled load meets neither test and redraws nothing. After a good one the
                // selection stays, and the headers are kept as loaded until a shape is edited.
                const LoadResult result = load_set(kBrushSet, bd.working.span());
                if (result == LoadResult::Failed) report_load_failure();
                if (result == LoadResult::Loaded) {
                    for (int k = 0; k < app::kBrushCount; ++k) {
                        bd.rebuild_image(k);
                        bd.redraw_button(k);
                    }
                    bd.draw_grid();
                }
            }
            return ui::Step::Continue;
        }
        if (flags & ui::kHitIconButton) {
            const int k = bd.button_index(ui::find_icon_button(d, p));
            if (k < 0) return ui::Step::Beep;
            bd.select(k);
            return ui::Step::Continue;
        }
        if (ui::point_in(bd.grid, p)) {
            bd.edit(p, buttons);
            return ui::Step::Continue;
        }
        return ui::Step::Beep;
    });
    d.close();
}

}  // namespace editors
