// A full-screen update of the real window: every row of a 640 x 480 display
// changed and shown at a whole scale (argument), the way the SDL host shows
// it (the window's own surface) and the way it used to (a streaming texture
// through SDL's renderer, GL when the system has it). Needs an X display:
//   xvfb-run -s "-screen 0 2600x2000x24" build/bench/present_bench
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "platform/display.h"
#include "platform/sdl_frame.h"

namespace {

platform::Display changing_display() {
    platform::Display d;
    d.reset(platform::DisplayKind::Vga);
    return d;
}

// A new picture on every row: the pattern moves by a bit each frame.
void next_frame(platform::Display& d, int n) {
    for (int y = 0; y < d.height; ++y)
        for (int b = 0; b < d.bytes_per_row; ++b) d.row(y)[b] = static_cast<uint8_t>(0x55 << ((n + y) & 1));
}

struct Window {
    SDL_Window* window = nullptr;
    explicit Window(int scale, bool accelerated) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, accelerated ? "1" : "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window = SDL_CreateWindow("present_bench", 0, 0, 640 * scale, 480 * scale, 0);
    }
    ~Window() {
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
}

void BM_WindowSurface(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Window w(scale, false);
    SDL_Surface* surface = w.window ? SDL_GetWindowSurface(w.window) : nullptr;
    if (!surface) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    platform::Display d = changing_display();
    platform::FrameScaler scaler;
    scaler.set_place({0, 0, 640 * scale, 480 * scale}, d.width);
    const uint32_t black = SDL_MapRGB(surface->format, 0, 0, 0), white = SDL_MapRGB(surface->format, 255, 255, 255);
    int n = 0;
    for (auto _ : state) {
        next_frame(d, n++);
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        scaler.draw_rows(d, surface, 0, 480 * scale, black, white);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(w.window);
        pump();
    }
}

void BM_StreamingTexture(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Window w(scale, true);
    SDL_Renderer* renderer = w.window ? SDL_CreateRenderer(w.window, -1, 0) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 480)
                 : nullptr;
    if (!texture) {
        state.SkipWithError(SDL_GetError());
        if (renderer) SDL_DestroyRenderer(renderer);
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    state.SetLabel(info.name);
    platform::Display d = changing_display();
    std::vector<uint32_t> pixels(640 * 480);
    int n = 0;
    for (auto _ : state) {
        next_frame(d, n++);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                pixels[static_cast<size_t>(y * d.width + x)] =
                    (d.row(y)[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFFFFu : 0xFF000000u;
        SDL_UpdateTexture(texture, nullptr, pixels.data(), d.width * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        pump();
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
}

BENCHMARK(BM_WindowSurface)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamingTexture)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
