// The graphics kernel: the BGI-style drawing interface the program was
// written against, implemented over the 1-bit display memory.
//
// Coordinates are screen pixels relative to the current viewport; both
// corners of every rectangle are inclusive. Colour 0 is black, the highest
// colour (1) is white; any non-zero colour draws white. The write mode (copy
// or XOR) applies to line, rectangle and drawpoly, as in the original
// interface; bars, ellipses and putpixel always copy. XOR with white inverts
// and XOR with black changes nothing. One XOR call inverts every pixel of its
// figure exactly once (rectangle corners and polyline joints included), so
// drawing the same figure again restores the screen.
//
// User fill patterns are 8 x 8, aligned to absolute screen coordinates (row
// y & 7, bit 0x80 >> (x & 7), whatever the viewport); their 1 bits take the
// fill colour, their 0 bits black.
//
// Nothing is ever drawn outside the display; with viewport clipping on,
// nothing outside the viewport either. Drawing works on the display memory
// whatever the mode; the program draws only between initgraph and closegraph.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/display.h"

namespace platform {

// grError: a setting call was given values outside its range and changed
// nothing (setlinestyle, setfillstyle, setviewport), as in the original.
enum GraphResult : int { grOk = 0, grNotDetected = -2, grInvalidDriver = -4, grError = -11 };
enum WriteMode : int { COPY_PUT = 0, XOR_PUT = 1 };
enum FillStyle : int { EMPTY_FILL = 0, SOLID_FILL = 1, USER_FILL = 12 };
enum LineThickness : int { NORM_WIDTH = 1, THICK_WIDTH = 3 };
enum LineStyle : int { SOLID_LINE = 0 };

struct ViewPort {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool clip = true;
};

struct Point16 {
    int16_t x = 0, y = 0;
};

// Everything a drawing call depends on besides its arguments, so that a
// caller can draw with settings of its own and give back the ones it found.
struct DrawingState {
    int colour = 1;
    int write_mode = COPY_PUT;
    int thickness = NORM_WIDTH;
    int fill_style = SOLID_FILL;
    int fill_colour = 1;
    std::array<uint8_t, 8> fill_pattern{};
    ViewPort view{};
};

class Graphics {
public:
    // `adapter` is what the machine has (DisplayKind::None: no adapter).
    Graphics(Display& display, DisplayKind adapter) : display_(display), adapter_(adapter) {}

    // The adapter found, or DisplayKind::None.
    DisplayKind detectgraph() const { return adapter_; }
    // Enters graphics mode on `kind`: clears the display to black and resets
    // colour (white), write mode, line style, fill style (solid white) and
    // the viewport (whole screen, clipping on). Fails (graphresult) when
    // `kind` is not the adapter present.
    void initgraph(DisplayKind kind);
    // The result of the last initgraph, then grOk until the next failure.
    int graphresult();
    void closegraph();
    bool active() const { return active_; }

    int getmaxx() const { return display_.width - 1; }
    int getmaxy() const { return display_.height - 1; }
    int getmaxcolor() const { return 1; }

    void setcolor(int colour) { state_.colour = colour; }
    int getcolor() const { return state_.colour; }
    // XOR_PUT or COPY_PUT (any other value copies).
    void setwritemode(int mode) { state_.write_mode = mode; }
    // Only the solid style is drawn (the pattern is ignored); thickness is
    // NORM_WIDTH or THICK_WIDTH, anything else is grError and changes nothing.
    void setlinestyle(int style, unsigned pattern, int thickness);
    // EMPTY_FILL fills black whatever the colour, SOLID_FILL the colour,
    // USER_FILL the pattern last given to setfillpattern; other styles are
    // grError and change nothing.
    void setfillstyle(int style, int colour);
    // Selects USER_FILL with this pattern (row 0 first, bit 7 leftmost).
    void setfillpattern(std::span<const uint8_t, 8> pattern, int colour);

    void putpixel(int x, int y, int colour);
    // Bresenham line, both end points drawn; the same pixels whichever end
    // comes first. THICK_WIDTH adds the neighbours across the major axis
    // (above and below a mostly horizontal line, left and right of a mostly
    // vertical one).
    void line(int x1, int y1, int x2, int y2);
    // The four sides, corners in any order. THICK_WIDTH makes a frame three
    // pixels wide centred on the sides, with square outer corners.
    void rectangle(int left, int top, int right, int bottom);
    // Joins the points in order (pass the first point again to close it);
    // a single point is drawn as a point.
    void drawpoly(std::span<const Point16> points);
    // Fills with the fill style and colour, corners in any order; no outline.
    void bar(int left, int top, int right, int bottom);
    // Elliptical arc from stangle to endangle (degrees, counter-clockwise
    // from three o'clock, measured on the ellipse's parameter, 0 to 360 the
    // whole ellipse) in the current colour and line thickness. The thin
    // outline is each column's and each row's pixel nearest the curve: it
    // reaches exactly x +- xradius and y +- yradius, is symmetric about both
    // axes and unbroken. THICK_WIDTH draws the band from the outline of the
    // radii + 1 to that of the radii - 1, both included.
    void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius);
    // Interior filled with the fill style, outlined in the current colour and
    // line thickness; the fill never reaches past the outline.
    void fillellipse(int x, int y, int xradius, int yradius);

    // Absolute screen coordinates; drawing is offset by (left, top) and,
    // with clip set, limited to the viewport rectangle. A rectangle not
    // inside the display (or with its corners swapped) is grError and
    // changes nothing.
    void setviewport(int left, int top, int right, int bottom, bool clip);
    ViewPort getviewsettings() const { return state_.view; }

    DrawingState drawing_state() const { return state_; }
    void set_drawing_state(const DrawingState& state) { state_ = state; }

private:
    Display& display_;
    DisplayKind adapter_;
    bool active_ = false;
    int result_ = grOk;
    DrawingState state_{};
};

}  // namespace platform
