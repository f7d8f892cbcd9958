/*
 * Keeps the one floating selection of the run and its marquee. create_selection captures what is
 * on screen under the rectangle, charges the blocks to the heap and only then marks the selection
 * active; drop_selection takes the marquee off, lays the pixels into the display and gives the
 * blocks back. Both report to the edit hook, which may be unset.
 */
#include "tools/selection.h"

#include "platform/machine.h"
#include "state/state.h"

namespace tools {
namespace {

Selection g_selection;
EditItemsHook g_edit_items = nullptr;

void edit_items(bool active, bool has_mask) {
    if (g_edit_items) g_edit_items(active, has_mask);
}

}  // namespace

Selection& selection() { return g_selection; }

void set_edit_items_hook(EditItemsHook hook) { g_edit_items = hook; }

void draw_marquee(const canvas::Rect& r) {
    platform::Graphics& g = platform::machine().gfx;
    const ui::PointerHidden hidden;
    // XOR makes a second call with the same r restore the pixels, so calls must pair up.
    g.setwritemode(platform::XOR_PUT);
    g.setcolor(g.getmaxcolor());
    g.setlinestyle(platform::SOLID_LINE, 0, platform::NORM_WIDTH);
    g.rectangle(r.x1, r.y1, r.x2, r.y2);
    g.setwritemode(platform::COPY_PUT);
}

bool create_selection(canvas::ImageBlock image, const canvas::Rect& r,
                      std::optional<canvas::ImageBlock> mask) {
    Selection& s = g_selection;
    // A rectangle one pixel wide or high, such as x1 = x2 = 120, is refused before the old
    // selection's blocks are touched.
    if (r.x1 == r.x2 || r.y1 == r.y2) return false;
    s.image.reset();
    s.background.reset();
    s.mask.reset();
    s.charge.reset();
    s.active = false;
    {
        const ui::PointerHidden hidden;
        s.background = canvas::capture(platform::machine().display, r);
    }
    if (!s.background) return false;
    // The sizes are read before image and mask are moved from below.
    s.charge = platform::HeapBlock::allocate(image.bytes.size() + s.background->bytes.size() +
                                             (mask ? mask->bytes.size() : 0));
    if (!s.charge) {
        s.background.reset();
        return false;
    }
    s.origin = {static_cast<int16_t>(r.x1), static_cast<int16_t>(r.y1)};
    s.image = std::move(image);
    s.mask = std::move(mask);
    s.rect = r;
    edit_items(true, s.mask.has_value());
    s.active = true;
    draw_marquee(r);
    return true;
}

void drop_selection() {
    Selection& s = g_selection;
    if (!s.active) return;
    edit_items(false, false);
    s.active = false;
    // This needs the rect the marquee was last drawn at and must come before the puts, or the XOR
    // would invert freshly laid pixels.
    draw_marquee(s.rect);
    {
        platform::Display& d = platform::machine().display;
        const bool ctrl = (ui::shift_state() & ui::kCtrl) != 0;
        const ui::PointerHidden hidden;
        if (!s.mask) {
            if (s.background && (s.rect.x1 != s.origin.x || s.rect.y1 != s.origin.y))
                canvas::put(d, s.origin.x, s.origin.y, *s.background, canvas::RasterOp::Copy);
            if (s.image)
                canvas::put(d, s.rect.x1, s.rect.y1, *s.image, ctrl ? canvas::RasterOp::And : canvas::RasterOp::Copy);
        } else if (s.image) {
            canvas::masked_put(d, s.rect.x1, s.rect.y1, *s.image, ctrl ? canvas::MaskMode::And : canvas::MaskMode::Copy,
                               *s.mask);
        }
    }
    s.image.reset();
    s.background.reset();
    s.mask.reset();
    s.charge.reset();
    app::state().window_dirty = true;
}

}  // namespace tools
