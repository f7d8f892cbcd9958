/*
 * Builds the default pattern and brush tables at compile time and hands them out as constant
 * references. Brushes are described as runs of pixels per row, which put_brush packs into bit rows
 * behind two size words. Patterns are copied row by row from the driver kit's list into one flat
 * array.
 */
#include "state/tables.h"

#include <cstdlib>

#include "drivers/sdk/inkm_patterns.h"
#include "platform/bytes.h"

namespace app {
namespace {

// Row spans of a brush: row y holds pixels first..last.
struct Span {
    int first, last;
};

// The bits are ORed in, so the record must start as zero. `count` is h1 + 1 in each call below; a
// record has room for 16 rows, and pixels must stay within 0..15.
constexpr void put_brush(BrushTable& t, int index, int w1, int h1, const Span* rows, int count) {
    const size_t base = static_cast<size_t>(index) * kBrushRecordBytes;
    le::put16(t, base, static_cast<uint16_t>(w1));
    le::put16(t, base + 2, static_cast<uint16_t>(h1));
    // x / 8 picks one of the row's two bytes and x % 8 the bit from the left: x = 9 sets 0x40 in
    // the second byte.
    for (int y = 0; y < count; ++y)
        for (int x = rows[y].first; x <= rows[y].last; ++x)
            t[base + 4 + 2 * static_cast<size_t>(y) + static_cast<size_t>(x / 8)] |=
                static_cast<uint8_t>(0x80 >> (x % 8));
}

constexpr BrushTable make_brushes() {
    BrushTable t{};
    constexpr Span dot[] = {{0, 0}};
    put_brush(t, 0, 0, 0, dot, 1);
    constexpr Span square[] = {{0, 2}, {0, 2}, {0, 2}};
    put_brush(t, 1, 2, 2, square, 3);
    Span stroke[8]{};
    // Two pixels per row, one step right each time; row 7 holds pixels 7 and 8, hence the last
    // column 8 with a last row of 7.
    for (int y = 0; y < 8; ++y) stroke[y] = {y, y + 1};
    put_brush(t, 2, 8, 7, stroke, 8);
    Span vertical[9]{};
    for (auto& s : vertical) s = {0, 0};
    put_brush(t, 3, 0, 8, vertical, 9);
    constexpr Span horizontal[] = {{0, 7}};
    put_brush(t, 4, 7, 0, horizontal, 1);
    constexpr Span blob[] = {{5, 6}, {3, 8}, {2, 9}, {1, 10}, {1, 10}, {0, 11},
                             {0, 11}, {1, 10}, {1, 10}, {2, 9}, {3, 8}, {5, 6}};
    put_brush(t, 5, 11, 11, blob, 12);
    Span diamond[11]{};
    for (int y = 0; y < 11; ++y) {
        // Half-width grows from 0 at the top to 5 in the middle row and shrinks again: y = 2 gives
        // d = 2, pixels 3..7.
        const int d = 5 - (y < 5 ? 5 - y : y - 5);
        diamond[y] = {5 - d, 5 + d};
    }
    put_brush(t, 6, 10, 10, diamond, 11);
    constexpr Span slant[] = {{2, 2}, {1, 3}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
                              {4, 8}, {5, 9}, {6, 10}, {7, 9}, {8, 8}};
    put_brush(t, 7, 10, 10, slant, 11);
    return t;
}

// With fewer tiles the end of the table would stay zero, which draws as white.
static_assert(kInkmDefaultPatterns.size() == kPatternCount);

constexpr PatternTable make_patterns() {
    PatternTable t{};
    for (size_t i = 0; i < kInkmDefaultPatterns.size(); ++i)
        for (size_t r = 0; r < 8; ++r) t[i * 8 + r] = kInkmDefaultPatterns[i][r];
    return t;
}

constexpr PatternTable kDefaultPatterns = make_patterns();
constexpr BrushTable kDefaultBrushes = make_brushes();

}  // namespace

const PatternTable& default_patterns() { return kDefaultPatterns; }
const BrushTable& default_brushes() { return kDefaultBrushes; }

}  // namespace app
