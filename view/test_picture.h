// For the tests of the view and the layers above it: a white picture of
// w x h in conventional image memory, as New leaves it before the layout,
// with 32 x 32 tool icons so a palette can be laid out beside it.
#pragma once

#include <cstdint>
#include <vector>

#include "resources/image_memory.h"
#include "state/state.h"

namespace view {

// False when image memory cannot hold the picture.
inline bool open_white_picture(int w, int h) {
    app::reset_state();
    app::AppState& s = app::state();
    s.picture_width = static_cast<uint16_t>(w);
    s.picture_height = static_cast<uint16_t>(h);
    res::choose_image_memory(1);
    if (!res::allocate_image_memory(uint32_t{s.row_length()} * static_cast<uint32_t>(h), s.row_length(),
                                    static_cast<uint16_t>(h), 0, 0))
        return false;
    const std::vector<uint8_t> white(s.row_length(), 0xFF);
    for (int r = 0; r < h; ++r) res::store_row(white, r);
    s.row_buffer = platform::HeapBlock::allocate(2u * s.row_length());
    s.patterns = app::default_patterns();
    for (auto& icon : s.tool_icons) icon = canvas::ImageBlock::create(32, 32, 0x0F);
    s.picture_open = true;
    return true;
}

}  // namespace view
