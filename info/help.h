// The help viewer (Desk > Help, Alt+H): the HELP pages of INKM.RES in a
// full-width window, with links to follow and Previous, Index and Done.
#pragma once

#include <cstdint>

namespace info {

// The viewer's window and its text area, in screen pixels.
inline constexpr int kHelpLeft = 8, kHelpTop = 16, kHelpRight = 632, kHelpBottom = 340;
inline constexpr int kHelpAreaLeft = kHelpLeft + 8, kHelpAreaTop = kHelpTop + 20,
                     kHelpAreaRight = kHelpRight - 8, kHelpAreaBottom = kHelpBottom - 36;

// What a page answers when the user leaves it.
enum HelpResult : int { kHelpDone = 1, kHelpPrevious = 2, kHelpIndex = 3, kHelpFailed = -1 };

// Opens the viewer on page 0, the index, until "Done" (or until page 0
// cannot be shown).
void help_command(int item);

}  // namespace info
