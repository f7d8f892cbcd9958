// Extra > Edit fill: the "Edit patterns" dialog over the whole pattern table
// (pick, edit, load and save a pattern set) and the "Edit fill" dialog that
// edits one pattern pixel by pixel. Both work on copies; only "Ok" of Edit
// patterns changes the table, the current pattern and the Fill menu.
#pragma once

#include <array>
#include <cstdint>

#include "canvas/image_block.h"

namespace editors {

using Pattern = std::array<uint8_t, 8>;

void edit_patterns_command(int item);

// Edits `pattern` in place in a window whose top-left corner is (x, y):
// true for "Ok", false for "Cancel" (and without a picture or a window).
bool edit_fill(Pattern& pattern, int x, int y);

// The clipboard's image, which lies above the editors; app/ installs it.
using ClipboardImageHook = const canvas::ImageBlock* (*)();
void set_clipboard_image_hook(ClipboardImageHook hook);

enum class PasteResult { Empty, TooSmall, Pasted };
// The image's top-left 8 x 8 pixels as a pattern (white becomes a clear
// bit); the pattern stays unless the image is there and at least 8 x 8.
PasteResult paste_pattern(const canvas::ImageBlock* image, Pattern& pattern);

}  // namespace editors
