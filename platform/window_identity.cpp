/*
 * Hands the desktop a window class and an icon; the icon is scaled up in memory from rows of
 * characters and passed to SDL.
 */
#include "platform/window_identity.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "window_icon_art.h"

namespace platform {

namespace {
constexpr int kIconScale = 2;
}

void name_window_class() {
    // The user's own choice of class stays.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
}

void set_window_icon(SDL_Window* window) {
    constexpr int side = kWindowIconSide * kIconScale;
    std::vector<uint32_t> argb(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const char c = kWindowIconRows[y / kIconScale][x / kIconScale];
            // Hash is opaque black, dot opaque white, the rest transparent.
            argb[static_cast<size_t>(y) * side + x] = c == '#' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : 0x00FFFFFFu;
        }
    // The surface borrows argb's pixels instead of copying them, so the vector must outlive it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), side, side, 32, side * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;  // a window without its icon still works
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
}

}  // namespace platform
