/*
 * Turns character drawings held in the source into black-and-white picture blocks for the scroll
 * bars and the alert. Each accessor builds its block on the first call, in a function-local
 * static, and returns a reference to that same block from then on. Only the up arrow is drawn by
 * hand; the other three directions are computed from its finished block, so an edit to its art
 * changes all four.
 */
#include "ui/pictures.h"

#include <array>
#include <string_view>

namespace ui {
namespace {

// Rows of '#' (black) and '.' (white).
template <size_t N>
canvas::ImageBlock from_art(const std::array<std::string_view, N>& rows, bool inverted) {
    // The width comes from the first row alone, so the rows of a drawing must all have its length;
    // a shorter one would keep the 0xFF fill at its right end.
    auto b = *canvas::ImageBlock::create(static_cast<int>(rows[0].size()), static_cast<int>(N), 0xFF);
    for (size_t y = 0; y < N; ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            b.set_pixel(static_cast<int>(x), static_cast<int>(y), (rows[y][x] == '#') == inverted);
    return b;
}

constexpr std::array<std::string_view, 16> kThumb{
    "################", "#..............#", "#..............#", "#..............#",
    "#..............#", "#..............#", "#..............#", "#..............#",
    "#..............#", "#..............#", "#..............#", "#..............#",
    "#..............#", "#..............#", "#..............#", "################",
};

constexpr std::array<std::string_view, 16> kUp{
    "################", "#..............#", "#......##......#", "#.....#..#.....#",
    "#....#....#....#", "#...#......#...#", "#..#........#..#", "#.####....####.#",
    "#....#....#....#", "#....#....#....#", "#....#....#....#", "#....#....#....#",
    "#....######....#", "#..............#", "#..............#", "################",
};

// The other arrows are the up arrow turned.
canvas::ImageBlock turned(const canvas::ImageBlock& up, int quarter) {
    auto b = *canvas::ImageBlock::create(16, 16, 0xFF);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // (sx, sy) is the source pixel for target (x, y), so the formulas run backwards from
            // the target. The up arrow's tip is at column 7, row 2: for quarter 1, target (13, 7)
            // reads sx = 7, sy = 15 - 13 = 2, which puts the tip near the right edge.
            int sx = x, sy = y;
            if (quarter == 1) sx = y, sy = 15 - x;       // right: up turned clockwise
            // This is a top-to-bottom mirror, not a half turn; the two agree only while the up
            // arrow's art is symmetric from left to right.
            if (quarter == 2) sx = x, sy = 15 - y;       // down
            if (quarter == 3) sx = 15 - y, sy = x;       // left
            b.set_pixel(x, y, up.pixel(sx, sy));
        }
    return b;
}

constexpr std::array<std::string_view, 32> kAlert{
    "................................",
    "...............##...............",
    "..............####..............",
    "..............#..#..............",
    ".............##..##.............",
    ".............#....#.............",
    "............##....##............",
    "............#......#............",
    "...........##..##..##...........",
    "...........#..####..#...........",
    "..........##..####..##..........",
    "..........#...####...#..........",
    ".........##...####...##.........",
    ".........#....####....#.........",
    "........##....####....##........",
    "........#.....####.....#........",
    ".......##.....####.....##.......",
    ".......#......####......#.......",
    "......##.......##.......##......",
    "......#........##........#......",
    ".....##..................##.....",
    ".....#.........##.........#.....",
    "....##........####........##....",
    "....#.........####.........#....",
    "...##..........##..........##...",
    "...#........................#...",
    "..##........................##..",
    "..############################..",
    "..############################..",
    "................................",
    "................................",
    "................................",
};

}  // namespace

const canvas::ImageBlock& thumb_picture() {
    static const canvas::ImageBlock b = from_art(kThumb, false);
    return b;
}
const canvas::ImageBlock& up_arrow_picture() {
    static const canvas::ImageBlock b = from_art(kUp, false);
    return b;
}
const canvas::ImageBlock& right_arrow_picture() {
    // Going through the accessor makes sure the up arrow is built before it is turned.
    static const canvas::ImageBlock b = turned(up_arrow_picture(), 1);
    return b;
}
const canvas::ImageBlock& down_arrow_picture() {
    static const canvas::ImageBlock b = turned(up_arrow_picture(), 2);
    return b;
}
const canvas::ImageBlock& left_arrow_picture() {
    static const canvas::ImageBlock b = turned(up_arrow_picture(), 3);
    return b;
}
const canvas::ImageBlock& alert_picture() {
    // With true, '#' becomes a set bit and '.' a clear one, so the "not" operation brings out
    // black strokes on white.
    static const canvas::ImageBlock b = from_art(kAlert, true);
    return b;
}

}  // namespace ui
