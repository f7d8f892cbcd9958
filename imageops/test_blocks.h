// Blocks the transform tests start from.
#pragma once

#include "canvas/image_block.h"

namespace imageops {

// A block with an irregular pattern and its fill bits set, so that a
// transform that treats the fill bits as pixels shows.
inline canvas::ImageBlock pattern_block(int w, int h, unsigned seed = 1) {
    canvas::ImageBlock b = *canvas::ImageBlock::create(w, h, 0xFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            b.set_pixel(x, y, ((seed >> 16) & 3) != 0);
        }
    return b;
}

}  // namespace imageops
