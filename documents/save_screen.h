// Desk > Save screen, and Alt+1 anywhere: the whole graphics screen, menus
// and dialogs and all, written as a monochrome image of the screen file type
// through that type's driver.
#pragma once

#include <cstdint>

namespace documents {

void save_screen_command(int item);

// The keyboard filter's part: Alt+1 saves the screen and is swallowed (0);
// every other key comes back unchanged. An Alt+1 typed while a screen is
// being saved (in its file selector) is swallowed and saves nothing.
uint16_t save_screen_hot_key(uint16_t key);

}  // namespace documents
