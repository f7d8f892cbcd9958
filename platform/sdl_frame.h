// The window's picture of the display: the one-bit display memory scaled
// into an SDL surface by whole pixels, nearest neighbour, black and white.
// Used by the SDL host for every presentation, and by its benchmark.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace platform {

class FrameScaler {
public:
    // The display, `display_width` pixels wide, goes to `place` in the surface.
    void set_place(SDL_Rect place, int display_width);
    const SDL_Rect& place() const { return place_; }

    // Surface rows [y0, y1) of the place, from `frame`; the surface is locked
    // by the caller where it must be.
    void draw_rows(const Display& frame, SDL_Surface* surface, int y0, int y1, uint32_t black, uint32_t white);

private:
    SDL_Rect place_{0, 0, 1, 1};
    std::vector<int> columns_;  // the display column each surface column shows
    std::vector<uint32_t> row_;
};

}  // namespace platform
