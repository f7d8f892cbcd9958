/*
 * Keeps the fixed menus in one array indexed by FixedMenu; set_item_state changes the same records
 * that fixed_menu hands out by reference.
 */
#include "state/fixed_menus.h"

#include <array>

namespace app {
namespace {

std::array<ui::Menu, kFixedMenuCount> g_menus;

}  // namespace

ui::Menu& fixed_menu(FixedMenu which) { return g_menus[which]; }

void set_item_state(FixedMenu menu, int item, char state) {
    auto& items = g_menus[menu].items;
    if (item >= 0 && static_cast<size_t>(item) < items.size())
        ui::set_item_state(items[static_cast<size_t>(item)], state);
}

}  // namespace app
