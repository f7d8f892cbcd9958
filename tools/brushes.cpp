#include "tools/brushes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "canvas/line_steps.h"
#include "imageops/transforms.h"
#include "platform/bytes.h"
#include "platform/heap.h"
#include "resources/image_memory.h"
#include "state/config_block.h"
#include "state/state.h"
#include "tools/pointer.h"
#include "ui/alert.h"
#include "ui/messages.h"
#include "view/picture_window.h"
#include "view/view.h"

namespace tools {
namespace {

constexpr int kMaxBrushSide = 16;
constexpr int kBrushRowBytes = 2;
constexpr size_t kBrushPixelsOffset = 4;
// The Restore brush's work block: room for 17 x 17 pixels, whatever the shape.
constexpr size_t kRestoreWorkBytes = 55;

// Airbrush: the generator's draws become a distance in hundredths of a pixel
// and an angle in thousandths of a radian (0 to 2 pi).
constexpr int kDistanceSteps = 100;
constexpr int kAngleSteps = 6283;
constexpr double kAngleUnit = 1000.0;

constexpr int kThickLine = 3;

ui::Point pt(int x, int y) {
    return {static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

// Before the first New or Open there is no window to paint in.
bool no_window() {
    const canvas::PictureWindow& w = app::state().window;
    return w.width <= 0 || w.height <= 0;
}

canvas::Rect window_rect() {
    const canvas::PictureWindow& w = app::state().window;
    return {w.left, w.top, w.left + w.width - 1, w.top + w.height - 1};
}

// Clips the kernel's drawing to the picture window, coordinates relative to
// it, for the guard's lifetime.
struct WindowViewport {
    WindowViewport() { view::set_window_viewport(); }
    ~WindowViewport() { view::restore_viewport(); }
    WindowViewport(const WindowViewport&) = delete;
    WindowViewport& operator=(const WindowViewport&) = delete;
};

// The pointer position, constrained against the anchor by the shift keys and
// clamped into `area`; false once the stroke's buttons are all up.
bool poll_stroke(ui::Point anchor, uint8_t buttons, const canvas::Rect& area, ui::Point& p) {
    // The shift keys first: they hold for the position read after them.
    const uint8_t shift = ui::shift_state();
    ui::Point raw;
    const bool held = (ui::poll_mouse(raw) & buttons) != 0;
    p = clamp(axis_constraint(anchor, raw, shift), area);
    return held;
}

std::span<const uint8_t, app::kBrushRecordBytes> current_brush_record() {
    const app::AppState& s = app::state();
    const auto index = static_cast<size_t>(std::clamp<int>(s.current_brush, 0, app::kBrushCount - 1));
    return std::span<const uint8_t, app::kBrushRecordBytes>(s.brushes.data() + index * app::kBrushRecordBytes,
                                                       app::kBrushRecordBytes);
}

// The block cut down to fit the picture window, so that a brush larger than
// a small window still has a place inside it. Most brushes fit as they are.
canvas::ImageBlock fit_window(canvas::ImageBlock block) {
    const canvas::PictureWindow& w = app::state().window;
    const int width = std::min(block.width(), w.width), height = std::min(block.height(), w.height);
    if (width == block.width() && height == block.height()) return block;
    auto fitted = canvas::ImageBlock::create(std::max(width, 1), std::max(height, 1));
    for (int r = 0; r < fitted->height(); ++r) {
        const auto from = block.row(r);
        std::copy_n(from.begin(), fitted->stride(), fitted->row(r).begin());
    }
    return *fitted;
}

// A stroke's brush block with the heap's share of it (and of `copies` - 1
// more blocks of its size the stroke works with); nothing when the heap
// cannot give that, which the caller reports.
struct StrokeBrush {
    canvas::ImageBlock block;
    platform::HeapBlock charge;
};
std::optional<StrokeBrush> stroke_brush(std::span<const uint8_t, app::kBrushRecordBytes> record, size_t copies = 1) {
    canvas::ImageBlock block = fit_window(brush_block(record));
    auto charge = platform::HeapBlock::allocate(copies * imageops::block_bytes(block.width(), block.height()));
    if (!charge) return std::nullopt;
    return StrokeBrush{std::move(block), std::move(*charge)};
}

// Where a brush's top-left corner may go so that all of it lies in the window.
canvas::Rect paint_area(const canvas::ImageBlock& brush) {
    canvas::Rect r = window_rect();
    r.x2 -= brush.width() - 1;
    r.y2 -= brush.height() - 1;
    return r;
}

// The picture pixels under a block at screen point a, read from image memory
// with the bit alignment of a capture; rows image memory cannot give are
// marked in `missing`.
void fetch_under(ui::Point a, canvas::ImageBlock& work, std::array<bool, kMaxBrushSide>& missing) {
    const app::AppState& s = app::state();
    const int row_length = s.row_length();
    const int px = a.x - s.window.left + 8 * s.window.left_byte;
    const int py = a.y - s.window.top + s.window.top_row;
    const int first = px / 8, shift = px % 8;
    for (int r = 0; r < work.height(); ++r) {
        const uint8_t* row = res::fetch_row(py + r);
        missing[static_cast<size_t>(r)] = row == nullptr;
        auto out = work.row(r);
        for (size_t j = 0; j < out.size(); ++j) {
            if (!row) {
                out[j] = 0;
                continue;
            }
            const int b = first + static_cast<int>(j);
            const unsigned hi = b < row_length ? row[b] : 0u;
            const unsigned lo = b + 1 < row_length ? row[b + 1] : 0u;
            out[j] = static_cast<uint8_t>(((hi << shift) | (lo >> (8 - shift))) & 0xFF);
        }
    }
}

}  // namespace

canvas::ImageBlock brush_block(std::span<const uint8_t, app::kBrushRecordBytes> record) {
    // A damaged record may claim more than 16 columns or rows.
    const int width = std::min<int>(le::get16(record, 0).value_or(0), kMaxBrushSide - 1) + 1;
    const int height = std::min<int>(le::get16(record, 2).value_or(0), kMaxBrushSide - 1) + 1;
    auto block = canvas::ImageBlock::create(width, height);
    for (int r = 0; r < height; ++r) {
        const auto from =
            record.subspan(kBrushPixelsOffset + static_cast<size_t>(r * kBrushRowBytes));
        std::copy_n(from.begin(), block->stride(), block->row(r).begin());
    }
    return *block;
}

platform::PointerShape brush_pointer(std::span<const uint8_t, app::kBrushRecordBytes> record) {
    platform::PointerShape shape;
    for (size_t i = 0; i < static_cast<size_t>(kMaxBrushSide); ++i) {
        const size_t at = kBrushPixelsOffset + i * kBrushRowBytes;
        const auto word = static_cast<uint16_t>(record[at] << 8 | record[at + 1]);
        shape.screen_mask[i] = static_cast<uint16_t>(~word);
        shape.pointer_mask[i] = word;
    }
    return shape;
}

void brush_tool(ui::Point press, uint8_t buttons) {
    if (no_window()) return;
    view::write_back_if_dirty();
    platform::Display& d = platform::machine().display;
    const bool black = (buttons & ui::kLeftButton) != 0;
    std::optional<StrokeBrush> stroke = stroke_brush(current_brush_record());
    if (!stroke) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    canvas::ImageBlock& brush = stroke->block;
    // Left: brush pixels 0, ANDed in (black); right: brush pixels 1, ORed in (white).
    if (black) canvas::invert_block(brush);
    const canvas::RasterOp op = black ? canvas::RasterOp::And : canvas::RasterOp::Or;
    const canvas::Rect area = paint_area(brush);
    const auto stamp = [&](ui::Point p) { canvas::put(d, p.x, p.y, brush, op); };

    const ui::Point anchor = clamp(press, area);
    {
        const ui::PointerHidden hidden;
        ui::Point a = anchor;
        stamp(a);
        for (;;) {
            ui::Point b;
            const bool held = poll_stroke(anchor, buttons, area, b);
            if (b != a) {
                canvas::line_steps(a.x, a.y, b.x, b.y, [&](int x, int y) { stamp(pt(x, y)); });
                a = b;
            }
            if (!held) break;
        }
    }
    app::state().window_dirty = true;
}

void airbrush_tool(ui::Point /*press*/, uint8_t buttons) {
    if (no_window()) return;
    view::write_back_if_dirty();
    app::AppState& s = app::state();
    platform::Graphics& g = platform::machine().gfx;
    platform::seed_random(platform::clock_ms());
    const bool thick = s.line_width == kThickLine;
    const int radius =
        app::config().word(thick ? app::Word::AirbrushLarge : app::Word::AirbrushSmall);
    const int colour = (buttons & ui::kLeftButton) ? 0 : g.getmaxcolor();
    // Faster processors wait longer per dot, so the spray thickens at about
    // the same rate everywhere.
    uint32_t pause = 0;
    if (s.processor_class == 386) pause = thick ? 1 : 2;
    if (s.processor_class == 486) pause = thick ? 6 : 12;

    const canvas::Rect win = window_rect();
    {
        const ui::PointerHidden hidden;
        const WindowViewport viewport;
        for (;;) {
            ui::Point p;
            if ((ui::poll_mouse(p) & buttons) == 0) break;
            const ui::Point centre = clamp(p, win);
            // Two draws, distance first; a zero radius sprays the centre only.
            const int r1 = platform::random_next(), r2 = platform::random_next();
            const double distance =
                radius > 0 ? (r1 % (radius * kDistanceSteps)) / double{kDistanceSteps} : 0.0;
            const double angle = (r2 % kAngleSteps) / kAngleUnit;
            const int x = centre.x + static_cast<int>(std::cos(angle) * distance);
            const int y = centre.y + static_cast<int>(std::sin(angle) * distance);
            if (x >= win.x1 && x <= win.x2 && y >= win.y1 && y <= win.y2) {
                const ui::Point rel = view::window_relative(pt(x, y));
                g.putpixel(rel.x, rel.y, colour);
            }
            if (pause) platform::delay_ms(pause);
        }
    }
    s.window_dirty = true;
}

void eraser_tool(ui::Point press, uint8_t buttons) {
    if (no_window()) return;
    view::write_back_if_dirty();
    platform::Graphics& g = platform::machine().gfx;
    const bool left = (buttons & ui::kLeftButton) != 0;
    const int side = app::config().word(left ? app::Word::EraserLeft : app::Word::EraserRight);
    const int white = g.getmaxcolor();
    g.setfillstyle(platform::SOLID_FILL, white);
    g.setlinestyle(platform::SOLID_LINE, 0, platform::NORM_WIDTH);
    g.setcolor(white);
    g.setwritemode(platform::XOR_PUT);

    const canvas::Rect win = window_rect();
    const ui::Point anchor = clamp(press, win);
    {
        const ui::PointerHidden hidden;
        const WindowViewport viewport;
        ui::Point a = anchor;
        for (;;) {
            // Both corners are inside the square: side + 1 pixels across.
            const ui::Point tl = view::window_relative(a);
            const ui::Point br = view::window_relative(clamp(pt(a.x + side, a.y + side), win));
            g.bar(tl.x, tl.y, br.x, br.y);
            g.rectangle(tl.x, tl.y, br.x, br.y);  // the black frame that marks the eraser
            ui::Point next;
            bool held;
            do held = poll_stroke(anchor, buttons, win, next);
            while (held && next == a);
            g.rectangle(tl.x, tl.y, br.x, br.y);
            a = next;
            if (!held) break;
        }
    }
    g.setwritemode(platform::COPY_PUT);
    app::state().window_dirty = true;
}

void restore_brush_tool(ui::Point press, uint8_t buttons) {
    if (no_window()) return;
    // No write-back: image memory must keep the picture from before the last action.
    view::commit_pending_text();
    platform::Display& d = platform::machine().display;
    const auto record = current_brush_record();
    // The brush and its mask copy.
    std::optional<StrokeBrush> stroke = stroke_brush(record, 2);
    // The work block's share of the program heap.
    auto reserve = stroke ? platform::HeapBlock::allocate(kRestoreWorkBytes) : std::nullopt;
    auto work = reserve ? canvas::ImageBlock::create(stroke->block.width(), stroke->block.height()) : std::nullopt;
    if (!work) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    canvas::ImageBlock& brush = stroke->block;
    canvas::invert_block(brush);  // brush pixels 0
    auto mask = brush;
    std::array<bool, kMaxBrushSide> missing{};
    const auto restore_at = [&](ui::Point a) {
        fetch_under(a, *work, missing);
        for (int r = 0; r < work->height(); ++r) {
            auto w = work->row(r);
            auto m = mask.row(r);
            const auto b = brush.row(r);
            for (size_t j = 0; j < w.size(); ++j) {
                // A row image memory could not give is left as the screen shows it.
                m[j] = missing[static_cast<size_t>(r)] ? 0xFF : b[j];
                w[j] = static_cast<uint8_t>(w[j] & ~b[j]);
            }
        }
        const ui::PointerHidden hidden;
        canvas::put(d, a.x, a.y, mask, canvas::RasterOp::And);
        canvas::put(d, a.x, a.y, *work, canvas::RasterOp::Or);
    };

    const canvas::Rect area = paint_area(brush);
    const ui::Point anchor = clamp(press, area);
    platform::mouse_set_shape(brush_pointer(record), "brush");
    ui::Point a = anchor;
    for (;;) {
        ui::Point b;
        bool held;
        do held = poll_stroke(anchor, buttons, area, b);
        while (held && b == a);
        restore_at(a);
        a = b;
        if (!held) break;
    }
    ui::arrow_pointer();
    app::state().window_dirty = true;
}

}  // namespace tools
