/*
 * Splits nearest-neighbour scaling into a column table, rebuilt per placement, and a row buffer
 * refilled while drawing, so set_place must run before draw_rows and again whenever the place or
 * display width changes.
 */
#include "platform/sdl_frame.h"

#include <cstring>

namespace platform {

void FrameScaler::set_place(SDL_Rect place, int display_width) {
    place_ = place;
    columns_.resize(static_cast<size_t>(place.w));
    // With 640 columns shown across 1280, x = 5 gives column 2; a zero width skips the loop and
    // its division.
    for (int x = 0; x < place.w; ++x)
        columns_[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * display_width / place.w);
    row_.resize(static_cast<size_t>(place.w));
}

void FrameScaler::draw_rows(const Display& frame, SDL_Surface* surface, int y0, int y1, uint32_t black,
                            uint32_t white) {
    const int bytes = surface->format->BytesPerPixel;
    // No row inside the place maps to -1, so the first one is scaled afresh on each call.
    int drawn = -1;
    for (int y = y0; y < y1; ++y) {
        // Rows count from the place's top: with place_.y 10 and 350 rows shown over 700, y = 12
        // and 13 both give row 1.
        const int sy = static_cast<int>(int64_t{y - place_.y} * frame.height / place_.h);
        if (sy != drawn) {
            // A display row scaled once; the surface rows it covers copy it.
            const uint8_t* src = frame.row(sy);
            for (size_t x = 0; x < row_.size(); ++x) {
                // The highest bit is leftmost: column 10 tests 0x20 in byte 1.
                const int c = columns_[x];
                row_[x] = (src[c >> 3] & (0x80 >> (c & 7))) ? white : black;
            }
            drawn = sy;
        }
        uint8_t* out = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch +
                       static_cast<size_t>(place_.x) * bytes;
        if (bytes == 4) {
            std::memcpy(out, row_.data(), row_.size() * 4);
        } else {
            // Narrower pixels: the low bytes of each mapped value, in memory order.
            for (size_t x = 0; x < row_.size(); ++x) {
                const uint32_t v = row_[x];
                // Big-endian machines store the low bytes last, so a 2-byte pixel starts at offset
                // 2.
                std::memcpy(out + x * bytes,
                            reinterpret_cast<const uint8_t*>(&v) + (SDL_BYTEORDER == SDL_BIG_ENDIAN ? 4 - bytes : 0),
                            static_cast<size_t>(bytes));
            }
        }
    }
}

}  // namespace platform
