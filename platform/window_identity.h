// The window as the desktop knows it: the class its desktop entry names
// (StartupWMClass) and the program's icon, the hicolor icon's own art.
#pragma once

struct SDL_Window;

namespace platform {

inline constexpr const char* kWindowClass = "inkwellington";

// Before the first window is made: its class (WM_CLASS on X11).
void name_window_class();
// The program's icon on `window`, at twice the art's size.
void set_window_icon(SDL_Window* window);

}  // namespace platform
