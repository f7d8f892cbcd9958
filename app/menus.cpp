/*
 * Keeps the four built-in menus as one flat table and turns it into the menu objects the bar
 * shows. build_fixed_menus fills the global objects behind fixed_menu, and register_fixed_menus
 * does the same and then adds them to the bar. The callback from menu_consumer reads a MENU entry
 * and has apply_menu_resource overwrite texts in place, so the menus must be built before the
 * start-up walk; a build after it would undo the translation. While the program runs,
 * selection_edit_items switches Edit items by item number.
 */
#include "app/menus.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "clipboard/clipboard.h"
#include "clipboard/gallery.h"
#include "documents/commands.h"
#include "documents/file_info.h"
#include "documents/save_screen.h"
#include "editors/brush_editor.h"
#include "editors/grid_line.h"
#include "editors/pattern_editor.h"
#include "info/about.h"
#include "info/help.h"
#include "printing/print.h"
#include "platform/bytes.h"
#include "tools/gradient.h"
#include "tools/transform.h"
#include "view/view.h"

namespace app {
namespace {

constexpr char kOn = ui::kItemEnabled;
constexpr char kOff = ui::kItemDisabled;
// Eleven characters: with the state character in front and one space of padding this fills a label
// of 13.
constexpr std::string_view kSeparator = "___________";

// A menu record's layout, as MENU entries store it.
constexpr size_t kTitleOffset = 8;
// Eight bytes of header and a title field of 9 make 17. An item takes 22 bytes, of which the label
// is read, so the label of item 2 starts at 17 + 44 = 61.
constexpr size_t kItemsOffset = 17;
constexpr size_t kItemSize = 22;

// Indexed by FixedMenu, so the order has to follow that enumeration.
constexpr std::array<std::string_view, kFixedMenuCount> kTitles = {" Desk", " File", " Edit", " Extra"};

// Every item of the fixed menus as shipped, menu by menu and in item order.
// A null handler runs nothing: separators, and the commands not in the
// program yet.
struct FixedItem {
    FixedMenu menu;
    // Becomes the first character of the label, which is where an item's state is kept.
    char state;
    std::string_view text;  // "\x04" "N" marks the Alt+N shortcut; 0xF8 is the degree sign
    ui::MenuHandler handler;
};
// A row's place within its menu is its item number, which MENU entries and set_item_state go by,
// so moving or inserting a row shifts the ones after it. The shortcut letter stands in a literal
// of its own because a hex escape takes in all hex digits that follow: "\x04D" would be the single
// character 0x4D.
constexpr FixedItem kFixedItems[] = {
    {kDeskMenu, kOn, "Clipboard", clipboard::clipboard_window_command},
    {kDeskMenu, kOn, "Gallery", clipboard::gallery_command},
    {kDeskMenu, kOn, "Save screen", documents::save_screen_command},
    {kDeskMenu, kOn, "Help \x04" "H", info::help_command},
    {kDeskMenu, kOff, kSeparator, nullptr},
    {kDeskMenu, kOn, "About...", info::about_command},

    {kFileMenu, kOn, "New \x04" "N", documents::new_command},
    {kFileMenu, kOn, "Open \x04" "O", documents::open_command},
    {kFileMenu, kOff, "Close \x04" "Z", documents::close_command},
    {kFileMenu, kOff, "Save \x04" "S", documents::save_command},
    {kFileMenu, kOff, "Save as...", documents::save_as_command},
    {kFileMenu, kOff, kSeparator, nullptr},
    {kFileMenu, kOff, "Print \x04" "P", printing::print_command},
    {kFileMenu, kOn, "Get info...", documents::get_info_command},
    {kFileMenu, kOn, "File type", documents::file_type_command},
    {kFileMenu, kOff, kSeparator, nullptr},
    {kFileMenu, kOn, "Quit \x04" "Q", documents::quit_command},

    {kEditMenu, kOff, "Cut \x04" "X", clipboard::cut_command},
    {kEditMenu, kOff, "Copy \x04" "C", clipboard::copy_command},
    {kEditMenu, kOff, "Paste \x04" "V", clipboard::paste_command},
    {kEditMenu, kOff, "Clear", clipboard::clear_command},
    {kEditMenu, kOff, kSeparator, nullptr},
    {kEditMenu, kOff, "Invert", tools::invert_command},
    {kEditMenu, kOff, "Flip vert", tools::flip_vertical_command},
    {kEditMenu, kOff, "Flip hor", tools::flip_horizontal_command},
    {kEditMenu, kOff, "Rotate 90" "\xF8", tools::rotate_command},  // one handler for 8-10
    {kEditMenu, kOff, "Rotate 180" "\xF8", tools::rotate_command},
    {kEditMenu, kOff, "Rotate 270" "\xF8", tools::rotate_command},
    {kEditMenu, kOff, kSeparator, nullptr},
    {kEditMenu, kOff, "Scale", tools::scale_command},
    {kEditMenu, kOff, "Trace edges", tools::trace_edges_command},
    {kEditMenu, kOff, "Fatten", tools::fatten_command},
    {kEditMenu, kOff, "Smudge", tools::smudge_command},

    {kExtraMenu, kOff, "Gradient \x04" "D", tools::gradient_command},
    {kExtraMenu, kOff, "Edit fill", editors::edit_patterns_command},
    {kExtraMenu, kOff, "Grid \x04" "G", editors::grid_command},
    {kExtraMenu, kOff, "Grid setup", editors::grid_setup_command},
    {kExtraMenu, kOff, kSeparator, nullptr},
    {kExtraMenu, kOff, "No line", editors::line_width_command},  // one handler for items 5, 6 and 7
    {kExtraMenu, kOff, "Thin line", editors::line_width_command},
    {kExtraMenu, kOff, "Thick line", editors::line_width_command},
    {kExtraMenu, kOff, kSeparator, nullptr},
    {kExtraMenu, kOff, "Full scn \x04" "F", view::full_screen_command},
    {kExtraMenu, kOff, "Set brush", editors::set_brush_command},
};

// The text at `off` up to its NUL, at most `max` characters, as far as the
// data goes; nothing when not even its first byte is there.
std::optional<std::string> text_at(std::span<const uint8_t> data, size_t off, size_t max) {
    // Tells a missing field from an empty one: without a first byte the caller keeps the old text,
    // while a NUL there gives an empty text that replaces it.
    if (!le::get8(data, off)) return std::nullopt;
    std::string text;
    for (size_t n = 0; n < max; ++n) {
        const std::optional<uint8_t> b = le::get8(data, off + n);
        if (!b || *b == 0) break;
        text += static_cast<char>(*b);
    }
    return text;
}

}  // namespace

void build_fixed_menus() {
    for (size_t k = 0; k < kFixedMenuCount; ++k) {
        ui::Menu& m = fixed_menu(static_cast<FixedMenu>(k));
        // Starting from an empty menu drops the items of an earlier build, which push_back below
        // would otherwise double.
        m = ui::Menu{};
        ui::set_title(m, kTitles[k]);
    }
    for (const FixedItem& f : kFixedItems) {
        std::string label = f.state + std::string(f.text);
        // Pads to the full width: the state character and "New \x04N" make 7 characters, so 6
        // spaces follow. A longer text would be cut here.
        label.resize(ui::kLabelChars, ' ');
        ui::MenuItem item;
        ui::set_label(item, label);
        item.handler = f.handler;
        fixed_menu(f.menu).items.push_back(item);
    }
}

void register_fixed_menus() {
    build_fixed_menus();
    // The bar holds the address of each menu, so texts and states changed later need no second
    // registration.
    for (size_t k = 0; k < kFixedMenuCount; ++k) ui::add_menu(fixed_menu(static_cast<FixedMenu>(k)));
}

void apply_menu_resource(uint32_t number, std::span<const uint8_t> data) {
    // Has to come before the cast, since a larger number names no fixed menu.
    if (number >= kFixedMenuCount) return;
    ui::Menu& m = fixed_menu(static_cast<FixedMenu>(number));
    if (const auto title = text_at(data, kTitleOffset, ui::kTitleChars)) ui::set_title(m, *title);
    // Runs over the items the menu has, not the count in the entry: 16 labels for File change its
    // 11 items and the rest is ignored.
    for (size_t i = 0; i < m.items.size(); ++i)
        if (const auto label = text_at(data, kItemsOffset + kItemSize * i, ui::kLabelChars))
            ui::set_label(m.items[i], *label);
}

res::ConsumerRow menu_consumer() {
    return {"MENU", [](const res::EntryHeader& e, res::ResourceFile& f) {
                if (e.number >= kFixedMenuCount) return;
                std::vector<uint8_t> data(e.size);
                // A failed read leaves the menu with the texts it had.
                if (!f.read_data(data)) return;
                apply_menu_resource(e.number, data);
            }};
}

// With a lasso selection (both arguments true) Cut, Copy and Clear come on and the ten transforms
// go off. When active is false, has_mask makes no difference. Paste is not touched here.
void selection_edit_items(bool active, bool has_mask) {
    const char state = active ? ui::kItemEnabled : ui::kItemDisabled;
    for (int item : {kCutItem, kCopyItem, kClearItem}) set_item_state(kEditMenu, item, state);
    // The transforms work on a rectangle: a lasso's outline leaves them off.
    const char transforms = active && !has_mask ? ui::kItemEnabled : ui::kItemDisabled;
    for (int item : {kInvertItem, kFlipVerticalItem, kFlipHorizontalItem, kRotate90Item, kRotate180Item,
                     kRotate270Item, kScaleItem, kTraceEdgesItem, kFattenItem, kSmudgeItem})
        set_item_state(kEditMenu, item, transforms);
}

}  // namespace app
