#include "imageops/transforms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/state.h"
#include "platform/test_machine.h"
#include "tools/selection.h"
#include "ui/input.h"

namespace {

using canvas::ImageBlock;

// A block with an irregular pattern and its fill bits set, so that a
// transform that treats the fill bits as pixels shows.
ImageBlock pattern_block(int w, int h, unsigned seed = 1) {
    ImageBlock b = *ImageBlock::create(w, h, 0xFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            b.set_pixel(x, y, ((seed >> 16) & 3) != 0);
        }
    return b;
}

bool same_pixels(const ImageBlock& a, const ImageBlock& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

// The bits beyond the width in every row's last byte, as 0 (all clear), 1 (all set) or -1 (mixed).
int fill_bits(const ImageBlock& b) {
    const int spare = (8 - b.width() % 8) % 8;
    if (spare == 0) return 0;
    const auto mask = static_cast<uint8_t>((1u << spare) - 1);
    bool any_set = false, any_clear = false;
    for (int y = 0; y < b.height(); ++y) {
        const uint8_t v = b.row(y).back() & mask;
        any_set |= v != 0;
        any_clear |= v != mask;
    }
    return any_set && any_clear ? -1 : any_set ? 1 : 0;
}

// Black pixels of a fixture, drawn as rows of '#'.
ImageBlock from_art(std::initializer_list<const char*> rows) {
    const int w = static_cast<int>(std::strlen(*rows.begin())), h = static_cast<int>(rows.size());
    ImageBlock b = *ImageBlock::create(w, h, 0x00);  // fill bits clear: black, which must not count
    int y = 0;
    for (const char* r : rows) {
        for (int x = 0; x < w; ++x) b.set_pixel(x, y, r[x] != '#');
        ++y;
    }
    return b;
}

// --- Invert, flips and rotations ---

TEST(BlockTransforms, InvertTwiceRestoresEveryByte) {
    const ImageBlock start = pattern_block(13, 5);
    ImageBlock b = start;
    imageops::invert(b);
    for (size_t i = 4; i < b.bytes.size(); ++i) ASSERT_EQ(b.bytes[i], static_cast<uint8_t>(~start.bytes[i])) << i;
    EXPECT_EQ(fill_bits(b), 0) << "the fill bits are complemented with the rest";
    imageops::invert(b);
    EXPECT_EQ(b.bytes, start.bytes);
}

TEST(BlockTransforms, FlipsMirrorAndClearTheFillBits) {
    for (const int w : {1, 5, 8, 9, 13, 16, 23}) {
        for (const int h : {1, 4, 5}) {
            SCOPED_TRACE(::testing::Message() << w << " x " << h);
            const ImageBlock start = pattern_block(w, h, static_cast<unsigned>(w * 31 + h));
            ImageBlock hor = start, ver = start;
            imageops::flip_horizontal(hor);
            imageops::flip_vertical(ver);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    ASSERT_EQ(hor.pixel(w - 1 - x, y), start.pixel(x, y)) << x << "," << y;
                    ASSERT_EQ(ver.pixel(x, h - 1 - y), start.pixel(x, y)) << x << "," << y;
                }
            EXPECT_EQ(fill_bits(hor), 0);
            EXPECT_EQ(fill_bits(ver), w % 8 ? 1 : 0) << "rows move whole, fill bits and all";
            EXPECT_EQ(hor.bytes.size(), start.bytes.size());
        }
    }
}

TEST(BlockTransforms, QuarterTurnsByTheirDefinition) {
    // ##.      counterclockwise (90):  .#     clockwise (270):  .#
    // ..#                              #.                       .#
    //                                  #.                       #.
    const ImageBlock b = from_art({"##.", "..#"});
    const struct {
        int degrees;
        ImageBlock want;
    } cases[] = {{90, from_art({".#", "#.", "#."})}, {270, from_art({".#", ".#", "#."})}, {180, from_art({"#..", ".##"})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const auto r = imageops::rotate(b, c.degrees);
        ASSERT_TRUE(r);
        EXPECT_TRUE(same_pixels(*r, c.want));
        EXPECT_EQ(fill_bits(*r), 0);
        EXPECT_EQ(r->bytes.size(), c.want.bytes.size());
    }
    EXPECT_FALSE(imageops::rotate(b, 45));
}

TEST(BlockTransforms, TurnsThatComeBackToTheStart) {
    const auto turn = [](const ImageBlock& b, std::initializer_list<int> steps) {
        ImageBlock r = b;
        for (int d : steps) r = *imageops::rotate(r, d);
        return r;
    };
    for (const auto& [w, h] : {std::pair{13, 5}, std::pair{8, 8}, std::pair{1, 17}, std::pair{30, 1}}) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        const ImageBlock b = pattern_block(w, h, static_cast<unsigned>(w + 7 * h));
        EXPECT_TRUE(same_pixels(turn(b, {90, 270}), b));
        EXPECT_TRUE(same_pixels(turn(b, {270, 90}), b));
        EXPECT_TRUE(same_pixels(turn(b, {90, 90, 90, 90}), b));
        EXPECT_TRUE(same_pixels(turn(b, {180, 180}), b));
        EXPECT_TRUE(same_pixels(turn(b, {90, 90}), turn(b, {180})));
        ImageBlock flipped = b;
        imageops::flip_horizontal(flipped);
        imageops::flip_vertical(flipped);
        EXPECT_TRUE(same_pixels(turn(b, {180}), flipped));
    }
}

TEST(BlockTransforms, AOnePixelRowTurnsIntoAColumn) {
    ImageBlock row = *ImageBlock::create(10, 1, 0xFF);
    row.set_pixel(9, 0, false);  // the right end black
    const auto ccw = imageops::rotate(row, 90), cw = imageops::rotate(row, 270);
    ASSERT_TRUE(ccw && cw);
    EXPECT_EQ(ccw->width(), 1);
    EXPECT_EQ(ccw->height(), 10);
    EXPECT_EQ(ccw->bytes.size(), 10u + 4);
    EXPECT_FALSE(ccw->pixel(0, 0)) << "counterclockwise: the left end at the bottom, the right end on top";
    EXPECT_FALSE(cw->pixel(0, 9)) << "clockwise: the left end on top";
    for (int y = 1; y < 10; ++y) EXPECT_TRUE(ccw->pixel(0, y)) << y;
}

// --- Scale ---

TEST(ScaleArithmetic, SizesAreTruncatedExactProducts) {
    const struct {
        int n;
        double f;
        int want;
    } cases[] = {{10, 0.3, 2}, {10, 0.7, 6}, {10, 1.5, 15}, {10, 3.0, 30}, {10, 0.1, 1}, {9, 0.1, 0},
                 {7, 1.0, 7},  {3, 10.0, 30}, {100, 0.29, 28}};
    // 0.3 is stored as 0.29999999999999998890, 0.7 as 0.69999999999999995559 and 0.29 as
    // 0.28999999999999998002: each product falls just short of the integer it rounds to.
    for (const auto& c : cases) EXPECT_EQ(imageops::scaled_length(c.n, c.f), c.want) << c.n << " x " << c.f;
}

TEST(ScaleArithmetic, ColumnMaps) {
    const auto map = [](int n, double f) {
        return imageops::sample_map(imageops::scaled_length(n, f), 1.0 / f, n);
    };
    using V = std::vector<uint16_t>;
    EXPECT_EQ(map(5, 2.0), (V{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}));
    EXPECT_EQ(map(10, 0.5), (V{0, 2, 4, 6, 8}));
    // Accumulated thirds: 1/3 is stored below a third, so 6/3 and 9/3 ... fall short until
    // the rounding of the sums catches up.
    EXPECT_EQ(map(10, 3.0), (V{0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9}));
    EXPECT_EQ(map(10, 1.5), (V{0, 0, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 8, 8, 9}));
    EXPECT_EQ(map(10, 0.3), (V{0, 3})) << "step 1 / 0.3 = 3.33...";
    // The guard: an accumulator that reaches the source's size samples its last column.
    EXPECT_EQ(imageops::sample_map(4, 1.0, 3), (V{0, 1, 2, 2}));
    EXPECT_EQ(imageops::sample_map(3, 0.9999999999999999, 3), (V{0, 0, 1}));
}

TEST(ScaleArithmetic, NearestNeighbourBlock) {
    const ImageBlock b = pattern_block(11, 6, 5);
    const auto big = imageops::scale(b, 22, 12, 2.0, 2.0);
    ASSERT_TRUE(big);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 22; ++x) ASSERT_EQ(big->pixel(x, y), b.pixel(x / 2, y / 2)) << x << "," << y;
    EXPECT_EQ(fill_bits(*big), 0);
    const auto small = imageops::scale(b, 5, 3, 0.5, 0.5);
    ASSERT_TRUE(small);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(small->pixel(x, y), b.pixel(2 * x, 2 * y));
    EXPECT_FALSE(imageops::scale(b, 0, 3, 0.05, 0.5));
}

// --- Fatten, trace edges, smudge ---

bool black_near(const ImageBlock& b, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < b.width() && ny < b.height() && !b.pixel(nx, ny)) return true;
        }
    return false;
}

int count_black(const ImageBlock& b) {
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) n += !b.pixel(x, y);
    return n;
}

TEST(Filters, FattenAndTraceEdgesByTheNeighbourhoodRule) {
    const struct {
        const char* name;
        ImageBlock b;
        int fat_black, ring_black;
    } cases[] = {
        {"single pixel", from_art({".........", ".........", "....#....", ".........", "........."}), 9, 8},
        {"corner", from_art({"#........", ".........", "........."}), 4, 3},
        {"right edge across a byte", from_art({".........", "........#", "........."}), 6, 5},
        {"all white", from_art({"...........", "...........", "..........."}), 0, 0},
        {"all black", from_art({"###########", "###########"}), 22, 0},
        {"rectangle on the left border", from_art({"..........", "###.......", "###.......", ".........."}), 16, 10},
        {"filled rectangle", from_art({"..........", ".####.....", ".####.....", ".........."}), 24, 16},
        {"hole", from_art({"#####", "#.#.#", "#####"}), 15, 2},
        {"byte boundary", from_art({"................", ".......##.......", "................"}), 12, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageBlock fat = imageops::fatten(c.b), ring = imageops::trace_edges(c.b);
        for (int y = 0; y < c.b.height(); ++y)
            for (int x = 0; x < c.b.width(); ++x) {
                const bool near = black_near(c.b, x, y), black = !c.b.pixel(x, y);
                ASSERT_EQ(!fat.pixel(x, y), near) << x << "," << y;
                ASSERT_EQ(!ring.pixel(x, y), near && !black) << x << "," << y;
            }
        EXPECT_EQ(count_black(fat), c.fat_black);
        EXPECT_EQ(count_black(ring), c.ring_black);
        EXPECT_EQ(fill_bits(fat), c.b.width() % 8 ? 1 : 0);
        EXPECT_EQ(fill_bits(ring), c.b.width() % 8 ? 1 : 0);
        EXPECT_EQ(fat.bytes.size(), c.b.bytes.size());
    }
}

int g_draw = 0;
int zeros() { return 0; }  // both draws -1: every pixel moves up and left
int ones() { return 1; }   // both draws 0: every pixel stays
unsigned g_lcg = 1;
int lcg() {
    ++g_draw;
    g_lcg = g_lcg * 1103515245u + 12345u;
    return static_cast<int>((g_lcg >> 16) & 0x7FFF);
}

TEST(Filters, SmudgeMovesContentUpAndLeftOnly) {
    const ImageBlock b = pattern_block(13, 7, 3);
    const int w = b.width(), h = b.height();

    EXPECT_EQ(imageops::smudge(b, ones).bytes, b.bytes);
    const ImageBlock shifted = imageops::smudge(b, zeros);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool moved_in = x < w - 1 && y < h - 1;
            ASSERT_EQ(shifted.pixel(x, y), moved_in ? b.pixel(x + 1, y + 1) : b.pixel(x, y)) << x << "," << y;
        }

    for (unsigned seed : {1u, 2u, 99u}) {
        SCOPED_TRACE(seed);
        g_lcg = seed;
        g_draw = 0;
        const ImageBlock r = imageops::smudge(b, lcg);
        EXPECT_EQ(g_draw, 2 * w * h) << "two draws for every pixel";
        EXPECT_EQ(r.pixel(w - 1, h - 1), b.pixel(w - 1, h - 1));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool v = r.pixel(x, y);
                const bool from_self_or_neighbour = v == b.pixel(x, y) || v == b.pixel(x + 1, y) ||
                                                    v == b.pixel(x, y + 1) || v == b.pixel(x + 1, y + 1);
                ASSERT_TRUE(from_self_or_neighbour) << x << "," << y;
            }
        EXPECT_EQ(fill_bits(r), 1);
    }
}

// --- The commands on the floating selection ---

// The picture window (88, 16)-(623, 463) on a white screen.
constexpr int kLeft = 88, kTop = 16, kRight = 623, kBottom = 463;

class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        app::reset_state();
        app::AppState& s = app::state();
        s.picture_open = true;
        s.window.left = kLeft;
        s.window.top = kTop;
        s.window.width = kRight - kLeft + 1;
        s.window.height = kBottom - kTop + 1;
        for (int y = 0; y < 480; ++y) std::fill_n(tm.display().row(y), 80, 0xFF);
    }
    void TearDown() override {
        tools::selection() = tools::Selection{};
    }
    // A pasted selection: the image on a white background, the rectangle one pixel larger.
    void paste(const ImageBlock& image, int x, int y) {
        ASSERT_TRUE(tools::create_selection(image, {x, y, x + image.width(), y + image.height()}));
        canvas::put(tm.display(), x, y, image, canvas::RasterOp::Copy);
        tools::draw_marquee(tools::selection().rect);
        tools::draw_marquee(tools::selection().rect);
    }
    // Whether the screen shows `b` at (x, y) once the marquee is taken off.
    bool screen_shows(const ImageBlock& b, int x, int y) {
        tools::draw_marquee(tools::selection().rect);
        bool same = true;
        for (int yy = 0; yy < b.height() && same; ++yy)
            for (int xx = 0; xx < b.width() && same; ++xx)
                same = tm.display().pixel(x + xx, y + yy) == b.pixel(xx, yy);
        tools::draw_marquee(tools::selection().rect);
        return same;
    }
    int black_in(const canvas::Rect& r) {
        int n = 0;
        for (int y = r.y1; y <= r.y2; ++y)
            for (int x = r.x1; x <= r.x2; ++x) n += !tm.display().pixel(x, y);
        return n;
    }
    void snapshot(const std::string& name) { platform::write_pbm(tm.display(), ::testing::TempDir() + name); }
    // The alert came and took the Enter queued for it.
    bool alert_was_shown() {
        return tm.host().pending_actions() == 0 && tm.machine().keyboard.buffer.empty();
    }
    platform::TestMachine tm;
};

TEST_F(Commands, InPlaceTransformsKeepTheSelectionAndShowTheResult) {
    const struct {
        const char* name;
        void (*command)(int);
        std::function<void(ImageBlock&)> apply;
    } cases[] = {
        {"invert", imageops::invert_command, imageops::invert},
        {"flip vert", imageops::flip_vertical_command, imageops::flip_vertical},
        {"flip hor", imageops::flip_horizontal_command, imageops::flip_horizontal},
        {"rotate 180", imageops::rotate_command, [](ImageBlock& b) { b = *imageops::rotate(b, 180); }},
        {"fatten", imageops::fatten_command, [](ImageBlock& b) { b = imageops::fatten(b); }},
        {"trace edges", imageops::trace_edges_command, [](ImageBlock& b) { b = imageops::trace_edges(b); }},
        {"smudge", imageops::smudge_command,
         [](ImageBlock& b) {
             platform::seed_random(7);
             b = imageops::smudge(b, platform::random_next);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tm.queue("wait 100000\n");
        const ImageBlock start = pattern_block(21, 9, 11);
        paste(start, 200, 100);
        const canvas::Rect rect = tools::selection().rect;
        const ui::Point origin = tools::selection().origin;
        const ImageBlock background = *tools::selection().background;
        ImageBlock want = start;
        c.apply(want);
        platform::seed_random(7);
        c.command(9);  // Rotate 180's item; the other commands ignore it
        ASSERT_TRUE(tools::selection().image);
        EXPECT_EQ(tools::selection().image->bytes, want.bytes);
        EXPECT_TRUE(screen_shows(want, 200, 100));
        EXPECT_TRUE(tools::selection().active);
        EXPECT_EQ(tools::selection().rect.x2, rect.x2);
        EXPECT_EQ(tools::selection().origin, origin);
        EXPECT_EQ(tools::selection().background->bytes, background.bytes);
        EXPECT_FALSE(app::state().window_dirty);
        if (std::string(c.name) == "rotate 180") snapshot("xf_rotate180.pbm");
        tools::drop_selection();
        app::state().window_dirty = false;
    }
}

TEST_F(Commands, NoSelectionNoEffect) {
    tm.queue("wait 100000\n");
    const std::vector<uint8_t> before = tm.display().mem;
    for (auto* command : {imageops::invert_command, imageops::flip_vertical_command, imageops::flip_horizontal_command,
                          imageops::fatten_command, imageops::trace_edges_command, imageops::smudge_command,
                          imageops::scale_command})
        command(0);
    for (int item : {8, 9, 10}) imageops::rotate_command(item);
    EXPECT_EQ(tm.display().mem, before);
    EXPECT_FALSE(tools::selection().active);

    // The rotations and Scale also want an open picture.
    paste(pattern_block(8, 8), 200, 100);
    app::state().picture_open = false;
    const ImageBlock image = *tools::selection().image;
    for (int item : {8, 9, 10}) imageops::rotate_command(item);
    imageops::scale_command(0);
    EXPECT_EQ(tools::selection().image->bytes, image.bytes);
}

TEST_F(Commands, QuarterTurnsReplaceTheSelectionWhereItFits) {
    const struct {
        int item, w, h, x, y;
        int want_x, want_y;  // -1: "Area too large"
    } cases[] = {
        {8, 40, 8, 200, 100, 200, 100},
        {10, 40, 8, 200, 100, 200, 100},
        {8, 100, 4, 300, 400, 300, kBottom - 1 - 100},  // moved up: y + H' = bottom - 1
        {10, 4, 100, 580, 40, kRight - 1 - 100, 40},    // moved left
        {8, 30, 8, kLeft, 100, kLeft, 100},             // on the left edge: allowed
        {8, 450, 4, 100, 300, -1, -1},                  // 450 tall does not fit above the bottom
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "item " << c.item << " " << c.w << " x " << c.h);
        for (int y = 0; y < 480; ++y) std::fill_n(tm.display().row(y), 80, 0xFF);
        const bool refused = c.want_x < 0;
        tm.queue(refused ? "key Enter\nwait 100000\n" : "wait 100000\n");
        const ImageBlock start = pattern_block(c.w, c.h, 3);
        paste(start, c.x, c.y);
        const canvas::Rect old = tools::selection().rect;
        imageops::rotate_command(c.item);
        const tools::Selection& s = tools::selection();
        ASSERT_TRUE(s.active);
        if (refused) {
            EXPECT_TRUE(alert_was_shown());
            EXPECT_EQ(s.image->bytes, start.bytes);
            EXPECT_EQ(s.rect.y1, old.y1);
        } else {
            const ImageBlock want = *imageops::rotate(start, c.item == 8 ? 90 : 270);
            EXPECT_EQ(s.image->bytes, want.bytes);
            EXPECT_EQ(s.rect.x1, c.want_x);
            EXPECT_EQ(s.rect.y1, c.want_y);
            EXPECT_EQ(s.rect.x2, c.want_x + c.h);
            EXPECT_EQ(s.rect.y2, c.want_y + c.w);
            EXPECT_EQ(s.origin.x, c.want_x);
            EXPECT_TRUE(screen_shows(want, c.want_x, c.want_y));
            // The old image's place outside the new one shows its white background again.
            tools::draw_marquee(s.rect);
            int stray = 0;
            for (int y = old.y1; y <= old.y2; ++y)
                for (int x = old.x1; x <= old.x2; ++x)
                    if (x < s.rect.x1 || x >= s.rect.x2 || y < s.rect.y1 || y >= s.rect.y2)
                        stray += !tm.display().pixel(x, y);
            EXPECT_EQ(stray, 0);
            tools::draw_marquee(s.rect);
            if (c.y == 400) snapshot("xf_rotate90_moved.pbm");
        }
        tools::drop_selection();
    }
}

TEST_F(Commands, Rotate180WithCtrlLaysTheTurnedImageOver) {
    // Left half black, right half white: turned, the halves swap.
    ImageBlock half = *ImageBlock::create(16, 8, 0xFF);
    for (int y = 0; y < 8; ++y) half.row(y)[0] = 0x00;
    for (const bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl);
        tm.queue("wait 100000\n");
        paste(half, 200, 100);
        ui::shift_state();
        tm.machine().keyboard.shift = ctrl ? ui::kCtrl : 0;
        imageops::rotate_command(9);
        tm.machine().keyboard.shift = 0;
        EXPECT_EQ(black_in({201, 101, 207, 106}), ctrl ? 42 : 0) << "the left half";
        EXPECT_EQ(black_in({208, 101, 214, 106}), 42) << "the right half";
        tools::drop_selection();
        for (int y = 0; y < 480; ++y) std::fill_n(tm.display().row(y), 80, 0xFF);
    }
}

TEST_F(Commands, ShortHeapLeavesTheSelectionAsItWas) {
    const struct {
        const char* name;
        void (*command)(int);
        int item;
    } cases[] = {{"rotate 90", imageops::rotate_command, 8},
                 {"rotate 180", imageops::rotate_command, 9},
                 {"fatten", imageops::fatten_command, 0},
                 {"smudge", imageops::smudge_command, 0}};
    for (const auto& [name, command, item] : cases) {
        SCOPED_TRACE(name);
        tm.queue("key Enter\nwait 100000\n");
        const ImageBlock start = pattern_block(300, 100);
        paste(start, 200, 100);
        platform::HeapBudget& heap = tm.machine().heap;
        const size_t budget = heap.size();
        // Room for the alert's saved background, not for a result of 3 804 or 3 904 bytes.
        heap.set_size(heap.taken() + 3300);
        command(item);
        heap.set_size(budget);
        EXPECT_TRUE(alert_was_shown()) << "Error allocating memory";
        EXPECT_EQ(tools::selection().image->bytes, start.bytes);
        EXPECT_EQ(tools::selection().rect.x2, 500);
        tools::drop_selection();
    }
}

// --- Set scale factor: the window (56, 48)-(288, 160) ---
constexpr const char* kHorizontal = "click 70 81\n";
constexpr const char* kVertical = "click 70 101\n";
constexpr const char* kAnamorphic = "click 68 122\n";

TEST_F(Commands, ScaleFactorDialog) {
    const std::string h = std::string(kHorizontal) + "key Ctrl+X\n", v = std::string(kVertical) + "key Ctrl+X\n";
    const struct {
        std::string script;
        int answer;
        double h, v;
    } cases[] = {
        {"", 1, 1.0, 1.0},
        {v + "type 2.5\n" + kVertical, 1, 2.5, 2.5},
        {v + "type 2.5\n" + kHorizontal, 1, 1.0, 1.0},  // the horizontal 1.0 wins; the typed 2.5 is lost
        {h + "type 2\n", 1, 2.0, 1.0},                  // the fields are only made equal by a press
        {std::string(kAnamorphic) + v + "type 2.5\n" + h + "type 0.5x\n", 1, 0.5, 2.5},
        {h + "type 10.0\n", 1, 10.0, 1.0},
        {h + "type 0.1\n", 1, 0.1, 1.0},
        {h + "type 20\n", 0, 1.0, 1.0},
        {h + "type 0.09\n", 0, 1.0, 1.0},
        {std::string(kAnamorphic) + v, 0, 1.0, 1.0},  // an empty field reads 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Enter presses "Ok"; a "Bad value" alert takes a second one.
        tm.queue(c.script + "key Enter\n" + (c.answer ? "" : "key Enter\n") + "wait 100000\n");
        double hf = 1.0, vf = 1.0;
        EXPECT_EQ(imageops::scale_factor_dialog(hf, vf), c.answer);
        EXPECT_DOUBLE_EQ(hf, c.h);
        EXPECT_DOUBLE_EQ(vf, c.v);
        EXPECT_TRUE(alert_was_shown() || c.answer) << "the alert took its Enter";
    }
}

TEST_F(Commands, ScaleReplacesTheSelection) {
    const ImageBlock start = pattern_block(10, 5, 9);
    tm.queue(std::string(kHorizontal) + "key Ctrl+X\ntype 2\n" + kHorizontal + "key Enter\nwait 100000\n");
    paste(start, 200, 100);
    imageops::scale_command(0);
    const tools::Selection& s = tools::selection();
    ASSERT_TRUE(s.active);
    ASSERT_EQ(s.image->width(), 20);
    ASSERT_EQ(s.image->height(), 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(s.image->pixel(x, y), start.pixel(x / 2, y / 2));
    EXPECT_EQ(s.rect.x1, 200);
    EXPECT_EQ(s.rect.x2, 220);
    EXPECT_EQ(s.rect.y2, 110);
    EXPECT_TRUE(screen_shows(*s.image, 200, 100));
    snapshot("xf_scale2.pbm");
}

TEST_F(Commands, ScaleRefusals) {
    const struct {
        const char* name;
        int x, w;
        std::string factor;
    } cases[] = {
        {"on the window's left edge", kLeft, 10, "1.0"},
        {"too wide after moving left", 100, 60, "10"},
        {"truncated to no width", 200, 9, "0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tm.queue(std::string(kHorizontal) + "key Ctrl+X\ntype " + c.factor + "\n" + kHorizontal +
                 "key Enter\nkey Enter\nwait 100000\n");
        const ImageBlock start = pattern_block(c.w, 5);
        paste(start, c.x, 100);
        imageops::scale_command(0);
        EXPECT_TRUE(alert_was_shown());
        ASSERT_TRUE(tools::selection().active) << "the selection stays";
        EXPECT_EQ(tools::selection().image->bytes, start.bytes);
        tools::drop_selection();
    }
}

}  // namespace
