/*
 * Draws figures through Graphics into an in-memory display and checks the bits that come out,
 * either against a formula for each pixel or against a second drawing of the same figure. Most
 * tests use a fixture holding one display and one Graphics already in VGA mode, while the mode
 * tests build their own pair so that they can vary the adapter. Resetting the display directly
 * clears the picture but leaves the settings inside Graphics alone, so colour, write mode, line
 * thickness, fill and viewport carry over from one table row to the next until a test sets them
 * again. The expected values are worked out here from absolute screen coordinates, whereas the
 * drawing calls take viewport coordinates.
 */
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using platform::Display;
using platform::DisplayKind;
using platform::Graphics;
using platform::Point16;

// Both corners are inclusive, as in the drawing calls. A box with right below left, such as {0, 0,
// -1, -1}, holds no pixel at all, because no x is both >= 0 and <= -1. The defaulted comparison is
// what lets EXPECT_EQ compare whole boxes.
struct Box {
    int left, top, right, bottom;
    bool operator==(const Box&) const = default;
};

// The white pixels of a display, and a few ways of looking at them.
struct Pixels {
    // A reference, not a copy: Pixels{d} looks at the display as it is when a method runs, so it
    // costs nothing to build afresh after each drawing call.
    const Display& d;

    // Adds up the set bits of the whole memory, one bit being one pixel. It ignores coordinates,
    // so a stray pixel anywhere on the display changes the result.
    int count() const {
        int n = 0;
        for (uint8_t b : d.mem) n += std::popcount(b);
        return n;
    }
    // Bounding box of the white pixels ({0, 0, -1, -1} when there are none).
    Box bounds() const {
        // Starts inside out, with left and top past the far edge and right and bottom at -1, so
        // the first white pixel sets all four sides through min and max.
        Box b{d.width, d.height, -1, -1};
        for (int y = 0; y < d.height; ++y) {
            for (int i = 0; i < d.bytes_per_row; ++i) {
                // Byte i holds columns 8 * i to 8 * i + 7, so a zero byte rules out eight pixels
                // at once. The tests scan the display hundreds of times, mostly black.
                if (d.row(y)[i] == 0) continue;
                for (int x = 8 * i; x < 8 * i + 8; ++x) {
                    if (!d.pixel(x, y)) continue;
                    b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x),
                         std::max(b.bottom, y)};
                }
            }
        }
        // right is still -1 only when no white pixel was met; the fixed empty box then replaces
        // the inside-out start values, which depend on the display's size.
        return b.right < 0 ? Box{0, 0, -1, -1} : b;
    }
};

// A VGA machine in graphics mode.
class GraphicsTest : public ::testing::Test {
  protected:
    // initgraph brings the settings to their defaults (white, copy, thin, solid fill, whole
    // screen), and many tests draw without setting them first.
    GraphicsTest() : g(d, DisplayKind::Vga) { g.initgraph(DisplayKind::Vga); }

    // Fills the display with a fixed irregular picture, so that XOR mistakes
    // cannot hide behind an all-black screen.
    void scribble() {
        // The seed is fixed, so each call paints the same picture and a failure can be repeated.
        // The arithmetic wraps modulo 2^32, and the byte comes from bits 16 to 23 because the low
        // bits of such a generator repeat after a few steps.
        uint32_t s = 12345;
        for (auto& b : d.mem) {
            s = s * 1103515245u + 12345u;
            b = static_cast<uint8_t>(s >> 16);
        }
    }

    // Must stay declared before g: members are built in this order, and g keeps a reference to d
    // that the constructor uses at once through initgraph.
    Display d;
    Graphics g;
};

// --- line -----------------------------------------------------------------

struct LineCase {
    // End points in viewport coordinates, which equal screen coordinates in the tests that use
    // this table because the viewport is the whole screen.
    int x1, y1, x2, y2;
};

// Every octant, both directions of each, the axes and the diagonals.
const LineCase kLines[] = {
    {100, 100, 130, 110}, {100, 100, 110, 130}, {100, 100, 90, 130},  {100, 100, 70, 110},
    {100, 100, 70, 90},   {100, 100, 90, 70},   {100, 100, 110, 70},  {100, 100, 130, 90},
    {100, 100, 140, 100}, {100, 100, 60, 100},  {100, 100, 100, 140}, {100, 100, 100, 60},
    {100, 100, 120, 120}, {100, 100, 80, 120},  {100, 100, 80, 80},   {100, 100, 120, 80},
    {100, 100, 101, 137}, {100, 100, 163, 99},  {100, 100, 100, 100},
};

// Count, bounding box and distance work together: the count excludes gaps and doubled pixels, the
// box fixes the extent, and the distance keeps each pixel beside the ideal line.
TEST_F(GraphicsTest, ThinLinesDrawBothEndsAndOnePixelPerStepNearTheTrueLine) {
    for (const auto& c : kLines) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        d.reset(DisplayKind::Vga);
        g.line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_TRUE(d.pixel(c.x1, c.y1));
        EXPECT_TRUE(d.pixel(c.x2, c.y2));

        const int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
        // One pixel per major step plus the starting one: 100,100 to 130,110 has dx 30 and dy 10,
        // so 31 pixels. The single-point case gives 0 + 1 = 1.
        EXPECT_EQ(Pixels{d}.count(), std::max(dx, dy) + 1);
        EXPECT_EQ(Pixels{d}.bounds(), (Box{std::min(c.x1, c.x2), std::min(c.y1, c.y2),
                                           std::max(c.x1, c.x2), std::max(c.y1, c.y2)}));
        // Along the major axis, one pixel per step, at most half a pixel off
        // the ideal line.
        for (int y = 0; y < d.height; ++y) {
            for (int x = 0; x < d.width; ++x) {
                if (!d.pixel(x, y)) continue;
                double off;
                if (dx >= dy) {
                    // dx can be 0 here only when dy is 0 too, the single point, and the test
                    // avoids dividing by zero. For 100,100 to 130,110 at x = 101 the ideal is 100
                    // + 1 * 10 / 30 = 100.33, so y = 100 passes and y = 101, off by 0.67, fails.
                    const double ideal = dx == 0 ? c.y1
                                                 : c.y1 + static_cast<double>(x - c.x1) *
                                                              (c.y2 - c.y1) / (c.x2 - c.x1);
                    off = std::abs(y - ideal);
                } else {
                    // dy is greater than dx in this branch, so it is at least 1 and the division
                    // is defined.
                    const double ideal =
                        c.x1 + static_cast<double>(y - c.y1) * (c.x2 - c.x1) / (c.y2 - c.y1);
                    off = std::abs(x - ideal);
                }
                EXPECT_LE(off, 0.5) << "pixel " << x << "," << y;
            }
        }

        // The same pixels whichever end comes first (so a preview drawn one
        // way is erased by the other).
        const std::vector<uint8_t> forward = d.mem;
        // The display is cleared before the reversed line, since pixels left from the first
        // drawing would hide any that the second one skips.
        d.reset(DisplayKind::Vga);
        g.line(c.x2, c.y2, c.x1, c.y1);
        EXPECT_EQ(d.mem, forward);
    }
}

// Each line is drawn thin and then thick. Every thin pixel must have its two neighbours across the
// major axis, and the total count then leaves no room for further pixels.
TEST_F(GraphicsTest, ThickLinesAreThreePixelsAcrossTheMajorAxis) {
    g.setlinestyle(platform::SOLID_LINE, 0, platform::THICK_WIDTH);
    for (const auto& c : kLines) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        // The thin line is the middle of the thick one.
        d.reset(DisplayKind::Vga);
        g.setlinestyle(platform::SOLID_LINE, 0, platform::NORM_WIDTH);
        g.line(c.x1, c.y1, c.x2, c.y2);
        // A full copy, because d is cleared and drawn on again below.
        const Display thin = d;
        d.reset(DisplayKind::Vga);
        g.setlinestyle(platform::SOLID_LINE, 0, platform::THICK_WIDTH);
        g.line(c.x1, c.y1, c.x2, c.y2);

        // The >= puts exact diagonals and the single point with the mostly horizontal lines, so
        // they widen up and down. The single point therefore becomes a column of three pixels.
        const bool x_major = std::abs(c.x2 - c.x1) >= std::abs(c.y2 - c.y1);
        int thin_count = 0;
        // The outermost rows and columns are skipped so that the neighbours at +-1 stay on the
        // display; the lines in the table lie well away from the edges.
        for (int y = 1; y + 1 < d.height; ++y) {
            for (int x = 1; x + 1 < d.width; ++x) {
                if (!thin.pixel(x, y)) continue;
                ++thin_count;
                if (x_major) {
                    EXPECT_TRUE(d.pixel(x, y - 1) && d.pixel(x, y) && d.pixel(x, y + 1));
                } else {
                    EXPECT_TRUE(d.pixel(x - 1, y) && d.pixel(x, y) && d.pixel(x + 1, y));
                }
            }
        }
        EXPECT_EQ(Pixels{d}.count(), 3 * thin_count);
    }
}

TEST_F(GraphicsTest, HorizontalThickLineIsAThreeRowBandWithExactEnds) {
    g.setlinestyle(platform::SOLID_LINE, 0, platform::THICK_WIDTH);
    g.line(203, 50, 13, 50);  // spans partial bytes at both ends
    EXPECT_EQ(Pixels{d}.bounds(), (Box{13, 49, 203, 51}));
    // Columns 13 to 203 are 191 pixels, in rows 49, 50 and 51. The line is given right to left, so
    // the ends must be put in order as well.
    EXPECT_EQ(Pixels{d}.count(), 3 * 191);
}

TEST_F(GraphicsTest, BlackLinesClearAndXorWithBlackChangesNothing) {
    g.setfillstyle(platform::SOLID_FILL, 1);
    g.bar(0, 0, 99, 99);
    g.setcolor(0);
    g.line(10, 20, 60, 20);
    EXPECT_FALSE(d.pixel(10, 20));
    EXPECT_FALSE(d.pixel(60, 20));
    // The pixels just beyond both ends must keep the bar's white, which shows that the black line
    // stops exactly at its end points.
    EXPECT_TRUE(d.pixel(9, 20));
    EXPECT_TRUE(d.pixel(61, 20));

    const std::vector<uint8_t> before = d.mem;
    // The colour is still 0 from the black line above, and the three figures that follow rely on
    // that.
    g.setwritemode(platform::XOR_PUT);
    g.line(0, 50, 99, 70);
    g.rectangle(5, 5, 40, 40);
    const Point16 tri[] = {{1, 1}, {50, 80}, {90, 3}, {1, 1}};
    g.drawpoly(tri);
    EXPECT_EQ(d.mem, before);
}

// --- XOR figures ----------------------------------------------------------

struct XorFigure {
    const char* name;
    int thickness;
    // A plain function pointer, so the lambdas in the table cannot capture anything. A figure is
    // drawn three times per case and must give the same pixels each time, without touching colour,
    // write mode or thickness, which the test sets itself.
    void (*draw)(Graphics&);
};

// The shapes are chosen so that their parts share pixels. In the thick flat rectangle the top side
// covers rows 49 to 51 and the bottom side rows 50 to 52; in the one-column rectangle both
// vertical sides are the same column. Inverting each side separately would flip the shared pixels
// back.
const XorFigure kXorFigures[] = {
    {"slanted line", platform::NORM_WIDTH, [](Graphics& g) { g.line(20, 30, 301, 177); }},
    {"thick steep line", platform::THICK_WIDTH, [](Graphics& g) { g.line(50, 10, 61, 200); }},
    {"thick horizontal line", platform::THICK_WIDTH, [](Graphics& g) { g.line(7, 9, 300, 9); }},
    {"rectangle", platform::NORM_WIDTH, [](Graphics& g) { g.rectangle(13, 17, 250, 120); }},
    {"thick rectangle", platform::THICK_WIDTH, [](Graphics& g) { g.rectangle(250, 120, 13, 17); }},
    {"one-column rectangle", platform::NORM_WIDTH,
     [](Graphics& g) { g.rectangle(40, 10, 40, 90); }},
    {"thick flat rectangle", platform::THICK_WIDTH,
     [](Graphics& g) { g.rectangle(30, 50, 90, 51); }},
    {"thick narrow rectangle", platform::THICK_WIDTH,
     [](Graphics& g) { g.rectangle(30, 50, 33, 99); }},
    {"closed polyline", platform::NORM_WIDTH,
     [](Graphics& g) {
         // The last point repeats the first, so 10,10 belongs to two segments as well as being the
         // start of the figure.
         const Point16 p[] = {{10, 10}, {200, 40}, {120, 160}, {10, 10}};
         g.drawpoly(p);
     }},
    {"self-crossing thick polyline", platform::THICK_WIDTH,
     [](Graphics& g) {
         // The last segment leaves the closing point again, so three segments meet at 10,10 in
         // addition to the crossing in the middle.
         const Point16 p[] = {{10, 10}, {200, 150}, {200, 10}, {10, 150}, {10, 10}, {60, 30}};
         g.drawpoly(p);
     }},
    {"polyline doubling back", platform::NORM_WIDTH,
     [](Graphics& g) {
         // The second segment runs back over columns 140 to 180 of row 100, so a whole stretch is
         // covered twice, not just a joint.
         const Point16 p[] = {{100, 100}, {180, 100}, {140, 100}, {140, 60}};
         g.drawpoly(p);
     }},
};

TEST_F(GraphicsTest, XorFigureInvertsEachOfItsPixelsOnceAndTwiceRestores) {
    for (const auto& f : kXorFigures) {
        SCOPED_TRACE(f.name);
        // The figure's pixels: drawn white over black with copy.
        d.reset(DisplayKind::Vga);
        // The previous pass through the loop leaves XOR_PUT set, so copy has to be restored before
        // the reference drawing.
        g.setwritemode(platform::COPY_PUT);
        g.setcolor(1);
        g.setlinestyle(platform::SOLID_LINE, 0, f.thickness);
        f.draw(g);
        const std::vector<uint8_t> figure = d.mem;
        ASSERT_GT(Pixels{d}.count(), 0);

        scribble();
        // Taken before the XOR drawing, as the reference for both the inverted picture and the
        // restored one.
        const std::vector<uint8_t> background = d.mem;
        g.setwritemode(platform::XOR_PUT);
        f.draw(g);
        for (size_t i = 0; i < d.mem.size(); ++i) {
            // A pixel of the figure must be flipped and any other must keep its value. A pixel
            // inverted twice would equal the background where the figure has a 1, and fail here.
            ASSERT_EQ(d.mem[i], background[i] ^ figure[i]) << "byte " << i;
        }
        f.draw(g);
        EXPECT_EQ(d.mem, background);
    }
}

// --- rectangle ------------------------------------------------------------

TEST_F(GraphicsTest, RectangleIsTheFourSidesCornersIncluded) {
    struct Case {
        int thickness;
        Box drawn;
        Box outer, hole;  // white exactly inside outer and outside hole
    };
    // With thickness 3 the frame reaches one pixel out and one pixel in from each side: 10 to 50
    // gives an outer edge of 9 to 51 and a hole of 12 to 48. In the last row the sides cover
    // columns 9 to 11 and 11 to 13, so they meet and the hole is the empty box.
    const Case cases[] = {
        {platform::NORM_WIDTH, {10, 20, 50, 40}, {10, 20, 50, 40}, {11, 21, 49, 39}},
        {platform::NORM_WIDTH, {50, 40, 10, 20}, {10, 20, 50, 40}, {11, 21, 49, 39}},
        {platform::NORM_WIDTH, {10, 20, 10, 20}, {10, 20, 10, 20}, {0, 0, -1, -1}},
        {platform::THICK_WIDTH, {10, 20, 50, 40}, {9, 19, 51, 41}, {12, 22, 48, 38}},
        {platform::THICK_WIDTH, {10, 20, 12, 40}, {9, 19, 13, 41}, {0, 0, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.drawn.left << "," << c.drawn.top << " - " << c.drawn.right << ","
                     << c.drawn.bottom << " width " << c.thickness);
        d.reset(DisplayKind::Vga);
        g.setlinestyle(platform::SOLID_LINE, 0, c.thickness);
        g.rectangle(c.drawn.left, c.drawn.top, c.drawn.right, c.drawn.bottom);
        // The scanned area goes well past the largest outer box, which ends at 51, 41, so pixels
        // drawn outside the frame are caught too.
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 70; ++x) {
                const bool in_outer = x >= c.outer.left && x <= c.outer.right && y >= c.outer.top &&
                                      y <= c.outer.bottom;
                const bool in_hole =
                    x >= c.hole.left && x <= c.hole.right && y >= c.hole.top && y <= c.hole.bottom;
                ASSERT_EQ(d.pixel(x, y), in_outer && !in_hole) << "pixel " << x << "," << y;
            }
        }
    }
}

// --- bar and patterns -----------------------------------------------------

TEST_F(GraphicsTest, PatternBarFollowsAbsoluteCoordinatesInsideAnOffsetViewport) {
    const uint8_t pattern[8] = {0x80, 0x41, 0x22, 0x14, 0xF0, 0x0F, 0xAA, 0x3C};
    // The irregular background shows two things: the pattern's 0 bits must overwrite with black,
    // and everything outside the bar must stay as it was.
    scribble();
    const Display before = d;
    g.setviewport(13, 7, 300, 200, true);
    g.setfillpattern(pattern, 1);
    g.bar(40, 30, 3, 5);  // absolute 16..53 by 12..37, corners swapped
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            const bool inside = x >= 16 && x <= 53 && y >= 12 && y <= 37;
            // At 17, 12 the row is 12 & 7 = 4 (0xF0) and the bit 0x80 >> 1 = 0x40, so the pixel is
            // white. A pattern counted from the bar's own corner would use row 0 (0x80) there and
            // give black.
            const bool want =
                inside ? (pattern[y & 7] & (0x80 >> (x & 7))) != 0 : before.pixel(x, y);
            ASSERT_EQ(d.pixel(x, y), want) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(GraphicsTest, FillStylesAndColours) {
    const uint8_t pattern[8] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
    struct Case {
        const char* name;
        int style;  // USER_FILL: through setfillpattern
        int colour;
        bool row0_white, row1_white;
    };
    const Case cases[] = {
        {"empty fill is black whatever the colour", platform::EMPTY_FILL, 1, false, false},
        {"solid white", platform::SOLID_FILL, 1, true, true},
        {"solid black", platform::SOLID_FILL, 0, false, false},
        {"any non-zero colour is white", platform::SOLID_FILL, 15, true, true},
        {"pattern in white", platform::USER_FILL, 1, true, false},
        {"pattern in black", platform::USER_FILL, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a mixed background, the cases that expect black would pass even if bar drew
        // nothing.
        scribble();
        if (c.style == platform::USER_FILL) {
            g.setfillpattern(pattern, c.colour);
        } else {
            g.setfillstyle(c.style, c.colour);
        }
        g.bar(0, 0, 23, 1);
        for (int x = 0; x < 24; ++x) {
            EXPECT_EQ(d.pixel(x, 0), c.row0_white);
            EXPECT_EQ(d.pixel(x, 1), c.row1_white);
        }
    }
    // USER_FILL through setfillstyle takes up the last pattern again.
    g.setfillstyle(platform::SOLID_FILL, 0);
    // The table's last row gave the pattern together with colour 0, so a white row 0 shows that
    // the pattern was kept while the colour comes from this call.
    g.setfillstyle(platform::USER_FILL, 1);
    g.bar(0, 0, 23, 1);
    EXPECT_TRUE(d.pixel(5, 0));
    EXPECT_FALSE(d.pixel(5, 1));
}

// --- viewport -------------------------------------------------------------

TEST_F(GraphicsTest, ViewportOffsetsAndClips) {
    g.setviewport(100, 50, 199, 149, true);
    // In screen coordinates this asks for 90 to 600 by 40 to 550, past the viewport on all four
    // sides; 100 x 100 pixels remain.
    g.bar(-10, -10, 500, 500);
    EXPECT_EQ(Pixels{d}.bounds(), (Box{100, 50, 199, 149}));
    EXPECT_EQ(Pixels{d}.count(), 100 * 100);

    d.reset(DisplayKind::Vga);
    g.setlinestyle(platform::SOLID_LINE, 0, platform::THICK_WIDTH);
    g.line(0, 0, 30, 0);  // the row above the viewport is clipped away
    // The thick line covers screen rows 49 to 51, and row 49 lies above the viewport's top at 50.
    EXPECT_EQ(Pixels{d}.bounds(), (Box{100, 50, 130, 51}));

    d.reset(DisplayKind::Vga);
    g.setlinestyle(platform::SOLID_LINE, 0, platform::NORM_WIDTH);
    // This and the next call land on screen columns 99 and 200, the first ones outside the
    // viewport on either side.
    g.putpixel(-1, 5, 1);
    g.putpixel(100, 5, 1);
    // The centre is screen column 199, the viewport's last, so the right half of the ellipse is
    // cut off and the bounding box must end at 199.
    g.ellipse(99, 50, 0, 360, 20, 20);
    g.putpixel(3, 4, 1);
    EXPECT_TRUE(d.pixel(103, 54));
    EXPECT_FALSE(d.pixel(99, 55));
    EXPECT_FALSE(d.pixel(200, 55));
    EXPECT_EQ(Pixels{d}.bounds().right, 199);
}

TEST_F(GraphicsTest, WithoutClippingOnlyTheDisplayLimitsDrawing) {
    g.setviewport(600, 440, 619, 459, false);
    g.bar(-10, -10, 100, 100);  // runs off the right and bottom of the display
    // The bar starts at 600 - 10 = 590 and 440 - 10 = 430, outside the viewport but drawn because
    // clip is off, and is cut at the display's last column 639 and last row 479.
    EXPECT_EQ(Pixels{d}.bounds(), (Box{590, 430, 639, 479}));
    g.setlinestyle(platform::SOLID_LINE, 0, platform::THICK_WIDTH);
    g.setwritemode(platform::XOR_PUT);
    // All four sides lie off the display, at columns -100 and 800 and rows -60 and 640.
    g.rectangle(-700, -500, 200, 200);  // far off the display
    g.setwritemode(platform::COPY_PUT);
    g.fillellipse(0, 0, 2000, 1500);
    g.line(-30000, -20000, 30000, 20000);
    SUCCEED();  // the sanitizers catch any write outside the display
}

TEST_F(GraphicsTest, InvalidSettingsAreErrorsThatChangeNothing) {
    g.setviewport(10, 10, 20, 20, true);
    EXPECT_EQ(g.graphresult(), platform::grOk);
    // Column 640 is one past the last column, 639, so this is the smallest overshoot on the right.
    g.setviewport(10, 10, 640, 20, true);
    EXPECT_EQ(g.graphresult(), platform::grError);
    // Reading the result puts it back to grOk, so a second read tells whether an error is reported
    // only once.
    EXPECT_EQ(g.graphresult(), platform::grOk);
    g.setviewport(30, 10, 20, 20, true);
    EXPECT_EQ(g.graphresult(), platform::grError);
    const platform::ViewPort v = g.getviewsettings();
    // Both rejected calls came after the first viewport was set, so that one must still be in
    // force.
    EXPECT_EQ((Box{v.left, v.top, v.right, v.bottom}), (Box{10, 10, 20, 20}));

    g.setlinestyle(platform::SOLID_LINE, 0, platform::THICK_WIDTH);
    g.setlinestyle(platform::SOLID_LINE, 0, 0);
    EXPECT_EQ(g.graphresult(), platform::grError);
    // Inside the viewport at 10, 10 this is screen row 15, columns 12 to 18. The pixels above and
    // below, in rows 14 and 16, are white only if the thickness of 3 outlived the rejected call.
    g.line(2, 5, 8, 5);  // still thick
    EXPECT_TRUE(d.pixel(15, 14));
    EXPECT_TRUE(d.pixel(15, 16));
}

// --- ellipses -------------------------------------------------------------

TEST_F(GraphicsTest, EllipseReachesItsRadiiExactlyAndIsSymmetric) {
    struct Case {
        int rx, ry;
    };
    // Every pair of small radii, and a few large and very eccentric ones.
    std::vector<Case> cases{{37, 23}, {100, 3}, {150, 2}, {2, 150}, {300, 200}, {319, 1}};
    for (int rx = 0; rx <= 20; ++rx) {
        for (int ry = 0; ry <= 20; ++ry) cases.push_back({rx, ry});
    }
    // The centre leaves room for the largest radii: 319 spans columns 1 to 639 and 200 spans rows
    // 40 to 440, so nothing is cut off and the bounding box is exact.
    const int cx = 320, cy = 240;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "radii " << c.rx << ", " << c.ry);
        d.reset(DisplayKind::Vga);
        g.ellipse(cx, cy, 0, 360, c.rx, c.ry);
        EXPECT_EQ(Pixels{d}.bounds(), (Box{cx - c.rx, cy - c.ry, cx + c.rx, cy + c.ry}));
        EXPECT_TRUE(d.pixel(cx + c.rx, cy));
        EXPECT_TRUE(d.pixel(cx - c.rx, cy));
        EXPECT_TRUE(d.pixel(cx, cy + c.ry));
        EXPECT_TRUE(d.pixel(cx, cy - c.ry));
        for (int dy = -c.ry; dy <= c.ry; ++dy) {
            for (int dx = -c.rx; dx <= c.rx; ++dx) {
                const bool p = d.pixel(cx + dx, cy + dy);
                ASSERT_EQ(p, d.pixel(cx - dx, cy + dy)) << dx << "," << dy;
                ASSERT_EQ(p, d.pixel(cx + dx, cy - dy)) << dx << "," << dy;
                // With a zero radius the ellipse is a straight segment or a point, and the
                // formulas below would divide by zero.
                if (!p || c.rx == 0 || c.ry == 0) continue;
                // On the outline: the ideal ellipse passes within half a
                // pixel of it across one axis or the other.
                const double ideal_y =
                    c.ry * std::sqrt(std::max(0.0, 1.0 - double(dx * dx) / (c.rx * c.rx)));
                const double ideal_x =
                    c.rx * std::sqrt(std::max(0.0, 1.0 - double(dy * dy) / (c.ry * c.ry)));
                // One axis is not enough where the curve is steep. For radii 20, 20 the pixel 19,
                // 5 is 1.24 away from the curve vertically (6.24) but only 0.36 horizontally
                // (19.36), so it belongs. The 1e-9 absorbs rounding when the distance is exactly
                // half a pixel.
                EXPECT_TRUE(std::abs(std::abs(dy) - ideal_y) <= 0.5 + 1e-9 ||
                            std::abs(std::abs(dx) - ideal_x) <= 0.5 + 1e-9)
                    << dx << "," << dy;
            }
        }
        // Unbroken: every pixel is reached from the rightmost one through
        // 8-neighbours.
        std::vector<std::pair<int, int>> todo{{cx + c.rx, cy}};
        // A working copy: pixels are cleared as they are queued, so none is counted twice, while d
        // stays whole for the final count.
        Display seen = d;
        seen.set_pixel(cx + c.rx, cy, false);
        // The starting pixel is already cleared from the copy, so it has to be counted here.
        int reached = 1;
        while (!todo.empty()) {
            // Taken by value, since pop_back destroys the element and emplace_back may move the
            // rest.
            auto [x, y] = todo.back();
            todo.pop_back();
            for (int ny = y - 1; ny <= y + 1; ++ny) {
                for (int nx = x - 1; nx <= x + 1; ++nx) {
                    if (!seen.pixel(nx, ny)) continue;
                    seen.set_pixel(nx, ny, false);
                    ++reached;
                    todo.emplace_back(nx, ny);
                }
            }
        }
        EXPECT_EQ(reached, Pixels{d}.count());
    }
}

TEST_F(GraphicsTest, EllipseArcsCoverTheirQuadrants) {
    struct Case {
        int st, end;
        bool right, top, left, bottom;  // which axis ends are drawn
    };
    // Both end angles are drawn, so 0 to 90 includes the right and the top end. An end angle below
    // the start, as in 270 to 90, runs on through 0 and equals -90 to 90. The arc from 45 to 135
    // touches the top alone.
    const Case cases[] = {
        {0, 90, true, true, false, false},    {90, 180, false, true, true, false},
        {180, 270, false, false, true, true}, {270, 360, true, false, false, true},
        {270, 90, true, true, false, true},   {-90, 90, true, true, false, true},
        {45, 135, false, true, false, false}, {0, 360, true, true, true, true},
    };
    const int cx = 200, cy = 200, rx = 40, ry = 25;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.st << " to " << c.end);
        d.reset(DisplayKind::Vga);
        g.ellipse(cx, cy, c.st, c.end, rx, ry);
        EXPECT_EQ(d.pixel(cx + rx, cy), c.right);
        // Angles run counter-clockwise while y grows downwards, so the top end, at 90 degrees, is
        // at cy - ry.
        EXPECT_EQ(d.pixel(cx, cy - ry), c.top);
        EXPECT_EQ(d.pixel(cx - rx, cy), c.left);
        EXPECT_EQ(d.pixel(cx, cy + ry), c.bottom);
    }
    // 0 to 90 is the upper right quarter only.
    d.reset(DisplayKind::Vga);
    g.ellipse(cx, cy, 0, 90, rx, ry);
    EXPECT_EQ(Pixels{d}.bounds(), (Box{cx, cy - ry, cx + rx, cy}));
}

// Row y of a thin outline: its leftmost and rightmost pixel (first > last
// when the row is empty).
std::pair<int, int> row_span(const Display& d, int y) {
    // The start values make an empty row come out as {width, -1}, so a caller's test for x between
    // first and last fails for every x without a special case.
    int first = d.width, last = -1;
    for (int x = 0; x < d.width; ++x) {
        if (d.pixel(x, y)) first = std::min(first, x), last = std::max(last, x);
    }
    return {first, last};
}

TEST_F(GraphicsTest, ThickEllipseIsTheBandBetweenTheOutlinesOneOutsideAndOneInside) {
    struct Case {
        int rx, ry;
    };
    // The small radii are the edge cases: for 1, 1 the inner outline shrinks to the centre pixel,
    // and for 2, 0 there is no inner outline.
    const Case cases[] = {{50, 30}, {10, 10}, {3, 40}, {1, 1}, {2, 0}};
    const int cx = 300, cy = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "radii " << c.rx << ", " << c.ry);
        d.reset(DisplayKind::Vga);
        g.setlinestyle(platform::SOLID_LINE, 0, platform::NORM_WIDTH);
        g.ellipse(cx, cy, 0, 360, c.rx + 1, c.ry + 1);
        const Display outer = d;
        d.reset(DisplayKind::Vga);
        // When a radius would become negative nothing is drawn, and the blank display then gives
        // empty rows, which cut no hole in the band.
        if (c.rx >= 1 && c.ry >= 1) g.ellipse(cx, cy, 0, 360, c.rx - 1, c.ry - 1);
        const Display inner = d;

        d.reset(DisplayKind::Vga);
        g.setlinestyle(platform::SOLID_LINE, 0, platform::THICK_WIDTH);
        g.ellipse(cx, cy, 0, 360, c.rx, c.ry);
        EXPECT_EQ(Pixels{d}.bounds(),
                  (Box{cx - c.rx - 1, cy - c.ry - 1, cx + c.rx + 1, cy + c.ry + 1}));
        for (int y = cy - c.ry - 2; y <= cy + c.ry + 2; ++y) {
            const auto [out_first, out_last] = row_span(outer, y);
            const auto [in_first, in_last] = row_span(inner, y);
            for (int x = cx - c.rx - 2; x <= cx + c.rx + 2; ++x) {
                const bool within_outer = x >= out_first && x <= out_last;
                // The inner outline itself belongs to the band, so only pixels strictly between
                // its ends and not on it are left out. For radii 1, 1 first and last are both 300
                // in the centre row, nothing lies between, and the figure is solid.
                const bool inside_inner = x > in_first && x < in_last && !inner.pixel(x, y);
                ASSERT_EQ(d.pixel(x, y), within_outer && !inside_inner)
                    << "pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(GraphicsTest, ThickArcIsTheThickEllipseWithinItsAngles) {
    g.setlinestyle(platform::SOLID_LINE, 0, platform::THICK_WIDTH);
    g.ellipse(300, 200, 0, 360, 40, 25);
    const Display whole = d;
    d.reset(DisplayKind::Vga);
    g.ellipse(300, 200, 90, 180, 40, 25);  // upper left quarter
    for (int y = 150; y < 250; ++y) {
        for (int x = 240; x < 360; ++x) {
            // The arc may not cross either axis into the other three quarters. Pixels on the two
            // axes along the quarter's edge are not compared, so the test does not fix how the
            // band is cut at its ends.
            if (x > 300 || y > 200) {
                ASSERT_FALSE(d.pixel(x, y)) << x << "," << y;
            } else if (x < 300 && y < 200) {
                ASSERT_EQ(d.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
            }
        }
    }
}

TEST_F(GraphicsTest, FillEllipseFillsExactlyWithinItsOutline) {
    struct Case {
        int rx, ry;
    };
    const Case cases[] = {{30, 20}, {1, 1}, {0, 6}, {12, 0}, {90, 7}, {5, 60}};
    const int cx = 300, cy = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "radii " << c.rx << ", " << c.ry);
        d.reset(DisplayKind::Vga);
        g.setcolor(1);
        g.ellipse(cx, cy, 0, 360, c.rx, c.ry);
        const Display outline = d;

        // White fill, black outline, on black: the white pixels are the fill
        // showing between the outline's pixels.
        d.reset(DisplayKind::Vga);
        // Black outline pixels over a white fill leave just the interior visible, and fill that
        // spilled past the outline would show up as white outside it.
        g.setcolor(0);
        g.setfillstyle(platform::SOLID_FILL, 1);
        g.fillellipse(cx, cy, c.rx, c.ry);
        for (int y = cy - c.ry - 1; y <= cy + c.ry + 1; ++y) {
            const auto [first, last] = row_span(outline, y);
            for (int x = cx - c.rx - 2; x <= cx + c.rx + 2; ++x) {
                // For radii 0, 6 the outline is a single column, so first equals last in each row
                // and no fill may remain visible.
                const bool between = x > first && x < last && !outline.pixel(x, y);
                ASSERT_EQ(d.pixel(x, y), between) << "pixel " << x << "," << y;
            }
        }

        // The outline comes in the current colour over the fill.
        d.reset(DisplayKind::Vga);
        g.setcolor(1);
        // EMPTY_FILL paints black on a black display, so the whole memory must equal the plain
        // ellipse drawn before. The colour has to be back at 1 for that.
        g.setfillstyle(platform::EMPTY_FILL, 1);
        g.fillellipse(cx, cy, c.rx, c.ry);
        EXPECT_EQ(d.mem, outline.mem);
    }
}

TEST_F(GraphicsTest, FillEllipsePatternIsAlignedToTheScreen) {
    const uint8_t pattern[8] = {0xC3, 0x18, 0x24, 0x81, 0x42, 0x99, 0x66, 0x0F};
    // Neither offset is a multiple of 8, so a pattern aligned to the viewport would differ. Screen
    // pixel 104, 83 uses row 3 (0x81) and bit 0x80 and is white; counted from the viewport it
    // would be row 0 (0xC3) and bit 0x10, black.
    g.setviewport(5, 3, 400, 300, true);
    g.setfillpattern(pattern, 1);
    g.setcolor(1);
    g.fillellipse(100, 80, 40, 25);  // absolute centre 105, 83
    // The corner of this square is still inside the ellipse: (20 / 40)^2 + (20 / 25)^2 = 0.25 +
    // 0.64 = 0.89, below 1, so no outline pixel disturbs the comparison.
    for (int y = 83 - 20; y <= 83 + 20; ++y) {
        for (int x = 105 - 20; x <= 105 + 20; ++x) {  // well inside the outline
            ASSERT_EQ(d.pixel(x, y), (pattern[y & 7] & (0x80 >> (x & 7))) != 0)
                << "pixel " << x << "," << y;
        }
    }
}

// --- graphics mode --------------------------------------------------------

TEST(GraphicsMode, InitgraphSucceedsOnlyOnTheAdapterPresent) {
    struct Case {
        DisplayKind adapter, requested;
        int result;
    };
    // Asking for None on a machine without an adapter fails although the two values match. A value
    // that names no known kind gives its own error, different from that of an adapter that is not
    // present.
    const Case cases[] = {
        {DisplayKind::Vga, DisplayKind::Vga, platform::grOk},
        {DisplayKind::Hercules, DisplayKind::Hercules, platform::grOk},
        {DisplayKind::Ega, DisplayKind::Ega, platform::grOk},
        {DisplayKind::Vga, DisplayKind::Ega, platform::grNotDetected},
        {DisplayKind::Hercules, DisplayKind::Vga, platform::grNotDetected},
        {DisplayKind::None, DisplayKind::Vga, platform::grNotDetected},
        {DisplayKind::None, DisplayKind::None, platform::grNotDetected},
        {DisplayKind::Vga, static_cast<DisplayKind>(5), platform::grInvalidDriver},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "adapter " << static_cast<int>(c.adapter)
                                          << " requested " << static_cast<int>(c.requested));
        Display d;
        // None of the table's requests is for Cga, so a kind that still reads Cga proves that a
        // failed call left the display alone; the 0x5A bytes do the same for its memory and make
        // the clearing visible on success.
        d.reset(DisplayKind::Cga);
        d.mem.assign(d.mem.size(), 0x5A);
        Graphics g(d, c.adapter);
        EXPECT_EQ(g.detectgraph(), c.adapter);
        g.initgraph(c.requested);
        EXPECT_EQ(g.graphresult(), c.result);
        EXPECT_EQ(g.graphresult(), platform::grOk);  // read once, then reset
        EXPECT_EQ(g.active(), c.result == platform::grOk);
        if (c.result != platform::grOk) {
            EXPECT_EQ(d.kind, DisplayKind::Cga);  // untouched
            EXPECT_EQ(d.mem[0], 0x5A);
            continue;
        }
        const platform::DisplayGeometry geo = platform::geometry_of(c.requested);
        EXPECT_EQ(g.getmaxx(), geo.width - 1);
        EXPECT_EQ(g.getmaxy(), geo.height - 1);
        EXPECT_EQ(Pixels{d}.count(), 0);
        g.closegraph();
        EXPECT_FALSE(g.active());
    }
}

TEST(GraphicsMode, InitgraphResetsTheDrawingState) {
    Display d;
    Graphics g(d, DisplayKind::Ega);
    g.initgraph(DisplayKind::Ega);
    // From here to closegraph each setting is moved away from its default, so that any one left
    // over after the second initgraph changes a result below.
    const uint8_t pattern[8] = {};
    g.setfillpattern(pattern, 0);
    g.setcolor(0);
    g.setwritemode(platform::XOR_PUT);
    g.setlinestyle(platform::SOLID_LINE, 0, platform::THICK_WIDTH);
    g.setviewport(10, 10, 20, 20, false);
    g.closegraph();

    g.initgraph(DisplayKind::Ega);
    EXPECT_EQ(g.getcolor(), g.getmaxcolor());
    const platform::ViewPort v = g.getviewsettings();
    EXPECT_EQ((Box{v.left, v.top, v.right, v.bottom}), (Box{0, 0, 639, 349}));
    EXPECT_TRUE(v.clip);
    g.bar(0, 0, 7, 0);   // solid white
    g.line(0, 5, 9, 5);  // thin, copied
    // The repeated line would erase itself if XOR were still set.
    g.line(0, 5, 9, 5);
    EXPECT_EQ(d.row(0)[0], 0xFF);
    // Eight bar pixels and ten line pixels make 18. A thickness left at 3 would add 20 more, and a
    // leftover black colour, black fill or shifted viewport would fail one of these checks too.
    EXPECT_EQ(Pixels{d}.count(), 8 + 10);
}

}  // namespace
