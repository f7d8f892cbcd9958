/*
 * Copies runs of whole bytes between display memory and picture rows, one window row at a time.
 * Each transfer works out a single byte count first and uses it for every row. Rows off the
 * display, or rows that fetch returns null for, are skipped without a report, so a transfer may
 * cover only part of the window.
 */
#include "canvas/render.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"

namespace canvas {
namespace {

// The pointer stays off the screen while rows move.
struct Hidden {
    Hidden() { platform::mouse_hide(); }
    ~Hidden() { platform::mouse_show(); }
    Hidden(const Hidden&) = delete;
    Hidden& operator=(const Hidden&) = delete;
};

// Bytes of a row the window covers: never past the picture row or the display row.
size_t run_bytes(const platform::Display& d, const PictureWindow& w, int row_length) {
    const int from_picture = row_length - w.left_byte;
    const int from_display = d.bytes_per_row - w.left / 8;
    // The outer max turns a negative room into 0 before the cast, which would otherwise yield a
    // huge count. For example, width 13 needs 2 bytes, but left_byte 29 in a 30-byte row leaves 1,
    // so 1 byte moves.
    return static_cast<size_t>(std::max(0, std::min({w.width_bytes(), from_picture, from_display})));
}

uint8_t* display_at(platform::Display& d, int y, int x) {
    return d.mem.data() + static_cast<size_t>(y) * static_cast<size_t>(d.bytes_per_row) +
           static_cast<size_t>(x / 8);
}

const uint8_t* display_at(const platform::Display& d, int y, int x) {
    return d.mem.data() + static_cast<size_t>(y) * static_cast<size_t>(d.bytes_per_row) +
           static_cast<size_t>(x / 8);
}

bool on_display(const platform::Display& d, int y) { return y >= 0 && y < d.height; }

}  // namespace

void render(platform::Display& display, const PictureWindow& w, int row_length, const RowStore& rows) {
    const size_t n = run_bytes(display, w, row_length);
    if (n == 0) return;
    // Constructed after the early return, so the pointer is hidden only when there is something to
    // copy, and it comes back when the function ends.
    const Hidden hidden;
    for (int r = 0; r < w.height; ++r) {
        if (!on_display(display, w.top + r)) continue;
        const uint8_t* src = rows.fetch(w.top_row + r);
        if (!src) continue;
        std::memcpy(display_at(display, w.top + r, w.left), src + w.left_byte, n);
    }
}

void write_back(const platform::Display& display, const PictureWindow& w, int row_length,
                std::span<uint8_t> scratch, const RowStore& rows) {
    const size_t n = run_bytes(display, w, row_length);
    if (n == 0 || scratch.size() < static_cast<size_t>(row_length)) return;
    const Hidden hidden;
    for (int r = 0; r < w.height; ++r) {
        if (!on_display(display, w.top + r)) continue;
        const uint8_t* src = rows.fetch(w.top_row + r);
        if (!src) continue;
        // The full row goes into scratch first, so the bytes on either side of the window keep
        // their picture values when the whole row is stored.
        std::memcpy(scratch.data(), src, static_cast<size_t>(row_length));
        std::memcpy(scratch.data() + w.left_byte, display_at(display, w.top + r, w.left), n);
        rows.store(scratch.first(static_cast<size_t>(row_length)), w.top_row + r);
    }
}

}  // namespace canvas
