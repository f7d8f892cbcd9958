// The menu bar along the top of the screen and the menus it pulls down.
//
// A menu is plain data owned by whoever built it (the fixed menus of the
// program, or the Fonts, Text, Fill and Tools menus built at start-up); the
// bar only keeps its address, so owners change labels, state characters and
// cell flags in place and the next opening shows the change. A command runs
// when its item is chosen with the mouse or its Alt-key shortcut is typed;
// either way the item's handler gets the item's index.
//
// Menus poll the mouse themselves and are modal while open; the box is a
// dialog window, so what it covers comes back when it closes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "canvas/image_block.h"
#include "ui/window.h"

namespace ui {

// Menu kinds; the bar shows a menu of any other kind, but it opens nothing.
inline constexpr uint16_t kTextList = 1;
inline constexpr uint16_t kPictureGrid = 2;

// The state character, the first byte of every label.
inline constexpr char kItemEnabled = ' ';
inline constexpr char kItemDisabled = '.';
inline constexpr char kItemMarked = '\xFB';  // the check mark glyph; the item stays enabled
// In a label, this byte followed by an upper-case letter or a digit names
// the item's Alt-key shortcut; the font draws it as a small diamond.
inline constexpr char kShortcutMarker = '\x04';

inline constexpr size_t kLabelField = 14;  // state character, 12 characters, NUL
inline constexpr size_t kLabelChars = kLabelField - 1;
inline constexpr size_t kTitleField = 9;   // 8 characters and the NUL
inline constexpr size_t kTitleChars = kTitleField - 1;

inline constexpr int kMaxMenus = 9;
inline constexpr int kTitleSpacing = 64;  // menu k's title starts at x = 64 k
inline constexpr int kMenuBarBottom = 10;

// A command's entry point; it gets the index of the item that ran it.
using MenuHandler = void (*)(int item);

// One cell of a picture grid: a 32 x 32 image, and whether it is the current choice
// (drawn with an inverted frame).
struct MenuCell {
    uint8_t selected = 0;
    const canvas::ImageBlock* image = nullptr;
};

struct MenuItem {
    std::array<char, kLabelField> label{};  // NUL-terminated
    MenuHandler handler = nullptr;          // nothing runs when absent
    MenuCell* cell = nullptr;               // picture grids only
};

struct Menu {
    uint16_t kind = kTextList;
    uint16_t columns = 0;  // picture grids only
    uint16_t rows = 0;
    std::array<char, kTitleField> title{};  // NUL-terminated; by custom begins with a space
    std::vector<MenuItem> items;
};

// Label and title fields: the text up to its NUL, and a copy cut to the field.
std::string_view label_text(const MenuItem& item);
void set_label(MenuItem& item, std::string_view text);
std::string_view title_text(const Menu& menu);
void set_title(Menu& menu, std::string_view text);
inline char item_state(const MenuItem& item) { return item.label[0]; }
inline void set_item_state(MenuItem& item, char state) { item.label[0] = state; }

enum class MenuStyle : uint8_t {
    PullDown = 1,  // open while a button is held; the release chooses
    DropDown = 2,  // a click opens; the next press chooses or closes
};

struct MenuBar {
    std::array<Menu*, kMaxMenus> menus{};  // in registration order
    int count = 0;
    MenuStyle style = MenuStyle::PullDown;
    Rect rect;  // (0, 0, screen width, 10)
};

// The one bar of the run.
const MenuBar& menu_bar();

// No menus; the bar spans the current display.
void reset_menu_bar();
// Appends `menu`, which must outlive the bar's use of it. False, and nothing
// changed, when nine menus are registered already.
bool add_menu(Menu& menu);
// 2 selects drop-down, every other value pull-down.
void set_menu_style(int value);

// Rows 0-9 white with the titles, rows 10-11 black, across the whole width.
void draw_menu_bar();

// The box a menu opens as, for the menu at bar position k.
Rect menu_box(const Menu& menu, int k);

// For a press in the bar: opens the menu under the press, tracks it in the
// bar's style, closes it and runs the chosen item. False when no menu lies
// under the press, when the menu is of no known kind, or when its box
// cannot be opened; then nothing is drawn or run.
bool open_menu(Point press);

// The Alt-key shortcuts, once per main-loop pass: a waiting Alt+letter or
// Alt+digit is taken and runs the first item in registration order whose
// label carries the shortcut marker and that character, whatever its state
// (handlers that can be disabled check their own precondition). True when
// it took the key; any other key stays waiting.
bool run_shortcut();

// The character an Alt key stands for in the shortcut table, or 0. `key` is
// the BIOS key word (scan code in the high byte).
char shortcut_character(uint16_t key);

}  // namespace ui
