#include "tools/magnify.h"

#include <algorithm>
#include <optional>

#include "canvas/image_block.h"
#include "canvas/line_steps.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "state/state.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/messages.h"

namespace tools {
namespace {

constexpr int kMsgMagnify = 62;
// The dialog and the zoom grid's top-left corner; every other place is
// measured from the grid, whose size follows the area's.
constexpr int kDialogLeft = 32, kDialogTop = 32, kDialogRight = 240, kDialogBottom = 296;
constexpr int kGridLeft = 40, kGridTop = 62;
constexpr int kTitleX = 40, kTitleY = 42;
constexpr int kButtonsX = 40, kButtonsY = 273;

// The whole edit: the window's working copy, the area's block and its
// enlargement, each charged to the heap while it lives.
struct Edit {
    int B = 0, H = 0;                      // the window: bytes per row and rows
    std::optional<platform::HeapBlock> S;  // H rows of B bytes
    MagnifyArea area;
    canvas::ImageBlock M, Z;                    // the area, and 4 x 4 cells of its inverse
    std::optional<platform::HeapBlock> charge;  // M and Z on the heap

    uint8_t* s_row(int r) { return S->data() + static_cast<size_t>(r) * static_cast<size_t>(B); }
    int area_bytes() const { return (area.w + 7) / 8; }

    // M back into S at the area's place.
    void commit() {
        for (int i = 0; i < area.h; ++i)
            std::copy_n(M.row(i).data(), area_bytes(), s_row(area.vv + i) + area.hv);
    }
    // M from S at the area's place, and Z from M.
    void refresh() {
        for (int i = 0; i < area.h; ++i)
            std::copy_n(s_row(area.vv + i) + area.hv, area_bytes(), M.row(i).data());
        for (int i = 0; i < area.h; ++i)
            for (int j = 0; j < area.w; ++j) set_cell(j, i, M.pixel(j, i));
    }
    void set_cell(int j, int i, bool white) {
        for (int k = 0; k < kMagnifyZoom; ++k)
            for (int b = 0; b < kMagnifyZoom; ++b)
                Z.set_pixel(kMagnifyZoom * j + b, kMagnifyZoom * i + k,
                            !white);  // Z is drawn with not
    }
};

std::optional<Edit> begin_edit(const canvas::PictureWindow& win, ui::Point press) {
    Edit e;
    e.B = win.width_bytes();
    e.H = win.height;
    if (e.B <= 0 || e.H <= 0) return std::nullopt;
    e.S = platform::HeapBlock::allocate(static_cast<size_t>(e.B) * static_cast<size_t>(e.H));
    if (!e.S) return std::nullopt;
    {
        const ui::PointerHidden hidden;
        const platform::Display& d = platform::machine().display;
        for (int r = 0; r < e.H; ++r)
            std::copy_n(d.row(win.top + r) + win.left / 8, e.B, e.s_row(r));
    }
    e.area = place_magnify_area(win, press);
    auto m = canvas::ImageBlock::create(e.area.w, e.area.h, 0xFF);
    auto z = canvas::ImageBlock::create(kMagnifyZoom * e.area.w, kMagnifyZoom * e.area.h, 0xFF);
    if (!m || !z) return std::nullopt;
    e.charge = platform::HeapBlock::allocate(m->bytes.size() + z->bytes.size());
    if (!e.charge) return std::nullopt;
    e.M = std::move(*m);
    e.Z = std::move(*z);
    return e;
}

// One cell painted: M, the grid on the screen and the actual-size view.
void paint_cell(Edit& e, int j, int i, bool white, const ui::IconButton& grid,
                const ui::IconButton& actual) {
    e.M.set_pixel(j, i, white);
    e.set_cell(j, i, white);
    const ui::PointerHidden hidden;
    platform::Display& d = platform::machine().display;
    for (int k = 0; k < kMagnifyZoom; ++k)
        for (int b = 0; b < kMagnifyZoom; ++b)
            d.set_pixel(grid.x + kMagnifyZoom * j + b, grid.y + kMagnifyZoom * i + k, white);
    d.set_pixel(actual.x + j, actual.y + i, white);
}

// While the button that went down on the grid is held: each cell the
// pointer enters takes the colour once, also the cells a quick move passes
// over between two polls (on the line between them). A position off the
// grid stands for the nearest cell of the area.
void paint_on_grid(Edit& e, uint8_t buttons, ui::Point p, const ui::IconButton& grid,
                   const ui::IconButton& actual) {
    const bool white = (buttons & ui::kLeftButton) == 0;  // the right button paints white
    const auto cell_of = [&](ui::Point q) {
        return std::pair{std::clamp((q.x - grid.x) / kMagnifyZoom, 0, e.area.w - 1),
                         std::clamp((q.y - grid.y) / kMagnifyZoom, 0, e.area.h - 1)};
    };
    const auto paint = [&](int j, int i) { paint_cell(e, j, i, white, grid, actual); };
    auto last = cell_of(p);
    paint(last.first, last.second);
    while (ui::poll_mouse(p) != 0) {
        const auto now = cell_of(p);
        canvas::line_steps(last.first, last.second, now.first, now.second, paint);
        last = now;
    }
}

}  // namespace

MagnifyArea place_magnify_area(const canvas::PictureWindow& win, ui::Point press) {
    const int left = win.left, top = win.top;
    const int right = left + win.width - 1, bottom = top + win.height - 1;
    int x = std::clamp<int>(press.x, left, right), y = std::clamp<int>(press.y, top, bottom);
    MagnifyArea a{0, 0, kMagnifySide, kMagnifySide};
    if (x + kMagnifySide >= right) {
        if (right - kMagnifySide > left) x = right - kMagnifySide;
        a.w = right - x;
    }
    if (y + kMagnifySide >= bottom) {
        if (bottom - kMagnifySide > top) y = bottom - kMagnifySide;
        a.h = bottom - y;
    }
    a.hv = (x - left + 7) / 8;
    a.vv = y - top;
    // In a narrow window the byte boundary right of the press can leave
    // less than the area's width, or nothing: the area keeps inside.
    a.hv = std::min(a.hv, (win.width - 1) / 8);
    a.w = std::clamp(a.w, 1, win.width - 8 * a.hv);
    a.h = std::clamp(a.h, 1, win.height - a.vv);
    return a;
}

void magnify_tool(ui::Point press, uint8_t) {
    // The press that opened the dialog must not paint in it.
    while (ui::read_buttons() != 0) {
    }
    const canvas::PictureWindow& win = app::state().window;
    std::optional<Edit> edit = begin_edit(win, press);
    if (!edit) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    Edit& e = *edit;
    bool ok = false;
    {
        ui::Dialog d;
        if (!ui::open_or_beep(d,
                              ui::make_rect(kDialogLeft, kDialogTop, kDialogRight, kDialogBottom)))
            return;
        const int g_right = kGridLeft + kMagnifyZoom * e.area.w,
                  g_bottom = kGridTop + kMagnifyZoom * e.area.h;
        ui::StaticText title;
        ui::create(d, title, kTitleX, kTitleY, ui::message(kMsgMagnify));
        ui::PushButton ok_button, cancel;
        ok_button.rect = ui::label_rect(ui::message(ui::kMsgOk), kButtonsX, kButtonsY);
        ui::create(d, ok_button, ui::message(ui::kMsgOk));
        cancel.rect =
            ui::label_rect(ui::message(ui::kMsgCancel), ok_button.rect.right + 8, kButtonsY);
        ui::create(d, cancel, ui::message(ui::kMsgCancel));
        ui::IconButton actual, grid;
        ui::create(d, actual, cancel.rect.right + 8, g_bottom + 26, e.M, 1, nullptr);
        ui::ScrollBar across, down;
        if (e.area.w < win.width)
            ui::create(d, across, false, kGridLeft - 2, g_bottom + 1, g_right - kGridLeft + 3, 0,
                       (win.width - e.area.w + 6) / 8, e.area.hv);
        if (e.area.h < win.height)
            ui::create(d, down, true, g_right + 1, kGridTop - 2, g_bottom - kGridTop + 3, 0,
                       win.height - e.area.h, e.area.vv);
        {
            const ui::PointerHidden hidden;
            const ui::ToolkitPen pen;
            platform::machine().gfx.rectangle(kGridLeft - 2, kGridTop - 2, g_right + 1,
                                              g_bottom + 1);
        }
        ui::create(d, grid, kGridLeft, kGridTop, e.Z, 0, nullptr);
        auto refresh = [&] {
            e.refresh();
            ui::draw(actual);
            ui::draw(grid);
        };
        refresh();
        ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
            if (flags & ui::kHitPushButton) {
                ui::PushButton* b = ui::find_push_button(d, p);
                if (b != &ok_button && b != &cancel) return ui::Step::Beep;
                ui::press_button(b);
                ok = b == &ok_button;
                return ui::Step::Close;
            }
            if (flags & (ui::kHitVerticalBar | ui::kHitHorizontalBar)) {
                ui::ScrollBar* bar = ui::find_scroll_bar(d, p);
                if (!bar) return ui::Step::Beep;
                ui::track_scroll_bar(*bar, flags, p);
                // Edits made at the old place stay in S; the new place is shown.
                e.commit();
                const int max_hv = e.B - e.area_bytes(), max_vv = e.H - e.area.h;
                if (bar == &across) e.area.hv = std::clamp<int>(across.value, 0, max_hv);
                if (bar == &down) e.area.vv = std::clamp<int>(down.value, 0, max_vv);
                refresh();
                return ui::Step::Continue;
            }
            if (ui::point_in(grid.rect, p)) {
                paint_on_grid(e, ui::polled_buttons(), p, grid, actual);
                return ui::Step::Continue;
            }
            return ui::Step::Beep;
        });
    }
    if (!ok) return;
    e.commit();
    app::state().window_dirty = true;
    const ui::PointerHidden hidden;
    platform::Display& d = platform::machine().display;
    for (int r = 0; r < e.H; ++r) std::copy_n(e.s_row(r), e.B, d.row(win.top + r) + win.left / 8);
}

}  // namespace tools
