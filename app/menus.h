// The four menus fixed in the program: Desk, File, Edit and Extra, and the
// MENU resources that translate their texts.
#pragma once

#include <cstdint>
#include <span>

#include "resources/loading.h"
#include "state/fixed_menus.h"
#include "ui/menu_bar.h"

namespace app {

// Puts the shipped titles, labels, states and handlers back (each label
// padded with spaces to 13 characters).
void build_fixed_menus();

// Builds the fixed menus and adds them to the bar in the order Desk, File,
// Edit, Extra.
void register_fixed_menus();

// A MENU entry (the layout of a menu record) numbered 0-3 over Desk, File,
// Edit or Extra: the title at offset 8 (at most 8 characters) and, for each
// item the fixed menu has, the label at 17 + 22 i (at most 13), each up to
// its NUL; a label brings its state character along. Item counts and
// handlers stay. A text the entry holds only in part is taken as far as it goes.
void apply_menu_resource(uint32_t number, std::span<const uint8_t> data);

// The start-up walk's row for MENU entries.
res::ConsumerRow menu_consumer();

// Enables the Edit commands that act on a floating selection while there is
// one (the transforms only without a lasso mask), and disables them again.
void selection_edit_items(bool active, bool has_mask);

}  // namespace app
