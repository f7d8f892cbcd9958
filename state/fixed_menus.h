// The records of the four fixed menus, Desk, File, Edit and Extra. They live
// for the whole run; commands enable, disable and mark their items by
// writing the state characters here. What the items say and run is filled
// in by the menus of the program (app/menus.h).
#pragma once

#include <cstdint>

#include "ui/menu_bar.h"

namespace app {

enum FixedMenu : uint8_t { kDeskMenu, kFileMenu, kEditMenu, kExtraMenu, kFixedMenuCount };

ui::Menu& fixed_menu(FixedMenu which);

// Items other commands change.
enum EditItem : uint8_t {
    kCutItem = 0, kCopyItem = 1, kPasteItem = 2, kClearItem = 3,
    kInvertItem = 5, kFlipVerticalItem = 6, kFlipHorizontalItem = 7,
    kRotate90Item = 8, kRotate180Item = 9, kRotate270Item = 10,
    kScaleItem = 12, kTraceEdgesItem = 13, kFattenItem = 14, kSmudgeItem = 15,
};
enum ExtraItem : uint8_t {
    kGradientItem = 0, kEditFillItem = 1, kGridItem = 2, kGridSetupItem = 3,
    kNoLineItem = 5, kThinLineItem = 6, kThickLineItem = 7,
    kFullScreenItem = 9, kSetBrushItem = 10,
};

// Writes the state character of one item (nothing for an item the menu lacks).
void set_item_state(FixedMenu menu, int item, char state);

}  // namespace app
