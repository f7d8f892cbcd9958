#include "ui/menu_bar.h"

#include <algorithm>
#include <optional>

#include "canvas/screen.h"
#include "platform/machine.h"

namespace ui {
namespace {

constexpr int kBoxOffset = 16;  // a box starts 16 pixels right of its title
constexpr int kBoxTop = kMenuBarBottom + 1;
constexpr int kListWidth = 104;  // 13 characters
constexpr int kRowHeight = 10;
constexpr int kTextIndent = 8;  // the margin the check mark falls into
constexpr int kCellSize = 33;   // a 32 x 32 image and one pixel of gap
constexpr int kNoItem = -1;

MenuBar g_bar;

// The Alt-key shortcut table: each row is a run of consecutive scan codes.
struct ShortcutRow {
    uint8_t first_scan;
    std::string_view characters;
};
constexpr ShortcutRow kShortcuts[] = {
    {0x10, "QWERTYUIOP"},
    {0x1E, "ASDFGHJKL"},
    {0x2C, "ZXCVBNM"},
    {0x78, "1234567890"},
};

std::string_view field_text(const char* field, size_t size) {
    return {field, static_cast<size_t>(std::find(field, field + size, '\0') - field)};
}

template <size_t N>
void copy_field(std::array<char, N>& field, std::string_view text) {
    field.fill('\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field.begin());
}

int item_count(const Menu& m) { return static_cast<int>(m.items.size()); }
bool is_grid(const Menu& m) { return m.kind == kPictureGrid; }

// An item the mouse can highlight and run: every grid cell there is, and the
// text items that are not disabled.
bool selectable(const Menu& m, int i) {
    if (i < 0 || i >= item_count(m)) return false;
    return is_grid(m) || item_state(m.items[static_cast<size_t>(i)]) != kItemDisabled;
}

// The item under a point strictly inside the box; kNoItem for a grid cell
// past the last item.
int item_at(const Menu& m, const Rect& box, Point p) {
    if (!is_grid(m)) return (p.y - box.top) / kRowHeight;
    const int i = m.columns * ((p.y - box.top) / kCellSize) + (p.x - box.left) / kCellSize;
    return i < item_count(m) ? i : kNoItem;
}

// The square of cell i (col, row) from its top-left corner, 33 pixels across.
Rect cell_square(const Menu& m, const Rect& box, int i) {
    const int col = i % m.columns, row = i / m.columns;
    const int x = box.left + kCellSize * col, y = box.top + kCellSize * row;
    return make_rect(x, y, x + kCellSize, y + kCellSize);
}

Rect highlight_rect(const Menu& m, const Rect& box, int i) {
    if (is_grid(m)) return cell_square(m, box, i);
    const int y = box.top + kRowHeight * i;
    return make_rect(box.left, y, box.right, y + kRowHeight);
}

void draw_items(const Menu& m, const Rect& box) {
    for (int i = 0; i < item_count(m); ++i) {
        const MenuItem& item = m.items[static_cast<size_t>(i)];
        if (is_grid(m)) {
            // A cell past the box's rows would land on screen the box does not save.
            if (i >= m.columns * m.rows || !item.cell || !item.cell->image) continue;
            const Rect square = cell_square(m, box, i);
            put_image(square.left + 1, square.top + 1, *item.cell->image, canvas::RasterOp::Not);
            if (item.cell->selected) invert_rect(square);
            continue;
        }
        const std::string_view label = label_text(item);
        if (label.empty()) continue;
        const int y = box.top + kRowHeight * i + 1;
        switch (label[0]) {
            case kItemMarked: draw_text(box.left, y, label); break;
            case kItemDisabled: draw_text(box.left + kTextIndent, y, label.substr(1), kDisabled); break;
            default: draw_text(box.left + kTextIndent, y, label.substr(1)); break;
        }
    }
}

// Polls until no button is down; `p` ends as the release point.
void wait_for_release(Point& p) {
    while (poll_mouse(p) != 0) {
    }
}

// Keys typed while a menu is open: Esc closes it and every other key is
// dropped, so none is left over for whatever opens next to act on. Looked at
// after the pass has drawn what its poll showed.
bool escape_typed() { return key_waiting() && read_key() == kKeyEsc; }

// Pull-down: the highlight follows the pointer while a button is held and
// stays put outside the box. Answers the release point, or nothing after Esc.
std::optional<Point> track_pull_down(const Menu& m, const Rect& box) {
    int highlighted = kNoItem;  // the item last under the pointer, disabled or not
    Point p;
    while (poll_mouse(p) != 0) {
        const int i = point_in(box, p) ? item_at(m, box, p) : kNoItem;
        if (i != kNoItem && i != highlighted) {
            if (selectable(m, highlighted)) invert_rect(highlight_rect(m, box, highlighted));
            if (selectable(m, i)) invert_rect(highlight_rect(m, box, i));
            highlighted = i;
        }
        if (escape_typed()) {
            wait_for_release(p);
            return std::nullopt;
        }
    }
    return p;
}

// Drop-down: the box stays open after the opening click; the next press
// either closes it (outside) or picks an item, chosen at its release.
// Answers the release point, or nothing when the press was outside or Esc
// was typed.
std::optional<Point> track_drop_down(const Menu& m, const Rect& box) {
    Point p;
    bool escaped = false;
    while (poll_mouse(p) != 0) escaped = escape_typed() || escaped;
    for (;;) {
        if (escaped) return std::nullopt;
        if (poll_mouse(p) == 0) {
            escaped = escape_typed();
            continue;
        }
        if (!point_in(box, p)) {
            wait_for_release(p);
            return std::nullopt;
        }
        const int i = item_at(m, box, p);
        if (i == kNoItem) continue;  // an empty cell: the box stays open
        if (selectable(m, i)) invert_rect(highlight_rect(m, box, i));
        wait_for_release(p);
        return p;
    }
}

}  // namespace

std::string_view label_text(const MenuItem& item) { return field_text(item.label.data(), kLabelField); }
void set_label(MenuItem& item, std::string_view text) { copy_field(item.label, text); }
std::string_view title_text(const Menu& menu) { return field_text(menu.title.data(), kTitleField); }
void set_title(Menu& menu, std::string_view text) { copy_field(menu.title, text); }

const MenuBar& menu_bar() { return g_bar; }

void reset_menu_bar() {
    g_bar.menus.fill(nullptr);
    g_bar.count = 0;
    g_bar.rect = make_rect(0, 0, platform::machine().display.width, kMenuBarBottom);
}

bool add_menu(Menu& menu) {
    if (g_bar.count >= kMaxMenus) return false;
    g_bar.menus[static_cast<size_t>(g_bar.count++)] = &menu;
    return true;
}

void set_menu_style(int value) { g_bar.style = value == 2 ? MenuStyle::DropDown : MenuStyle::PullDown; }

void draw_menu_bar() {
    const PointerHidden hidden;
    platform::Display& d = platform::machine().display;
    canvas::fill_rows(d, 0, canvas::kMenuBarWhiteRows, 0xFF);
    canvas::fill_rows(d, canvas::kMenuBarRuleTop, canvas::kMenuBarRuleRows, 0x00);
    for (int k = 0; k < g_bar.count; ++k)
        draw_text(kTitleSpacing * k, 1, title_text(*g_bar.menus[static_cast<size_t>(k)]));
}

Rect menu_box(const Menu& menu, int k) {
    const int left = kTitleSpacing * k + kBoxOffset;
    if (is_grid(menu))
        return make_rect(left, kBoxTop, left + kCellSize * menu.columns, kBoxTop + kCellSize * menu.rows);
    return make_rect(left, kBoxTop, left + kListWidth, kBoxTop + kRowHeight * item_count(menu));
}

bool open_menu(Point press) {
    if (press.x < 0) return false;
    const int k = press.x / kTitleSpacing;
    if (k >= g_bar.count) return false;
    const Menu& m = *g_bar.menus[static_cast<size_t>(k)];
    if (m.kind != kTextList && m.kind != kPictureGrid) return false;

    const Rect box = menu_box(m, k);
    Window window;
    if (!window.open(box)) return false;
    draw_items(m, box);
    const std::optional<Point> release =
        g_bar.style == MenuStyle::DropDown ? track_drop_down(m, box) : track_pull_down(m, box);
    window.close();

    if (!release || !point_in(box, *release)) return true;
    const int i = item_at(m, box, *release);
    if (!selectable(m, i)) return true;
    if (MenuHandler run = m.items[static_cast<size_t>(i)].handler) run(i);
    return true;
}

char shortcut_character(uint16_t key) {
    const int scan = key >> 8;
    for (const ShortcutRow& row : kShortcuts) {
        const int at = scan - row.first_scan;
        if (at >= 0 && at < static_cast<int>(row.characters.size()))
            return row.characters[static_cast<size_t>(at)];
    }
    return 0;
}

bool run_shortcut() {
    const std::optional<uint16_t> key = peek_key();
    if (!key || (*key & 0xFF) != 0) return false;
    const char c = shortcut_character(*key);
    if (c == 0) return false;
    read_key();
    const char marker[] = {kShortcutMarker, c};
    const std::string_view wanted(marker, 2);
    for (int k = 0; k < g_bar.count; ++k) {
        const Menu& m = *g_bar.menus[static_cast<size_t>(k)];
        for (int i = 0; i < item_count(m); ++i) {
            const MenuItem& item = m.items[static_cast<size_t>(i)];
            if (label_text(item).find(wanted) == std::string_view::npos) continue;
            if (item.handler) item.handler(i);
            return true;
        }
    }
    return true;
}

}  // namespace ui
