// Measuring and drawing strings in a font. The FONT resource format itself,
// its reader and the measures of a string are resources/font_format.h; they
// are offered here under the program's own names.
#pragma once

#include <string_view>

#include "platform/display.h"
#include "resources/font_format.h"

namespace fonts {

using res::font::kBytesPerRowOffset;
using res::font::kFamilyOffset;
using res::font::kHeaderSize;
using res::font::kHeightOffset;
using res::font::kPointSizeOffset;
using res::font::kPositionsOffset;
using res::font::kSpace;
using res::font::kSpaceWidthOffset;
using res::font::kSpacingOffset;
using res::font::kWidthsOffset;

using res::font::FontHeader;
using res::font::FontView;
using res::font::read_header;
using res::font::view_font;

using res::font::advance;
using res::font::font_height;
using res::font::string_width;

// Draws the text with its top-left corner at (x, y) straight into the
// display: ink pixels become white when `set`, black otherwise; the rest
// stays. Rows below the display's last are not drawn.
void draw_string(platform::Display& display, std::string_view text, const FontView& font, int x, int y,
                 bool set);

}  // namespace fonts
