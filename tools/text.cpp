/*
 * Types lines of text straight onto the picture window's pixels. A press in the window commits the
 * line in progress and starts another through place; text_key then takes at most one key per call,
 * puts back the saved background, saves the area under the changed string and draws it there.
 * Committing draws no text: it takes the caret off and forgets the background, so what is on
 * screen stays. All of this works on one shared state, and the caret must come off before the
 * string, position or font changes.
 */
#include "tools/text.h"

#include <array>
#include <optional>

#include "canvas/image_block.h"
#include "fonts/fonts.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "state/state.h"
#include "ui/alert.h"
#include "ui/menu_bar.h"
#include "ui/messages.h"
#include "view/picture_window.h"

namespace tools {
namespace {

constexpr std::array<int, 3> kAlignmentMessages = {80, 81, 82};  // ".Left        " ...
constexpr std::string_view kSeparator = ".___________ ";

struct TextState {
    TextEntry entry;
    int alignment = kAlignLeft;
    // What the screen showed beneath the drawn line, and its bytes on the heap.
    std::optional<canvas::ImageBlock> background;
    std::optional<platform::HeapBlock> background_charge;
};
TextState g;

struct Edges {
    int left, top, right, bottom;
};
Edges window_edges() {
    const canvas::PictureWindow& w = app::state().window;
    return {w.left, w.top, w.left + w.width - 1, w.top + w.height - 1};
}

void free_background() {
    g.background.reset();
    g.background_charge.reset();
}

// Flips one pixel column just right of the text, so a second flip erases it. The column is worked
// out afresh from position and typed, which must therefore be the same at hiding as at showing.
// Asking for the present state returns early, because another flip would undo it.
void set_caret(bool shown) {
    TextEntry& e = g.entry;
    const fonts::FontView* font = fonts::loaded_font();
    if (e.caret_shown == shown || !font) return;
    const Edges w = window_edges();
    const int cx = e.position.x + fonts::string_width(e.typed, font->header) + 1;
    const int h = fonts::font_height(font->header);
    if (cx >= w.right || e.position.y + h >= w.bottom) return;
    platform::Display& d = platform::machine().display;
    {
        // A white line in the xor mode: every pixel it covers flips.
        const ui::PointerHidden hidden;
        for (int y = e.position.y; y <= e.position.y + h; ++y) d.set_pixel(cx, y, !d.pixel(cx, y));
    }
    e.caret_shown = shown;
}

void mark_alignment(int item, char state) {
    auto& items = fonts::text_menu().items;
    if (item >= 0 && static_cast<size_t>(item) < items.size())
        ui::set_item_state(items[static_cast<size_t>(item)], state);
}

void place(ui::Point p, bool drop_waiting_keys);

bool strictly_inside_window(ui::Point p) {
    const Edges w = window_edges();
    return p.x > w.left && p.x < w.right && p.y > w.top && p.y < w.bottom;
}

}  // namespace

const TextEntry& text_entry() { return g.entry; }
int alignment() { return g.alignment; }

void build_text_menu() {
    ui::Menu& m = fonts::text_menu();
    m = ui::Menu{};
    ui::set_title(m, " Text");
    for (int i = 0; i < 3; ++i) {
        ui::MenuItem item;
        ui::set_label(item, ui::message(kAlignmentMessages[static_cast<size_t>(i)]));
        item.handler = set_alignment;
        m.items.push_back(item);
    }
    ui::MenuItem separator;
    ui::set_label(separator, kSeparator);
    m.items.push_back(separator);
    // The sizes start at index 4, after three alignments and the separator. set_size subtracts
    // kFirstSizeItem from the index, so a change of order here must be matched there.
    for (uint8_t size : fonts::kPointSizes) {
        std::string label = "." + std::to_string(size) + " points";
        label.resize(ui::kLabelChars, ' ');
        ui::MenuItem item;
        ui::set_label(item, label);
        item.handler = set_size;
        m.items.push_back(item);
    }
}

void set_alignment(int item) {
    if (!app::state().picture_open || item < kAlignLeft || item > kAlignRight) return;
    // The pending line ends under the old alignment; its position was already shifted for it.
    commit_pending_text();
    mark_alignment(g.alignment, ui::kItemEnabled);
    mark_alignment(item, ui::kItemMarked);
    g.alignment = item;
}

void set_size(int item) {
    fonts::set_current_size(item - fonts::kFirstSizeItem);
    fonts::select_family(fonts::current_family());
}

void text_tool(ui::Point press, uint8_t buttons) {
    if (!fonts::have_fonts() || !strictly_inside_window(press)) return;
    g.entry.colour = (buttons & ui::kLeftButton) ? kTextBlack : kTextWhite;
    commit_pending_text();
    view::write_back_if_dirty();
    place(press, true);
}

namespace {

// Keys typed before a press are dropped; keys typed ahead of Enter are the
// next line's first characters and stay.
void place(ui::Point p, bool drop_waiting_keys) {
    if (!fonts::load_current_font()) {
        ui::alert(ui::message(fonts::kMsgCantLoadFont));
        return;
    }
    const fonts::FontView& font = *fonts::loaded_font();
    TextEntry& e = g.entry;
    free_background();
    e.position = p;
    const Edges w = window_edges();
    // Both callers have committed by now, so a refused point leaves the entry inactive.
    if (p.x + 2 >= w.right || p.y + fonts::font_height(font.header) >= w.bottom) {
        ui::error_beep();
        return;
    }
    e.active = true;
    e.typed.clear();
    if (drop_waiting_keys)
        while (ui::key_waiting()) ui::read_key();
    e.caret_shown = false;
    set_caret(true);
    // Alignment moves position as keys arrive; line_start keeps the original point, from which
    // Enter starts the next line.
    e.line_start = p;
}

}  // namespace

int text_key() {
    TextEntry& e = g.entry;
    const std::optional<uint16_t> waiting = ui::peek_key();
    // A shortcut key stays in the queue and 0 is returned; every other path returns 1.
    if (waiting && (*waiting & 0xFF) == 0 && ui::shortcut_character(*waiting) != 0) return 0;
    if (!waiting) return 1;
    const uint16_t key = ui::read_key();
    const fonts::FontView* font = fonts::loaded_font();
    if (!e.active || !font) return 1;
    set_caret(false);
    const fonts::FontHeader& f = font->header;
    const int h = fonts::font_height(f);

    if (key == ui::kKeyEnter) {
        set_caret(true);
        const ui::Point next{e.line_start.x, static_cast<int16_t>(e.line_start.y + h)};
        commit_pending_text();
        place(next, false);
        return 1;
    }
    int a = 0;
    bool appended = false, removed = false;
    // At kMaxTypedText further characters fall through to the last branch and change nothing. A
    // character with zero advance is not appended either.
    if (key >= 32 && key <= 255 && e.typed.size() < kMaxTypedText) {
        a = fonts::advance(static_cast<uint8_t>(key), f);
        if (a != 0) {
            e.typed.push_back(static_cast<char>(key));
            appended = true;
        }
    } else if (key == ui::kKeyBackspace && !e.typed.empty()) {
        a = fonts::advance(static_cast<uint8_t>(e.typed.back()), f);
        e.typed.pop_back();
        removed = true;
    } else {
        set_caret(true);
        return 1;
    }
    const int w = fonts::string_width(e.typed, f);
    const ui::Point old = e.position;
    // Centred text moves by half the advance, right-aligned text by all of it. With an advance of
    // 9, centring takes x from 100 to 96, and deleting that character brings it back to 100, as
    // both halves round alike.
    const int shift = g.alignment == kAlignCentre ? a / 2 : g.alignment == kAlignRight ? a : 0;
    e.position.x = static_cast<int16_t>(e.position.x + (removed ? shift : -shift));

    const Edges win = window_edges();
    const int x = e.position.x, y = e.position.y;
    // The caret stands at x + w + 1, so this bound also guarantees it a column left of the
    // window's right edge.
    if (x + w < win.right - 1 && x > win.left && y + h < win.bottom) {
        platform::Display& d = platform::machine().display;
        // The old background goes back before the new capture, at the position it was taken from;
        // otherwise the capture would contain the old text.
        if (g.background) {
            const ui::PointerHidden hidden;
            canvas::put(d, old.x, old.y, *g.background, canvas::RasterOp::Copy);
            free_background();
        }
        std::optional<canvas::ImageBlock> saved;
        {
            const ui::PointerHidden hidden;
            saved = canvas::capture(d, {x, y, x + w, y + h});
        }
        std::optional<platform::HeapBlock> charge;
        if (saved) charge = platform::HeapBlock::allocate(saved->bytes.size());
        // Without a saved copy and its heap charge the string is not drawn, since the next key
        // could not erase it.
        if (!saved || !charge) {
            ui::error_beep();
        } else {
            g.background = std::move(saved);
            g.background_charge = std::move(charge);
            fonts::draw_string(d, e.typed, *font, x, y, e.colour == kTextWhite);
        }
    } else if (appended) {
        // The longer string does not fit. The screen still shows the previous one, so only the
        // record is rolled back.
        e.position = old;
        e.typed.pop_back();
    }
    set_caret(true);
    app::state().window_dirty = true;
    return 1;
}

void commit_pending_text() {
    TextEntry& e = g.entry;
    if (!e.active) return;
    // Hiding the caret needs the font and the typed string, so it comes before both are released.
    if (app::state().picture_open) set_caret(false);
    free_background();
    fonts::free_loaded_font();
    e.active = false;
    e.caret_shown = false;
    e.typed.clear();
}

void set_up_text() {
    commit_pending_text();
    g.entry = TextEntry{};
    for (int i = kAlignLeft; i <= kAlignRight; ++i) mark_alignment(i, i == kAlignLeft ? ui::kItemMarked : ui::kItemEnabled);
    g.alignment = kAlignLeft;
    fonts::set_up_fonts();
}

void take_down_text() {
    for (auto& item : fonts::text_menu().items) ui::set_item_state(item, ui::kItemDisabled);
    fonts::take_down_fonts();
    commit_pending_text();
}

}  // namespace tools
