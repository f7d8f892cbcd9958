/*
 * Runs the freehand tools against a simulated machine and compares the display that results, pixel
 * by pixel, with shapes worked out here rather than taken from the program's brush table. A case
 * opens a picture, copies the display, queues a script of pointer moves and calls the tool, which
 * returns once the script has let the button go. The tools work on global state (the application
 * state, the configuration, image memory), so open_picture must come first: it rebuilds all of
 * that along with the machine. Settings that a case changes therefore go after open_picture and
 * before run. Other checks read image memory, the host's log or a snapshot taken in the middle of
 * a stroke.
 */
#include "tools/brushes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/test_machine.h"
#include "resources/image_memory.h"
#include "state/config_block.h"
#include "state/state.h"
#include "state/tables.h"
#include "view/picture_window.h"
#include "view/view.h"

namespace {

using Handler = void (*)(ui::Point, uint8_t);
using PictureFn = std::function<bool(int px, int py)>;  // true: white

// The default brush shapes as the drawing-state table describes them.
bool in_default_shape(int index, int x, int y) {
    // Both ends belong to the span: {3, 8} covers six pixels, columns 3 to 8.
    struct Span {
        int from, to;
    };
    // One span a row, so the number of entries is the height of the shape, 12 here and 11 for
    // kStroke. The tests on y in cases 5 and 7 must agree with these lengths, since they are what
    // keeps the index inside the table.
    static constexpr Span kBlob[] = {{5, 6},  {3, 8},  {2, 9},  {1, 10}, {1, 10}, {0, 11},
                                     {0, 11}, {1, 10}, {1, 10}, {2, 9},  {3, 8},  {5, 6}};
    static constexpr Span kStroke[] = {{2, 2}, {1, 3}, {0, 4},  {1, 5}, {2, 6}, {3, 7},
                                       {4, 8}, {5, 9}, {6, 10}, {7, 9}, {8, 8}};
    // Callers pass a pixel's offset from the stamp's corner, which is negative for pixels left of
    // it or above it. These have to go before the switch, because y indexes the span tables and
    // several cases test only the upper bound.
    if (x < 0 || y < 0) return false;
    switch (index) {
        case 0:
            return x == 0 && y == 0;
        case 1:
            return x < 3 && y < 3;
        case 2:
            // A diagonal two pixels wide: row 3 has columns 3 and 4, and the last row, 7, has 7
            // and 8, so the shape is 9 columns wide.
            return y < 8 && (x == y || x == y + 1);
        case 3:
            return x == 0 && y < 9;
        case 4:
            return y == 0 && x < 8;
        case 5:
            return y < 12 && x >= kBlob[y].from && x <= kBlob[y].to;
        case 6: {
            if (y > 10) return false;
            // A diamond around (5, 5). The half-width d grows from 0 in row 0 to 5 in row 5 and
            // shrinks again: row 2 gives d = 5 - 3 = 2, columns 3 to 7.
            const int d = 5 - std::abs(5 - y);
            return x >= 5 - d && x <= 5 + d;
        }
        case 7:
            return y < 11 && x >= kStroke[y].from && x <= kStroke[y].to;
    }
    // An index with no case counts as an empty shape, so a brush added to the table fails the
    // tests that loop over kBrushCount until it is described here.
    return false;
}

// The fixture builds nothing in advance: a test has no machine and no window edges until it calls
// open_picture. Cases that loop call it once a round, which gives each round a fresh machine,
// clock and display.
class FreehandTest : public ::testing::Test {
  protected:
    // A w x h picture in conventional image memory, laid out in windowed
    // mode at (88, 16); `white` gives its pixels.
    void open_picture(int w, int h, const PictureFn& white) {
        // A fresh machine: its script starts empty.
        res::release_image_memory();
        // The previous picture's image memory has been released by this point, while the machine
        // it was allocated under still existed. Keep that order when changing the set-up.
        machine_.reset();
        machine_.emplace();
        app::reset_state();
        app::AppState& s = app::state();
        s.picture_width = static_cast<uint16_t>(w);
        s.picture_height = static_cast<uint16_t>(h);
        s.brushes = app::default_brushes();
        s.processor_class = 86;
        // Puts the shipped eraser sizes and spray radii back, so a case that wants others must set
        // them after open_picture.
        app::config() = app::shipped_config();
        res::choose_image_memory(1);
        // A fatal assertion returns from the function it stands in, which is why open_picture has
        // to return void.
        ASSERT_TRUE(res::allocate_image_memory(uint32_t{s.row_length()} * static_cast<uint32_t>(h),
                                               s.row_length(), static_cast<uint16_t>(h), 0, 0));
        // The rows go in before the layout below, and the display is left showing them, so the
        // copy a test takes afterwards already holds the picture.
        for (int r = 0; r < h; ++r) res::store_row(picture_row(r, white), r);
        s.row_buffer = platform::HeapBlock::allocate(2u * s.row_length());
        for (auto& icon : s.tool_icons) icon = canvas::ImageBlock::create(32, 32, 0x0F);
        s.picture_open = true;
        view::layout(0);
        const canvas::PictureWindow& win = s.window;
        // The edges are inclusive, hence the - 1: a window at 88 that is 400 wide would end at
        // column 487.
        left = win.left, top = win.top, right = win.left + win.width - 1,
        bottom = win.top + win.height - 1;
    }
    // Runs before the fixture's members are destroyed, so the image memory is given back while
    // machine_ is still alive.
    void TearDown() override {
        res::release_image_memory();
        app::config() = app::shipped_config();  // the sizes and radii the cases set
    }

    // Packs one row as image memory holds it: the leftmost pixel is in the top bit and a set bit
    // is white. Pixel 10 goes to byte 1 as 0x80 >> 2 = 0x20. Bits past the picture's width stay 0.
    // The Restore brush test also uses it to build the rows it expects to find.
    std::vector<uint8_t> picture_row(int r, const PictureFn& white) const {
        std::vector<uint8_t> row(app::state().row_length(), 0);
        for (int x = 0; x < app::state().picture_width; ++x)
            if (white(x, r))
                row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        return row;
    }

    // Runs a tool for a press at p with `button` down; `script` moves the
    // pointer and lets go.
    void run(Handler handler, ui::Point p, int button, const std::string& script) {
        // The tool polls the mouse as soon as it starts and stops when the button is up, so the
        // position and the button must be set before the call. The script must be queued by then
        // too, as the handler does not return until the stroke is over.
        tm().machine().pointer_moved(p.x, p.y);
        tm().machine().button_changed(button, true);
        tm().queue(script + "\nwait 100000\n");
        handler(p, button == 0 ? ui::kLeftButton : ui::kRightButton);
    }

    // Both edges count as inside, matching the inclusive right and bottom that open_picture
    // stores.
    bool inside_window(int x, int y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }

    // Every display pixel: painted ones show `colour` (true white), the rest
    // what `before` held.
    void expect_display(const platform::Display& before,
                        const std::function<bool(int, int)>& painted, bool colour) {
        // The whole display is compared, not just the window, so paint that strays over the frame
        // or the tool icons is caught as well.
        const platform::Display& d = tm().display();
        int wrong = 0;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                const bool want = painted(x, y) ? colour : before.pixel(x, y);
                // The && order matters: wrong goes up only on a mismatch, and only the first five
                // are printed, while the check after the loop reports the full count. The message
                // names the colour found: if white was wanted and the pixels differ, the pixel is
                // black.
                if (d.pixel(x, y) != want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is "
                                  << (want ? "black" : "white");
            }
        EXPECT_EQ(wrong, 0);
    }

    // Lists the black pixels inside the window, row by row. They stand for the tool's marks only
    // if the picture was opened all white.
    std::vector<ui::Point> black_pixels() {
        std::vector<ui::Point> out;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (!tm().display().pixel(x, y))
                    out.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
        return out;
    }

    platform::TestMachine& tm() { return *machine_; }

    // Optional so that open_picture can replace the machine in the middle of a test. tm()
    // dereferences it unchecked and may be called only after open_picture.
    std::optional<platform::TestMachine> machine_;
    // Screen coordinates of the window's edge pixels. They are 0 until open_picture sets them, so
    // a case table built from them has to come after a first open_picture.
    int left = 0, top = 0, right = 0, bottom = 0;
};

const PictureFn kWhite = [](int, int) { return true; };
const PictureFn kBlack = [](int, int) { return false; };

// --- Brush ---

TEST_F(FreehandTest, APressWithoutMovementStampsTheBrushShapeOnce) {
    // The left button paints black on a white picture and the right one white on a black picture;
    // with the colours the other way round the stamp would not show.
    for (int button : {0, 1}) {
        for (int shape = 0; shape < app::kBrushCount; ++shape) {
            SCOPED_TRACE(::testing::Message()
                         << "shape " << shape << (button ? " right" : " left"));
            open_picture(400, 300, button ? kBlack : kWhite);
            app::state().current_brush = static_cast<int16_t>(shape);
            // Has to be a copy, not a reference, or it would change along with the display during
            // the stroke.
            const platform::Display before = tm().display();
            // Column 203 is not a multiple of 8 (203 % 8 = 3), so the stamp starts inside a
            // display byte and the shifting of the brush is tested too.
            const ui::Point p{203, 101};
            run(tools::brush_tool, p, button, "up " + std::string(button ? "right" : "left"));
            expect_display(
                before, [&](int x, int y) { return in_default_shape(shape, x - p.x, y - p.y); },
                button == 1);
            EXPECT_TRUE(app::state().window_dirty);
            res::release_image_memory();
        }
    }
}

TEST_F(FreehandTest, ADragPaintsTheStampsAlongThePath) {
    open_picture(400, 300, kWhite);
    app::state().current_brush = 1;  // 3 x 3
    const platform::Display before = tm().display();
    // Right 10, down 6, then 4 at 45 degrees.
    run(tools::brush_tool, {150, 100}, 0, "move 160 100\nmove 160 106\nmove 164 110\nup left");
    // The expected path has a stamp at every pixel, since the tool joins the pointer positions
    // with lines. Corners such as (160, 100) are listed twice, which does no harm: painting the
    // same black again changes nothing.
    std::vector<ui::Point> stamps;
    for (int x = 150; x <= 160; ++x) stamps.push_back({static_cast<int16_t>(x), 100});
    for (int y = 100; y <= 106; ++y) stamps.push_back({160, static_cast<int16_t>(y)});
    for (int i = 0; i <= 4; ++i)
        stamps.push_back({static_cast<int16_t>(160 + i), static_cast<int16_t>(106 + i)});
    expect_display(
        before,
        [&](int x, int y) {
            for (ui::Point s : stamps)
                if (in_default_shape(1, x - s.x, y - s.y)) return true;
            return false;
        },
        false);
}

TEST_F(FreehandTest, AOnePixelBrushLeavesAnUnbrokenLineThatReachesEveryPointerPosition) {
    open_picture(400, 300, kWhite);
    app::state().current_brush = 0;
    // A flat and a steep segment, then single diagonal steps.
    run(tools::brush_tool, {150, 100}, 0,
        "move 171 108\nmove 166 125\nmove 167 126\nmove 168 127\nup left");
    const auto black = black_pixels();
    auto is_black = [&](int x, int y) { return !tm().display().pixel(x, y); };
    // The single diagonal steps are the delicate ones. From (166, 125) to (167, 126) both deltas
    // are 1, so the error starts at 0 and reaches 1, which does not pass the major delta. Only x
    // moves, and it is stamp_line's last-step correction that brings y to 126.
    for (auto [x, y] : {std::pair{150, 100}, {171, 108}, {166, 125}, {167, 126}, {168, 127}})
        EXPECT_TRUE(is_black(x, y)) << x << "," << y;
    // Flat segment: one pixel per column, never more than a pixel off the ideal line.
    for (int x = 150; x <= 171; ++x) {
        int n = 0;
        for (int y = 100; y <= 108; ++y)
            if (is_black(x, y)) {
                ++n;
                // The error starts at 21 / 2 = 10 and gains 8 a column: 18, then 26, which passes
                // 21 and moves y down at column 152. The ideal line is at 2 * 8 / 21 = 0.76 there,
                // so the pixel is 0.24 off.
                EXPECT_LT(std::abs((y - 100) - (x - 150) * 8.0 / 21.0), 1.0) << x << "," << y;
            }
        EXPECT_EQ(n, 1) << "column " << x;
    }
    // Steep segment: one pixel per row 109..124.
    for (int y = 109; y <= 124; ++y) {
        int n = 0;
        for (int x = 160; x <= 175; ++x) n += is_black(x, y);
        EXPECT_EQ(n, 1) << "row " << y;
    }
    // 22 columns from 150 to 171, then 17 further rows from 109 to 125, then the two diagonal
    // steps. A stray pixel anywhere in the window breaks the sum.
    EXPECT_EQ(black.size(), 22u + 17u + 2u);
}

TEST_F(FreehandTest, LeftShiftKeepsTheBrushOnThePressRow) {
    open_picture(400, 300, kWhite);
    app::state().current_brush = 4;  // 8 x 1
    const platform::Display before = tm().display();
    // Shift is let go only after the button; freed earlier, the last position could leave the
    // press row and draw a line down to it.
    run(tools::brush_tool, {150, 100}, 0,
        "hold lshift\nmove 180 130\nmove 200 90\nup left\nfree lshift");
    // The last stamp starts at column 200 and is 8 wide, so the ink ends at 207.
    expect_display(
        before, [](int x, int y) { return y == 100 && x >= 150 && x <= 207; }, false);
}

TEST_F(FreehandTest, TheBrushStaysWhollyInsideTheWindow) {
    // Opened once just to set the window's edges for the table below; each case then opens its own
    // picture of the same size.
    open_picture(400, 300, kWhite);
    struct Case {
        int shape, px, py, to_x, to_y, want_x,
            want_y;  // press, where the drag goes, the stamp's top-left
    };
    // Presses up to 4 pixels outside the window still reach the tools.
    const Case cases[] = {
        {4, right - 2, top + 50, right + 3, top + 50, right - 7,
         top + 50},  // its right edge touches the window's
        {3, left + 60, bottom, left + 60, bottom + 3, left + 60, bottom - 8},
        {5, left - 4, top - 4, left - 4, top - 2, left, top},
        {5, right + 3, bottom + 3, right - 5, bottom + 3, right - 11, bottom - 11},
    };
    // In each case the press and the end of the drag are clamped to the same corner, so exactly
    // one stamp is expected. For the 8 x 1 brush the corner may go no further right than right -
    // 7, and both right - 2 and right + 3 end up there.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << " at " << c.px << "," << c.py);
        open_picture(400, 300, kWhite);
        app::state().current_brush = static_cast<int16_t>(c.shape);
        const platform::Display before = tm().display();
        run(tools::brush_tool, {static_cast<int16_t>(c.px), static_cast<int16_t>(c.py)}, 0,
            "move " + std::to_string(c.to_x) + " " + std::to_string(c.to_y) + "\nup left");
        expect_display(
            before,
            [&](int x, int y) { return in_default_shape(c.shape, x - c.want_x, y - c.want_y); },
            false);
        res::release_image_memory();
    }
}

TEST_F(FreehandTest, ABrushLargerThanTheWindowPaintsOnlyInsideIt) {
    open_picture(5, 4, kWhite);
    app::state().current_brush = 5;  // 12 x 12
    const platform::Display before = tm().display();
    run(tools::brush_tool, {static_cast<int16_t>(left + 2), static_cast<int16_t>(top + 1)}, 0,
        "move 120 40\nup left");
    // The brush is cut to the window's size, which leaves its corner a single place, (left, top),
    // wherever the pointer goes. What remains is the shape's own top-left part: row 1 spans
    // columns 3 to 8, and a window 5 wide keeps 3 and 4 of them.
    expect_display(
        before,
        [&](int x, int y) { return inside_window(x, y) && in_default_shape(5, x - left, y - top); },
        false);
}

// --- Write-back ---

TEST_F(FreehandTest, OnlyTheRestoreBrushLeavesImageMemoryAsItWas) {
    const struct {
        const char* name;
        Handler handler;
        bool writes_back;
    } cases[] = {{"brush", tools::brush_tool, true},
                 {"airbrush", tools::airbrush_tool, true},
                 {"eraser", tools::eraser_tool, true},
                 {"restore", tools::restore_brush_tool, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_picture(400, 300, kWhite);
        // An earlier action left a black pixel far from the stroke.
        tm().display().set_pixel(left + 300, top + 200, false);
        // The pixel was set on the display alone, so the flag is needed to make the tools that
        // write back copy the window into image memory.
        app::state().window_dirty = true;
        run(c.handler, {150, 100}, 0, "wait 20\nup left");
        const uint8_t stored = res::fetch_row(200)[300 / 8];
        // The view is not scrolled, so window offset (300, 200) is also the picture pixel. Image
        // memory began all white; the bit is 0 only if the black pixel was written back. 300 is
        // byte 37, bit mask 0x80 >> 4 = 0x08.
        EXPECT_EQ((stored & (0x80 >> (300 % 8))) == 0, c.writes_back);
        EXPECT_TRUE(app::state().window_dirty);
        res::release_image_memory();
    }
}

// --- Eraser ---

TEST_F(FreehandTest, TheEraserWipesASquareOfTheButtonsSizePlusOne) {
    open_picture(400, 300, kBlack);
    struct Case {
        const char* name;
        int button, left_size, right_size, px, py;
        canvas::Rect want;
    };
    // The size is added to the clamped corner and both ends are wiped, so size 8 at column 200
    // clears 200 to 208. At right - 3 the far corner is clamped to the edge and four columns
    // remain. A press at left - 4 first moves to left, so the square still reaches left + 16.
    const Case cases[] = {
        {"left", 0, 8, 16, 200, 100, {200, 100, 208, 108}},
        {"right", 1, 8, 16, 200, 100, {200, 100, 216, 116}},
        {"configured left", 0, 3, 16, 200, 100, {200, 100, 203, 103}},
        {"bottom-right corner",
         0,
         8,
         16,
         right - 3,
         bottom - 3,
         {right - 3, bottom - 3, right, bottom}},
        {"outside the top-left", 1, 8, 16, left - 4, top - 2, {left, top, left + 16, top + 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_picture(400, 300, kBlack);
        // Set after open_picture, which would otherwise put the shipped sizes back.
        app::config().set_word(app::Word::EraserLeft, static_cast<uint16_t>(c.left_size));
        app::config().set_word(app::Word::EraserRight, static_cast<uint16_t>(c.right_size));
        const platform::Display before = tm().display();
        run(tools::eraser_tool, {static_cast<int16_t>(c.px), static_cast<int16_t>(c.py)}, c.button,
            c.button ? "up right" : "up left");
        expect_display(
            before,
            [&](int x, int y) {
                return x >= c.want.x1 && x <= c.want.x2 && y >= c.want.y1 && y <= c.want.y2;
            },
            true);
        res::release_image_memory();
    }
}

TEST_F(FreehandTest, TheEraserWipesOnlyWhereThePointerWasSeen) {
    open_picture(400, 300, kBlack);
    const platform::Display before = tm().display();
    // The second move with left Shift stays on the press row.
    run(tools::eraser_tool, {200, 100}, 0,
        "move 240 100\nhold lshift\nmove 280 150\nup left\nfree lshift");
    expect_display(
        before,
        [](int x, int y) {
            // Unlike the brush, the eraser does not join the positions it polls: it wipes a square
            // at 200, 240 and 280 and leaves the gaps, such as columns 209 to 239, black.
            if (y < 100 || y > 108) return false;
            return (x >= 200 && x <= 208) || (x >= 240 && x <= 248) || (x >= 280 && x <= 288);
        },
        true);
}

TEST_F(FreehandTest, TheEraserShowsItsFrameWhileHeld) {
    open_picture(400, 300, kWhite);
    // The snapshot is taken between two moves, while the button is still down, since the frame is
    // on the screen only during the stroke.
    const std::string snap = ::testing::TempDir() + "eraser_frame.pbm";
    run(tools::eraser_tool, {200, 100}, 0,
        "move 201 100\nsnap " + snap + "\nmove 202 100\nup left");
    // The snap shows the frame of the square at (201, 100): black on its outline, white inside.
    FILE* f = std::fopen(snap.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char magic[3] = {};
    int w = 0, h = 0;
    ASSERT_EQ(std::fscanf(f, "%2s %d %d", magic, &w, &h), 3);
    // Takes the single white-space byte that ends the header; left in place, it would shift every
    // pixel by a byte.
    std::fgetc(f);
    std::vector<uint8_t> pbm(static_cast<size_t>((w + 7) / 8 * h));
    ASSERT_EQ(std::fread(pbm.data(), 1, pbm.size(), f), pbm.size());
    std::fclose(f);
    auto black = [&](int x, int y) {
        return (pbm[static_cast<size_t>(y * ((w + 7) / 8) + x / 8)] >> (7 - x % 8)) & 1;
    };
    // The square runs from (201, 100) to (209, 108). The points are two opposite corners, the
    // middle of the top edge, the inside, and column 210, one past the right edge.
    EXPECT_TRUE(black(201, 100));
    EXPECT_TRUE(black(209, 108));
    EXPECT_TRUE(black(205, 100));
    EXPECT_FALSE(black(205, 104));
    EXPECT_FALSE(black(210, 104));
    // Afterwards every frame is gone: the window is white.
    EXPECT_TRUE(black_pixels().empty());
}

// --- Airbrush ---

TEST_F(FreehandTest, TheAirbrushSpraysInsideItsRadius) {
    struct Case {
        const char* name;
        int button, line_width, radius;
        bool beyond_small;  // some dots land beyond the small radius
    };
    // Only line width 3 selects the large radius; 0 and 1 both use the small one. The radii are
    // those of the shipped configuration, which open_picture has just restored.
    const Case cases[] = {{"thin", 0, 1, 6, false},
                          {"no line", 0, 0, 6, false},
                          {"thick", 0, 3, 12, true},
                          {"right", 1, 1, 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_picture(400, 300, c.button ? kBlack : kWhite);
        app::state().line_width = static_cast<int16_t>(c.line_width);
        const ui::Point centre{250, 150};
        run(tools::airbrush_tool, centre, c.button,
            std::string("wait 2000\n") + (c.button ? "up right" : "up left"));
        int dots = 0;
        bool beyond = false;
        for (int y = 0; y < tm().display().height; ++y)
            for (int x = 0; x < tm().display().width; ++x) {
                const bool sprayed =
                    inside_window(x, y) && tm().display().pixel(x, y) == (c.button == 1);
                if (!sprayed) continue;
                ++dots;
                const double r = std::hypot(x - centre.x, y - centre.y);
                // Strictly less: for radius 6 the distance is a draw % 600 in hundredths, at most
                // 5.99, and the offsets are cut towards zero, so a dot never lands further out
                // than its distance.
                EXPECT_LT(r, c.radius) << x << "," << y;
                beyond = beyond || r >= 6;
            }
        EXPECT_GT(dots, 20);
        EXPECT_EQ(beyond, c.beyond_small);
        res::release_image_memory();
    }
}

TEST_F(FreehandTest, TheAirbrushSpraysNothingOutsideTheWindow) {
    open_picture(400, 300, kWhite);
    const platform::Display before = tm().display();
    // The pointer is outside the window's top-left corner; the spray centres on the corner.
    run(tools::airbrush_tool, {static_cast<int16_t>(left - 4), static_cast<int16_t>(top - 3)}, 0,
        "wait 2000\nup left");
    int dots = 0;
    const platform::Display& d = tm().display();
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            if (d.pixel(x, y) == before.pixel(x, y)) continue;
            ASSERT_TRUE(inside_window(x, y)) << x << "," << y;
            EXPECT_LT(std::hypot(x - left, y - top), 6.0);
            ++dots;
        }
    // The spray centres on a corner, so about three quarters of the directions point outside and
    // those dots are dropped; hence a lower minimum than in the test above.
    EXPECT_GT(dots, 5);
}

TEST_F(FreehandTest, TheSprayRepeatsForTheSameClock) {
    auto spray = [&](uint32_t start_ms) {
        open_picture(400, 300, kWhite);
        // Moves the new machine's clock on before the tool starts, because the tool takes its seed
        // from the clock as it begins.
        platform::delay_ms(start_ms);
        run(tools::airbrush_tool, {250, 150}, 0, "wait 500\nup left");
        // Returned by value: the next call destroys this machine and its display memory.
        return tm().display().mem;
    };
    const auto first = spray(0), again = spray(0), later = spray(37);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, later) << "the generator is seeded from the clock";
}

TEST_F(FreehandTest, TheAirbrushPacesItsDotsByProcessorClass) {
    struct Case {
        uint16_t processor;
        int line_width;
        int pause_ms;
    };
    const Case cases[] = {{86, 1, 0},  {286, 3, 0},  {386, 1, 2},
                          {386, 3, 1}, {486, 1, 12}, {486, 3, 6}};
    constexpr int kHoldMs = 1300;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.processor << " line width " << c.line_width);
        open_picture(400, 300, kWhite);
        app::AppState& s = app::state();
        s.processor_class = c.processor;
        s.line_width = static_cast<int16_t>(c.line_width);
        // A wide spray, so that few dots land on the same pixel.
        app::config().set_word(app::Word::AirbrushSmall, 100);
        app::config().set_word(app::Word::AirbrushLarge, 100);
        // (288, 166) is pixel (200, 150) of a window at (88, 16), the middle of the picture, so a
        // spray of radius 100 loses no dots at the edges.
        run(tools::airbrush_tool, {288, 166}, 0, "wait " + std::to_string(kHoldMs) + "\nup left");
        // Each try takes its pause and the poll's millisecond.
        const int tries = kHoldMs / (c.pause_ms + 1);
        const auto dots = static_cast<int>(black_pixels().size());
        EXPECT_LE(dots, tries + 2);
        // Dots may share a pixel, so a fifth may be missing. With a pause of 2 there are 1300 / 3
        // = 433 tries, and 346 to 435 black pixels pass.
        EXPECT_GE(dots, tries * 8 / 10);
        res::release_image_memory();
    }
}

// --- Restore brush ---

bool stored_white(int px, int py) {
    // An uneven pattern, so that pixels fetched from the wrong place show up as differences. Pixel
    // (3, 2) gives 1 + 1 + 6 = 8, and 8 % 3 = 2 makes it white; pixel (0, 0) gives 0, black.
    return ((px / 3 + py / 2 + (px * py) % 7) % 3) != 0;
}

TEST_F(FreehandTest, TheRestoreBrushPaintsBackImageMemoryUnderTheBrushOnly) {
    for (int button : {0, 1}) {
        SCOPED_TRACE(button ? "right" : "left");
        open_picture(1024, 1024, stored_white);
        app::AppState& s = app::state();
        // A scrolled view, so screen and picture coordinates differ.
        s.window.top_row = 37;
        s.window.left_byte = 3;
        view::render_window();
        // A thick line drawn since the last write-back.
        platform::Graphics& g = tm().machine().gfx;
        g.setcolor(0);
        g.setlinestyle(platform::SOLID_LINE, 0, platform::THICK_WIDTH);
        // Falls 0.8 of a pixel per column, so it passes through all three stamps: at column 203 it
        // is at about row 142, and the first stamp covers rows 141 to 152.
        g.line(150, 100, 400, 300);
        s.window_dirty = true;
        s.current_brush = 5;
        const platform::Display before = tm().display();
        const ui::Point stamps[] = {{203, 141}, {231, 163}, {262, 190}};
        run(tools::restore_brush_tool, stamps[0], button,
            button ? "move 231 163\nmove 262 190\nup right"
                   : "move 231 163\nmove 262 190\nup left");
        const platform::Display& d = tm().display();
        int wrong = 0;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                bool under = false;
                // Only the polled positions are restored, not the path between them. The tool
                // paints a position when the pointer leaves it, and the last one on release, which
                // makes three separate stamps.
                for (ui::Point a : stamps) under = under || in_default_shape(5, x - a.x, y - a.y);
                const bool want =
                    under ? stored_white(x - left + 24, y - top + 37) : before.pixel(x, y);
                if (d.pixel(x, y) != want && ++wrong <= 5) ADD_FAILURE() << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        // The line crossed the brush: some of its pixels came back, the rest stayed.
        EXPECT_NE(d.mem, before.mem);
        // Image memory still holds the picture as it was.
        for (int r = 0; r < 1024; r += 7) {
            const auto want = picture_row(r, stored_white);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), res::fetch_row(r))) << "row " << r;
        }
        EXPECT_TRUE(s.window_dirty);
        const auto& log = tm().host().log_lines();
        const auto brush_at = std::find(log.begin(), log.end(), "pointer brush");
        ASSERT_NE(brush_at, log.end());
        // The search starts at the brush entry, so the arrow must have come back after the brush
        // shape was set, not merely at some time before.
        EXPECT_NE(std::find(brush_at, log.end(), "pointer arrow"), log.end());
        EXPECT_EQ(tm().machine().mouse.show_count, -1) << "the pointer is as hidden as before";
        res::release_image_memory();
    }
}

TEST_F(FreehandTest, TheRestoreBrushWithoutMemoryReportsAndPaintsNothing) {
    open_picture(400, 300, stored_white);
    // Changed on the display only. In a window at (88, 16) this is picture pixel (112, 134), which
    // stored_white makes white (37 + 67 + 0 = 104, 104 % 3 = 2), so a restore covering it would
    // show.
    tm().display().set_pixel(200, 150, false);
    const platform::Display before = tm().display();
    // Shrinks the heap to what is already in use, so the tool's first allocation fails. It must
    // follow open_picture, which needs memory for the picture itself.
    tm().machine().heap.set_size(tm().machine().heap.taken());
    run(tools::restore_brush_tool, {200, 150}, 0, "up left\nkey Enter");
    EXPECT_EQ(tm().display().mem, before.mem) << "the alert came and went; nothing was restored";
    const auto& log = tm().host().log_lines();
    // The tool changes the pointer shape only after its memory is secured, so a failed start must
    // leave no such entry.
    EXPECT_EQ(std::find(log.begin(), log.end(), "pointer brush"), log.end());
    EXPECT_TRUE(tm().machine().keyboard.buffer.empty()) << "the alert read Enter";
}

// Needs no machine or picture, since brush_pointer works from the record alone; hence a plain TEST
// outside the fixture.
TEST(BrushPointer, ShowsTheBrushInWhiteWithItsHotSpotAtTheTopLeft) {
    const auto& table = app::default_brushes();
    for (int shape = 0; shape < app::kBrushCount; ++shape) {
        SCOPED_TRACE(shape);
        const auto p = tools::brush_pointer(std::span<const uint8_t, app::kBrushRecordBytes>(
            table.data() + static_cast<size_t>(shape) * app::kBrushRecordBytes,
            app::kBrushRecordBytes));
        EXPECT_EQ(p.hot_x, 0);
        EXPECT_EQ(p.hot_y, 0);
        for (int y = 0; y < 16; ++y) {
            uint16_t word = 0;
            for (int x = 0; x < 16; ++x)
                if (in_default_shape(shape, x, y))
                    word = static_cast<uint16_t>(word | (0x8000 >> x));
            // The leftmost pixel is the top bit, so the one-pixel brush gives 0x8000 in row 0 and
            // a screen mask of 0x7FFF. The screen mask is ANDed in and the pointer mask XORed,
            // which turns brush pixels white and leaves the others as they were.
            EXPECT_EQ(p.pointer_mask[static_cast<size_t>(y)], word) << "row " << y;
            EXPECT_EQ(p.screen_mask[static_cast<size_t>(y)], static_cast<uint16_t>(~word))
                << "row " << y;
        }
    }
}

}  // namespace
