/*
 * Lets the user edit the fill patterns, 8 bytes each with one byte a row. edit_patterns_command
 * shows all of them as buttons over a working copy and opens edit_fill on a copy of the selected
 * one; the result goes back to the working copy on that dialog's Ok, and the working copy goes
 * live on the outer Ok. Paste takes its image from a hook that other code installs.
 */
#include "editors/pattern_editor.h"

#include <algorithm>
#include <optional>

#include "editors/editor_grid.h"
#include "editors/set_files.h"
#include "platform/heap.h"
#include "state/state.h"
#include "state/tables.h"
#include "tools/fill_menu.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/messages.h"

namespace editors {
namespace {

constexpr int kMsgEdit = 2, kMsgLoad = 3, kMsgSave = 4, kMsgClear = 5, kMsgInvert = 6, kMsgPaste = 7;
constexpr int kMsgEditPatterns = 40, kMsgTooSmall = 42, kMsgClipboardEmpty = 43, kMsgEditFill = 47;
constexpr int kButtonSide = 16, kPerRow = 19;

// Null until set_clipboard_image_hook is called; Paste then behaves as if the clipboard were
// empty.
ClipboardImageHook g_clipboard_image = nullptr;

// Returns a copy, so changing it does not touch the table. `k` must be a valid pattern number.
Pattern pattern_at(std::span<const uint8_t> table, int k) {
    Pattern p{};
    std::copy_n(table.begin() + 8 * k, 8, p.begin());
    return p;
}

// The pattern tiled 2 x 2 over a 16 x 16 button image.
void draw_button_image(canvas::ImageBlock& image, const Pattern& p) {
    // Both bytes of a row get the same pattern byte, and the rows start over after 8: image row 11
    // holds p[3] twice.
    for (int r = 0; r < kButtonSide; ++r) std::fill_n(image.row(r).begin(), 2, p[static_cast<size_t>(r % 8)]);
}

}  // namespace

void set_clipboard_image_hook(ClipboardImageHook hook) { g_clipboard_image = hook; }

PasteResult paste_pattern(const canvas::ImageBlock* image, Pattern& pattern) {
    if (!image) return PasteResult::Empty;
    if (image->width() < 8 || image->height() < 8) return PasteResult::TooSmall;
    // Takes the top left 8 x 8 pixels, which are the first byte of each row, and inverts them:
    // 0x0F becomes 0xF0. The size check above makes sure that these rows and columns exist, and
    // `pattern` is left alone unless it passes.
    for (int r = 0; r < 8; ++r) pattern[static_cast<size_t>(r)] = static_cast<uint8_t>(~image->row(r)[0]);
    return PasteResult::Pasted;
}

// Edits the caller's pattern in place, and Cancel does not restore it. A caller must pass a copy
// and use it only when the answer is true.
bool edit_fill(Pattern& pattern, int x, int y) {
    if (!app::state().picture_open) return false;
    ui::Dialog d;
    if (!ui::open_or_beep(d, ui::make_rect(x, y, x + 356, y + 140))) return false;
    const ui::Rect r = d.rect;
    ui::StaticText title;
    ui::create(d, title, r.left + 8, r.top + 10, ui::message(kMsgEditFill));
    ui::PushButton ok, cancel, clear, invert, paste;
    push_button_row(d, r.left + 8, r.bottom - 23,
                    {{&ok, ui::kMsgOk}, {&cancel, ui::kMsgCancel}, {&clear, kMsgClear}, {&invert, kMsgInvert},
                     {&paste, kMsgPaste}});
    const ui::Rect grid = ui::make_rect(r.left + 10, r.top + 30, r.left + 74, r.top + 94);
    frame(grid.left - 2, grid.top - 2, grid.right + 2, grid.bottom + 2);
    const ui::Rect preview = ui::make_rect(r.left + 100, grid.top - 2, r.left + 200, grid.bottom + 2);
    const auto show = [&] {
        for (int row = 0; row < 8; ++row)
            for (int c = 0; c < 8; ++c) {
                const int gx = grid.left + 8 * c, gy = grid.top + 8 * row;
                // The bar includes its far corner, so each cell overlaps the next by one pixel and
                // the one drawn later wins. Drawing a single cell would cut into its neighbours,
                // which is why a change redraws the whole grid in order.
                fill_cell(gx, gy, gx + 8, gy + 8, (pattern[static_cast<size_t>(row)] & (0x80 >> c)) != 0);
            }
        pattern_box(preview, pattern);
    };
    show();

    bool answer = false;
    run_editor(d, [&](uint16_t flags, ui::Point p, uint8_t buttons) {
        if (flags & ui::kHitPushButton) {
            ui::PushButton* b = ui::find_push_button(d, p);
            ui::press_button(b);
            if (b == &ok || b == &cancel) {
                answer = b == &ok;
                return ui::Step::Close;
            }
            if (b == &clear) pattern.fill(0);
            if (b == &invert)
                for (uint8_t& v : pattern) v = static_cast<uint8_t>(~v);
            if (b == &paste) {
                // The hook is asked at each Paste, so the current clipboard is used.
                const PasteResult result = paste_pattern(g_clipboard_image ? g_clipboard_image() : nullptr, pattern);
                if (result == PasteResult::Empty) ui::alert(ui::message(kMsgClipboardEmpty));
                if (result == PasteResult::TooSmall) ui::alert(ui::message(kMsgTooSmall));
            }
            if (b == &clear || b == &invert || b == &paste) show();
            return ui::Step::Continue;
        }
        if (ui::point_in(grid, p)) {
            // One cell a press: the button decides whether it turns black.
            const int c = (p.x - grid.left) / 8, row = (p.y - grid.top) / 8;
            auto& v = pattern[static_cast<size_t>(row)];
            const auto bit = static_cast<uint8_t>(0x80 >> c);
            v = static_cast<uint8_t>((buttons & ui::kLeftButton) ? v | bit : v & ~bit);
            // Without this wait run_editor would report the same press again for as long as the
            // button is held.
            while (ui::read_buttons() != 0) {
            }
            show();
            return ui::Step::Continue;
        }
        return ui::Step::Beep;
    });
    d.close();
    return answer;
}

void edit_patterns_command(int) {
    app::AppState& s = app::state();
    if (!s.picture_open) return;
    app::PatternTable working = s.patterns;
    constexpr size_t kImageBytes = 4 + 2 * kButtonSide;
    // One block stands for all the button images, 4 + 32 = 36 bytes each. It is never written to;
    // only its failure matters, and it stops the command before anything is drawn.
    auto charge = platform::HeapBlock::allocate(app::kPatternCount * kImageBytes);
    if (!charge) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    std::array<std::optional<canvas::ImageBlock>, app::kPatternCount> images;
    for (int k = 0; k < app::kPatternCount; ++k) {
        auto& image = images[static_cast<size_t>(k)];
        image = canvas::ImageBlock::create(kButtonSide, kButtonSide);
        draw_button_image(*image, pattern_at(working, k));
    }
    // Used as an index from here on, so a stored number out of range is pulled to the nearest
    // pattern.
    int selected = std::clamp<int>(s.current_pattern, 0, app::kPatternCount - 1);

    ui::Dialog d;
    if (!ui::open_or_beep(d, ui::make_rect(64, 64, 455, 226))) return;
    const ui::Rect r = d.rect;
    ui::StaticText title;
    ui::create(d, title, r.left + 8, r.top + 10, ui::message(kMsgEditPatterns));
    ui::PushButton ok, cancel, edit, save, load;
    push_button_row(d, r.left + 8, r.bottom - 23,
                    {{&ok, ui::kMsgOk}, {&cancel, ui::kMsgCancel}, {&edit, kMsgEdit}, {&save, kMsgSave},
                     {&load, kMsgLoad}});
    std::array<ui::IconButton, app::kPatternCount> buttons{};
    for (int k = 0; k < app::kPatternCount; ++k) {
        // Rows of 19, 20 pixels apart: pattern 20 is the second button of the second row, at left
        // + 28 and top + 100.
        const int x = r.left + 8 + 20 * (k % kPerRow), y = r.top + 80 + 20 * (k / kPerRow);
        ui::IconButton& b = buttons[static_cast<size_t>(k)];
        ui::create(d, b, x, y, *images[static_cast<size_t>(k)], 0, nullptr);
        frame(x - 1, y - 1, b.rect.right, b.rect.bottom);
    }
    const ui::Rect preview = ui::make_rect(r.right - 100, r.top + 10, r.right - 8, r.top + 60);
    const auto show_preview = [&] {
        const Pattern p = pattern_at(working, selected);
        pattern_box(preview, p);
    };
    const auto rebuild = [&](int k) {
        // The image has to be brought up to date before its button is drawn.
        draw_button_image(*images[static_cast<size_t>(k)], pattern_at(working, k));
        ui::draw(buttons[static_cast<size_t>(k)]);
    };
    show_preview();

    run_editor(d, [&](uint16_t flags, ui::Point p, uint8_t) {
        if (flags & ui::kHitPushButton) {
            ui::PushButton* b = ui::find_push_button(d, p);
            ui::press_button(b);
            if (b == &ok) {
                // The table goes live before the two calls, so whatever they read from the state
                // is already new. The selected number is handed to the fill menu command, not
                // stored here.
                s.patterns = working;
                tools::fill_menu_command(selected);
                tools::rebuild_swatches();
                return ui::Step::Close;
            }
            if (b == &cancel) return ui::Step::Close;
            if (b == &edit) {
                // A copy, because edit_fill changes its argument even when it is cancelled; the
                // working table is written only after its Ok.
                Pattern copy = pattern_at(working, selected);
                if (edit_fill(copy, r.left + 48, r.top + 48)) {
                    std::copy(copy.begin(), copy.end(), working.begin() + 8 * selected);
                    rebuild(selected);
                    show_preview();
                }
            }
            // Saves the working copy, edits that are not live yet included.
            if (b == &save) save_set(kPatternSet, working);
            if (b == &load) {
                const LoadResult result = load_set(kPatternSet, working);
                // A cancelled load keeps the selection and the screen as they are. Otherwise the
                // buttons are all redrawn from the working table and pattern 0 is selected.
                if (result == LoadResult::Cancelled) return ui::Step::Continue;
                if (result == LoadResult::Failed) report_load_failure();
                for (int k = 0; k < app::kPatternCount; ++k) rebuild(k);
                selected = 0;
                show_preview();
            }
            return ui::Step::Continue;
        }
        if (flags & ui::kHitIconButton) {
            ui::IconButton* b = ui::find_icon_button(d, p);
            if (!b) return ui::Step::Beep;
            ui::press_icon_button(*b);
            // The position in the array is the pattern number, since the buttons were created in
            // table order.
            selected = static_cast<int>(b - buttons.data());
            show_preview();
            return ui::Step::Continue;
        }
        return ui::Step::Beep;
    });
    d.close();
}

}  // namespace editors
