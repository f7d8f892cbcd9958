#include "tools/select.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imageops/transforms.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "state/state.h"
#include "tools/fill.h"
#include "tools/pointer.h"
#include "tools/selection.h"
#include "ui/alert.h"
#include "ui/messages.h"
#include "view/picture_window.h"

namespace tools {
namespace {

// The point list: as many points as the heap allows, but no more than this
// while 8 KB for the mask work and a full image block stay free beside it.
constexpr size_t kMaxLassoPoints = 16128;
constexpr size_t kLassoPointBytes = 4;
constexpr size_t kLassoRoomBytes = 8192 + 64512;

platform::Graphics& gfx() { return platform::machine().gfx; }
platform::Display& display() { return platform::machine().display; }

ui::Point pt(int x, int y) { return {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

bool no_window() {
    const canvas::PictureWindow& w = app::state().window;
    return w.width <= 0 || w.height <= 0;
}

canvas::Rect window_rect() {
    const canvas::PictureWindow& w = app::state().window;
    return {w.left, w.top, w.left + w.width - 1, w.top + w.height - 1};
}

ui::Point snapped(ui::Point p) {
    const app::AppState& s = app::state();
    if (!s.grid_on) return p;
    return grid_snap(p, {s.window.left, s.window.top, s.window.left_byte, s.window.top_row, s.picture_width,
                         s.picture_height, std::max<int>(s.grid_width, 1), std::max<int>(s.grid_height, 1)});
}

// A rubber-band point: on the grid, Alt for 45 degrees from the press,
// inside the picture window.
ui::Point treat(ui::Point anchor, ui::Point p) {
    p = snapped(p);
    if (ui::shift_state() & ui::kAlt) p = alt_constraint(anchor, p);
    return clamp(p, window_rect());
}

// Thin solid white lines in XOR: drawn twice, a figure leaves no trace.
void set_xor_lines() {
    platform::Graphics& g = gfx();
    g.setlinestyle(platform::SOLID_LINE, 0, platform::NORM_WIDTH);
    g.setcolor(g.getmaxcolor());
    g.setwritemode(platform::XOR_PUT);
}

bool held_buttons() {
    ui::Point ignored;
    return ui::poll_mouse(ignored) != 0;
}

void wait_for_release() {
    while (held_buttons()) {
    }
}

// Each tool starts from a window whose changes are in image memory, so that
// Undo brings back the picture as it was before the selection.
ui::Point begin_selection_tool(ui::Point press) {
    view::write_back_if_dirty();
    app::state().window_dirty = false;
    set_xor_lines();
    return clamp(press, window_rect());
}

// --- The Lasso's point list ---

class PointList {
public:
    explicit PointList(platform::HeapBlock block) : block_(std::move(block)) {}
    size_t capacity() const { return block_.size() / kLassoPointBytes; }
    size_t size() const { return count_; }
    void push(ui::Point p) {
        const int16_t xy[2] = {p.x, p.y};
        std::memcpy(block_.data() + count_ * kLassoPointBytes, xy, kLassoPointBytes);
        ++count_;
    }
    ui::Point operator[](size_t i) const {
        int16_t xy[2];
        std::memcpy(xy, block_.data() + i * kLassoPointBytes, kLassoPointBytes);
        return {xy[0], xy[1]};
    }

private:
    platform::HeapBlock block_;
    size_t count_ = 0;
};

void draw_polyline(const PointList& points) {
    const ui::PointerHidden hidden;
    for (size_t i = 1; i < points.size(); ++i) {
        const ui::Point a = points[i - 1], b = points[i];
        gfx().line(a.x, a.y, b.x, b.y);
    }
}

// The outline's segment into the outline bitmap; the start pixel belongs to
// the segment before, so every pixel is set once per segment.
void outline_segment(canvas::ImageBlock& outline, ui::Point a, ui::Point b) {
    const int dx = b.x - a.x, dy = b.y - a.y;
    const bool x_major = std::abs(dx) >= std::abs(dy);
    const int major = x_major ? std::abs(dx) : std::abs(dy);
    const int minor = x_major ? std::abs(dy) : std::abs(dx);
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    int x = a.x, y = a.y, acc = 0;
    for (int i = 0; i < major; ++i) {
        if (x_major)
            x += sx;
        else
            y += sy;
        acc += minor;
        if (acc >= major) {
            acc -= major;
            if (x_major)
                y += sy;
            else
                x += sx;
        }
        outline.set_pixel(x, y, true);
    }
}

canvas::Rect bounding_box(std::span<const ui::Point> points) {
    canvas::Rect r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (ui::Point p : points) {
        r.x1 = std::min<int>(r.x1, p.x);
        r.y1 = std::min<int>(r.y1, p.y);
        r.x2 = std::max<int>(r.x2, p.x);
        r.y2 = std::max<int>(r.y2, p.y);
    }
    return r;
}

// --- Moving the pixels ---

// The selection's pixels from the origin to its rectangle; the marquee is
// off when this starts and on again when it ends. Without memory for the new
// background the selection is laid down where it stands. `transparent`:
// only its black pixels are laid over what lies there.
void move_pixels(bool transparent) {
    Selection& s = selection();
    platform::Display& d = display();
    {
        const ui::PointerHidden hidden;
        if (s.background) canvas::put(d, s.origin.x, s.origin.y, *s.background, canvas::RasterOp::Copy);
        s.background.reset();
        s.background = canvas::capture(d, s.rect);
    }
    if (!s.background) {
        draw_marquee(s.rect);  // drop takes it off again
        drop_selection();
        return;
    }
    s.origin = pt(s.rect.x1, s.rect.y1);
    {
        const ui::PointerHidden hidden;
        if (s.image) {
            if (transparent)
                canvas::put(d, s.rect.x1, s.rect.y1, *s.image, canvas::RasterOp::And);
            else if (s.mask)
                canvas::masked_put(d, s.rect.x1, s.rect.y1, *s.image, canvas::MaskMode::Copy, *s.mask);
            else
                canvas::put(d, s.rect.x1, s.rect.y1, *s.image, canvas::RasterOp::Copy);
        }
    }
    draw_marquee(s.rect);
}

struct NudgeKey {
    uint16_t word;
    int dx, dy;
};

// Keys without a character: the scan code alone, plain and with Ctrl.
constexpr NudgeKey kNudgeKeys[] = {
    {0x4800, 0, -1}, {0x5000, 0, 1},   {0x4B00, -1, 0}, {0x4D00, 1, 0},  {0x4700, -1, -1},
    {0x4900, 1, -1}, {0x4F00, -1, 1},  {0x5100, 1, 1},  {0x7700, -1, -1}, {0x8400, 1, -1},
    {0x7500, -1, 1}, {0x7600, 1, 1},   {0x7300, -1, 0}, {0x7400, 1, 0},
};

}  // namespace

size_t lasso_capacity(size_t free_heap_bytes) {
    return free_heap_bytes > kLassoRoomBytes ? kMaxLassoPoints : free_heap_bytes / kLassoPointBytes;
}

std::optional<canvas::ImageBlock> lasso_mask(std::span<const ui::Point> outline) {
    if (outline.empty()) return std::nullopt;
    const canvas::Rect box = bounding_box(outline);
    const int w = box.x2 - box.x1 + 1, h = box.y2 - box.y1 + 1;
    // The outline bitmap and the mask are the heap's while the mask is made;
    // the selection takes over the mask's share when it is made.
    const auto charge =
        platform::HeapBlock::allocate(imageops::block_bytes(w + 2, h + 2) + imageops::block_bytes(w, h));
    if (!charge) return std::nullopt;
    // A free margin all round, so that the corner lies outside the outline
    // and the fill reaches every outside pixel.
    std::optional<canvas::ImageBlock> bitmap = canvas::ImageBlock::create(w + 2, h + 2, 0x00);
    if (!bitmap) return std::nullopt;
    const auto shifted = [&](ui::Point p) { return pt(p.x - box.x1 + 1, p.y - box.y1 + 1); };
    for (size_t i = 1; i < outline.size(); ++i)
        outline_segment(*bitmap, shifted(outline[i - 1]), shifted(outline[i]));
    std::optional<canvas::ImageBlock> mask = canvas::ImageBlock::create(w, h, 0x00);
    if (!mask) return std::nullopt;
    if (seed_fill(*bitmap, 0, 0, false, FillTarget{*mask, 1, 1, true}) != 0) return std::nullopt;
    return mask;
}

void rect_select_tool(ui::Point press, uint8_t /*buttons*/) {
    if (no_window()) return;
    const ui::Point p = begin_selection_tool(press);

    ui::Point raw;
    bool held = ui::poll_mouse(raw) != 0;
    ui::Point q = treat(p, raw);
    const auto band = [&](ui::Point corner) {
        if (p.x == corner.x || p.y == corner.y) return;
        const ui::PointerHidden hidden;
        gfx().rectangle(p.x, p.y, corner.x, corner.y);
    };
    while (held) {
        band(q);
        ui::Point next = q;
        do {
            held = ui::poll_mouse(raw) != 0;
            if (held) next = treat(p, raw);
        } while (held && next == q);
        band(q);
        q = next;
    }
    q = treat(p, raw);
    gfx().setwritemode(platform::COPY_PUT);

    const canvas::Rect r = normalise({p.x, p.y, q.x, q.y});
    if (!non_degenerate(r)) return;
    if (canvas::block_size(r) == canvas::kAreaTooLarge) {
        ui::report_error(ui::kErrAreaTooLarge);
        return;
    }
    std::optional<canvas::ImageBlock> image;
    {
        const ui::PointerHidden hidden;
        image = canvas::capture(display(), r);
    }
    if (!image) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    if (!create_selection(std::move(*image), r)) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    // Without left Shift the pixels are lifted off white paper; with it a
    // copy stays behind when they move.
    Selection& s = selection();
    if (!(ui::shift_state() & ui::kLeftShift) && s.background) canvas::whiten_block(*s.background);
}

void lasso_tool(ui::Point press, uint8_t /*buttons*/) {
    if (no_window()) return;
    const ui::Point p = begin_selection_tool(press);

    const size_t capacity = lasso_capacity(platform::heap_free());
    // The closed outline needs the press point twice.
    std::optional<platform::HeapBlock> block =
        capacity >= 2 ? platform::HeapBlock::allocate(capacity * kLassoPointBytes) : std::nullopt;
    if (!block) {
        gfx().setwritemode(platform::COPY_PUT);
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    std::optional<PointList> list(std::in_place, std::move(*block));
    PointList& points = *list;
    points.push(p);

    ui::Point raw;
    bool held = ui::poll_mouse(raw) != 0;
    ui::Point q = treat(p, raw);
    while (held && points.size() + 2 < points.capacity()) {
        points.push(q);
        draw_polyline(points);
        ui::Point next = q;
        do {
            held = ui::poll_mouse(raw) != 0;
            if (held) next = treat(p, raw);
        } while (held && next == q);
        draw_polyline(points);
        q = next;
    }
    // A full list ends the outline; the press ends with the button.
    if (held) wait_for_release();
    points.push(p);
    gfx().setwritemode(platform::COPY_PUT);

    std::vector<ui::Point> outline(points.size());
    for (size_t i = 0; i < points.size(); ++i) outline[i] = points[i];
    list.reset();  // its share of the heap goes back before the mask work takes its own
    const canvas::Rect box = bounding_box(outline);
    if (!non_degenerate(box)) return;
    // Refused before the mask work: a box no block can hold needs no outline.
    if (canvas::block_size(box) == canvas::kAreaTooLarge) {
        ui::report_error(ui::kErrAreaTooLarge);
        return;
    }

    ui::busy_pointer();
    std::optional<canvas::ImageBlock> mask = lasso_mask(outline);
    ui::arrow_pointer();
    if (!mask) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    std::optional<canvas::ImageBlock> image;
    {
        const ui::PointerHidden hidden;
        image = canvas::capture(display(), box);
    }
    if (!image) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    // Outside the outline the selection is white paper.
    canvas::or_block(*image, *mask);
    if (!create_selection(std::move(*image), box, std::move(mask))) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    Selection& s = selection();
    if (!(ui::shift_state() & ui::kLeftShift) && s.background && s.mask) canvas::or_inverted(*s.background, *s.mask);
}

void drag_selection(ui::Point press, uint8_t /*buttons*/) {
    Selection& s = selection();
    if (!s.active) return;
    set_xor_lines();
    const canvas::Rect bounds = window_rect();

    // The move counts from the press: the pointer may already have gone on.
    ui::Point raw;
    bool held = true;
    ui::Point ref = snapped(press);
    while (held) {
        ui::Point next = ref;
        do {
            held = ui::poll_mouse(raw) != 0;
            if (held) next = snapped(raw);
        } while (held && next == ref);
        if (!held) break;
        draw_marquee(s.rect);
        s.rect = keep_inside(offset(s.rect, next.x - ref.x, next.y - ref.y), bounds);
        draw_marquee(s.rect);
        ui::move_pointer(next);
        ref = next;
    }
    draw_marquee(s.rect);
    move_pixels((ui::shift_state() & ui::kCtrl) != 0);
}

bool nudge_selection() {
    Selection& s = selection();
    if (!s.active) return false;
    const std::optional<uint16_t> waiting = ui::peek_key();
    if (!waiting) return false;
    const NudgeKey* key = std::find_if(std::begin(kNudgeKeys), std::end(kNudgeKeys),
                                       [&](const NudgeKey& k) { return k.word == *waiting; });
    if (key == std::end(kNudgeKeys)) return false;
    // The Ctrl that came with the key, as it was when the key was struck.
    const bool ctrl = (ui::shift_state() & ui::kCtrl) != 0;
    ui::read_key();
    draw_marquee(s.rect);
    s.rect = keep_inside(offset(s.rect, key->dx, key->dy), window_rect());
    move_pixels(ctrl);
    return true;
}

}  // namespace tools
