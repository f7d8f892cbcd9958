// For in-process tests: what a script-host snapshot showed, read back from
// its raw PBM, and whether it showed a line of text where a dialog or an
// alert puts it (compared with the toolkit drawing that text itself).
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "ui/window.h"

namespace test_support {

struct Snapshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rows;  // P4 rows: 1 = black
    // True for white, as the display answers.
    bool white(int x, int y) const {
        const size_t stride = static_cast<size_t>((width + 7) / 8);
        return (rows[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) == 0;
    }
};

inline std::optional<Snapshot> read_snapshot(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Snapshot s;
    if (!(in >> magic >> s.width >> s.height) || magic != "P4") return std::nullopt;
    in.get();
    s.rows.assign(std::istreambuf_iterator<char>(in), {});
    if (s.rows.size() < static_cast<size_t>((s.width + 7) / 8) * static_cast<size_t>(s.height)) return std::nullopt;
    return s;
}

// Whether the snapshot shows `text` at (x, y): the toolkit draws the text on
// a white strip of the current display and the two are compared there. The
// display is left with the strip drawn.
inline bool shows_text(const Snapshot& snap, int x, int y, std::string_view text) {
    const int width = 8 * static_cast<int>(text.size());
    ui::fill_white(ui::make_rect(x & ~7, y, (x & ~7) + width - 1, y + 7));
    ui::draw_text(x, y, text);
    const platform::Display& d = platform::machine().display;
    for (int r = y; r < y + 8; ++r)
        for (int c = x & ~7; c < (x & ~7) + width; ++c)
            if (d.pixel(c, r) != snap.white(c, r)) return false;
    return true;
}

}  // namespace test_support
