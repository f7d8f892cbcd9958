// Drives the SDL host for the window test: draws a known frame, shows the
// arrow pointer and reports on stdout what the program side sees.
//   ready            the window is up
//   seen X Y B       a mouse poll found a new position or buttons
//   press X Y B      a button went down at (X, Y)
//   release X Y      all buttons up again
//   key WORD         a key word (hex) was read
// Ends after reading "q", or after 60 s.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/machine.h"
#include "ui/input.h"

int main() {
    auto m = platform::boot_machine_from_environment();
    if (!m) return 2;
    platform::MachineScope scope(*m);
    m->gfx.initgraph(platform::DisplayKind::Vga);
    if (m->gfx.graphresult() != platform::grOk) return 2;
    // White screen, a black bar at (100,100)-(199,149), a white 2x2 square at (10,10).
    m->gfx.setfillstyle(platform::SOLID_FILL, 1);
    m->gfx.bar(0, 0, 639, 479);
    m->gfx.setfillstyle(platform::SOLID_FILL, 0);
    m->gfx.bar(100, 100, 199, 149);
    ui::reset_mouse();
    ui::arrow_pointer();
    ui::show_pointer();
    ui::move_pointer({320, 240});
    bool announced = false, down = false;
    ui::Point last{-1, -1};
    uint8_t last_buttons = 0;
    uint32_t start = platform::clock_ms();
    while (platform::clock_ms() - start < 60000) {
        ui::Point p;
        uint8_t b = ui::poll_mouse(p);
        if (!(p == last) || b != last_buttons) std::printf("seen %d %d %d\n", p.x, p.y, b);
        last = p;
        last_buttons = b;
        if (!announced && platform::clock_ms() - start > 300) {
            std::printf("ready\n");
            std::fflush(stdout);
            announced = true;
        }
        if (b && !down) std::printf("press %d %d %d\n", p.x, p.y, b);
        if (!b && down) std::printf("release %d %d\n", p.x, p.y);
        down = b != 0;
        if (auto w = ui::peek_key()) {
            ui::read_key();
            std::printf("key %04X\n", *w);
            if (*w == 0x1071) break;
        }
        std::fflush(stdout);
    }
    m->gfx.closegraph();
    return 0;
}
