// The Text tool and the Text menu.
//
// A press in the picture window places an insertion point; every key typed
// afterwards redraws the line at once, left-, centre- or right-aligned on
// that point, in the current font. Each key puts back what the screen
// showed beneath the previous drawing and saves what lies beneath the new
// one, so typing never touches image memory: the line joins the picture by
// the ordinary write-back. Enter commits the line and starts the next one a
// font height lower; keys typed ahead of it go on the new line.
#pragma once

#include <cstdint>
#include <string>

#include "ui/input.h"

namespace tools {

inline constexpr size_t kMaxTypedText = 255;
enum Alignment : int { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };
inline constexpr uint16_t kTextBlack = 0, kTextWhite = 0xFFFF;

// The text state while an insertion point exists, for inspection.
struct TextEntry {
    bool active = false;
    std::string typed;
    ui::Point position;    // top-left of the drawn line; x moves with the alignment
    ui::Point line_start;  // where the insertion began
    bool caret_shown = false;
    uint16_t colour = kTextBlack;
};
const TextEntry& text_entry();
int alignment();

// The Text menu (title " Text"): Left, Centre, Right, a separator and the 17
// point sizes, all disabled until a picture is set up.
void build_text_menu();
// Text menu handlers: alignment items 0-2, size items 4-20.
void set_alignment(int item);
void set_size(int item);

// Tool 2's press: with fonts, strictly inside the picture window, the text
// colour from the button (left black, right white), the pending text
// committed and the window written back, an insertion point at the press.
// Placing it loads the current font ("Can't load font" when it cannot),
// refuses with the error beep a point too close to the window's right or
// bottom edge, and drops the keys already waiting.
void text_tool(ui::Point press, uint8_t buttons);
// One turn of the main loop while an insertion point exists: 0 when the
// waiting key is a menu shortcut (left waiting), 1 otherwise.
int text_key();
// Ends the insertion: the caret goes, the drawn line stays on screen, the
// saved background and the loaded font are freed.
void commit_pending_text();

// Picture set-up: alignment Left, the text state at its start, family 0 and
// its first size. Take-down: every Text menu item disabled, the font freed,
// the text entry ended.
void set_up_text();
void take_down_text();

}  // namespace tools
