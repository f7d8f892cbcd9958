/*
 * Runs the Edit-menu transforms on a floating selection and compares the result with the block
 * operations applied directly to a copy. A test pastes a pattern on a white screen, calls the
 * command, then checks the selection's image, rectangle and saved background along with the pixels
 * shown. Alerts and the scale dialog take their clicks and keys from a queued script, so the
 * script has to be in place before the command runs. The selection and the application state are
 * global, which is why the fixture resets both and cases drop their selection before the next
 * begins.
 */
#include "tools/transform.h"

#include <gtest/gtest.h>

#include <functional>

#include "imageops/test_blocks.h"
#include "imageops/transforms.h"
#include "platform/test_machine.h"
#include "state/state.h"
#include "tools/selection.h"
#include "ui/input.h"

namespace {

using canvas::ImageBlock;
using imageops::pattern_block;

// --- The commands on the floating selection ---

// The picture window (88, 16)-(623, 463) on a white screen.
constexpr int kLeft = 88, kTop = 16, kRight = 623, kBottom = 463;

// The window is described by hand and no picture is loaded: the commands ask only for the open
// flag, the window's bounds and the selection.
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
        // The screen is 480 rows of 80 bytes, eight pixels to a byte, and a set bit is white.
        for (int y = 0; y < 480; ++y) std::fill_n(tm.display().row(y), 80, 0xFF);
    }
    void TearDown() override {
        // The selection is global and would otherwise carry its blocks into the next test; it is
        // emptied while the machine still exists.
        tools::selection() = tools::Selection{};
    }
    // A pasted selection: the image on a white background, the rectangle one pixel larger.
    void paste(const ImageBlock& image, int x, int y) {
        // As in replace_selection(), the selection is made while the screen shows only the
        // background, and the image is drawn afterwards.
        ASSERT_TRUE(tools::create_selection(image, {x, y, x + image.width(), y + image.height()}));
        canvas::put(tm.display(), x, y, image, canvas::RasterOp::Copy);
        tools::draw_marquee(tools::selection().rect);
        tools::draw_marquee(tools::selection().rect);
    }
    // Whether the screen shows `b` at (x, y) once the marquee is taken off.
    bool screen_shows(const ImageBlock& b, int x, int y) {
        // Drawing the marquee twice restores the screen, so the first call takes it off and the
        // last puts it back. The loops stop on `same` instead of returning, so that the last call
        // always runs.
        tools::draw_marquee(tools::selection().rect);
        bool same = true;
        for (int yy = 0; yy < b.height() && same; ++yy)
            for (int xx = 0; xx < b.width() && same; ++xx)
                same = tm.display().pixel(x + xx, y + yy) == b.pixel(xx, yy);
        tools::draw_marquee(tools::selection().rect);
        return same;
    }
    // Both corners are included: (201, 101)-(207, 106) is 7 x 6 = 42 pixels.
    int black_in(const canvas::Rect& r) {
        int n = 0;
        for (int y = r.y1; y <= r.y2; ++y)
            for (int x = r.x1; x <= r.x2; ++x) n += !tm.display().pixel(x, y);
        return n;
    }
    // Writes the screen as an image for looking at; no check here reads it back.
    void snapshot(const std::string& name) { platform::write_pbm(tm.display(), ::testing::TempDir() + name); }
    // The alert came and took the Enter queued for it.
    bool alert_was_shown() {
        // An Enter that nobody read would still be in the script or in the keyboard buffer, so
        // both have to be empty.
        return tm.host().pending_actions() == 0 && tm.machine().keyboard.buffer.empty();
    }
    platform::TestMachine tm;
};

// Each operation runs twice, directly on a copy for the expected block and through its command.
// The rectangle, origin and background must survive, because these commands change only the
// image's pixels.
TEST_F(Commands, InPlaceTransformsKeepTheSelectionAndShowTheResult) {
    const struct {
        const char* name;
        void (*command)(int);
        std::function<void(ImageBlock&)> apply;
    } cases[] = {
        {"invert", tools::invert_command, imageops::invert},
        {"flip vert", tools::flip_vertical_command, imageops::flip_vertical},
        {"flip hor", tools::flip_horizontal_command, imageops::flip_horizontal},
        {"rotate 180", tools::rotate_command, [](ImageBlock& b) { b = *imageops::rotate(b, 180); }},
        {"fatten", tools::fatten_command, [](ImageBlock& b) { b = imageops::fatten(b); }},
        {"trace edges", tools::trace_edges_command, [](ImageBlock& b) { b = imageops::trace_edges(b); }},
        {"smudge", tools::smudge_command,
         [](ImageBlock& b) {
             // Smudge draws random numbers, so the generator gets the same seed here and again
             // before the command; without the second seeding the two runs would see different
             // numbers.
             platform::seed_random(7);
             b = imageops::smudge(b, platform::random_next);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tm.queue("wait 100000\n");
        // A width of 21 leaves the third byte of each row partly used, so the comparison covers a
        // row that does not end on a byte.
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
        // Cleared so that the next case's dirty check sees only what its own command does.
        app::state().window_dirty = false;
    }
}

TEST_F(Commands, NoSelectionNoEffect) {
    tm.queue("wait 100000\n");
    const std::vector<uint8_t> before = tm.display().mem;
    for (auto* command : {tools::invert_command, tools::flip_vertical_command, tools::flip_horizontal_command,
                          tools::fatten_command, tools::trace_edges_command, tools::smudge_command,
                          tools::scale_command})
        command(0);
    for (int item : {8, 9, 10}) tools::rotate_command(item);
    // The flips switch the pointer to busy and back even with nothing selected, and the screen
    // must come out unchanged.
    EXPECT_EQ(tm.display().mem, before);
    EXPECT_FALSE(tools::selection().active);

    // The rotations and Scale also want an open picture.
    paste(pattern_block(8, 8), 200, 100);
    // With the picture closed, Scale returns before it opens its dialog, so the script needs no
    // keys for it.
    app::state().picture_open = false;
    const ImageBlock image = *tools::selection().image;
    for (int item : {8, 9, 10}) tools::rotate_command(item);
    tools::scale_command(0);
    EXPECT_EQ(tools::selection().image->bytes, image.bytes);
}

// A quarter turn swaps the sides, and the result is moved left or up until it ends inside the
// window. A 100 x 4 block at y 400 turns 100 tall and would reach 500, so it starts at 462 - 100 =
// 362. One 450 wide would have to start at 462 - 450 = 12, above the window's top at 16, and is
// refused with the old selection kept.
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
        // White again, so that pixels left by an earlier case are not counted as stray below.
        for (int y = 0; y < 480; ++y) std::fill_n(tm.display().row(y), 80, 0xFF);
        const bool refused = c.want_x < 0;
        tm.queue(refused ? "key Enter\nwait 100000\n" : "wait 100000\n");
        const ImageBlock start = pattern_block(c.w, c.h, 3);
        paste(start, c.x, c.y);
        // Copied before the command, which overwrites the selection's rectangle in place.
        const canvas::Rect old = tools::selection().rect;
        tools::rotate_command(c.item);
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
            // The old height is the new width; the rectangle again reaches one pixel past the
            // block.
            EXPECT_EQ(s.rect.x2, c.want_x + c.h);
            EXPECT_EQ(s.rect.y2, c.want_y + c.w);
            EXPECT_EQ(s.origin.x, c.want_x);
            EXPECT_TRUE(screen_shows(want, c.want_x, c.want_y));
            // The old image's place outside the new one shows its white background again.
            tools::draw_marquee(s.rect);
            // The first case's 40 x 8 block becomes 8 x 40, so columns 208 to 240 of the old
            // rectangle must be white again. The rectangle's far column and row lie outside the
            // block, hence >= on that side.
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

// A plain put replaces the old picture, leaving the left half white and the right half black. With
// Ctrl the turned block is combined by AND, where black wins over white, so the old black left
// half stays beside the new right one.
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
        tools::rotate_command(9);
        // Released before the selection is dropped, so that Ctrl affects the rotation alone.
        tm.machine().keyboard.shift = 0;
        // The areas keep one pixel away from the block's border, because the marquee is still on
        // the screen.
        EXPECT_EQ(black_in({201, 101, 207, 106}), ctrl ? 42 : 0) << "the left half";
        EXPECT_EQ(black_in({208, 101, 214, 106}), 42) << "the right half";
        tools::drop_selection();
        for (int y = 0; y < 480; ++y) std::fill_n(tm.display().row(y), 80, 0xFF);
    }
}

// The charge for the result is taken before the image is touched, so a failed one must leave every
// byte as it was. Turned by 90 degrees the block is 300 tall and ends at 400, inside the window,
// so it is the heap and not the placement that refuses it.
TEST_F(Commands, ShortHeapLeavesTheSelectionAsItWas) {
    const struct {
        const char* name;
        void (*command)(int);
        int item;
    } cases[] = {{"rotate 90", tools::rotate_command, 8},
                 {"rotate 180", tools::rotate_command, 9},
                 {"fatten", tools::fatten_command, 0},
                 {"smudge", tools::smudge_command, 0}};
    for (const auto& [name, command, item] : cases) {
        SCOPED_TRACE(name);
        tm.queue("key Enter\nwait 100000\n");
        // A 300 pixel row takes 38 bytes, 3800 for 100 rows; turned, 300 rows of 13 bytes make
        // 3900. Both are more than the 3300 bytes left free.
        const ImageBlock start = pattern_block(300, 100);
        paste(start, 200, 100);
        platform::HeapBudget& heap = tm.machine().heap;
        const size_t budget = heap.size();
        // Room for the alert's saved background, not for a result of 3 804 or 3 904 bytes.
        heap.set_size(heap.taken() + 3300);
        command(item);
        // Restored at once, so that the checks and the next paste have the full heap.
        heap.set_size(budget);
        EXPECT_TRUE(alert_was_shown()) << "Error allocating memory";
        EXPECT_EQ(tools::selection().image->bytes, start.bytes);
        EXPECT_EQ(tools::selection().rect.x2, 500);
        tools::drop_selection();
    }
}

// --- Set scale factor: the window (56, 48)-(288, 160) ---
constexpr const char* kHorizontal = "click 70 81\n";
// The dialog's corner (56, 48) plus the control offsets puts the fields at (64, 78) and (64, 98)
// and the check box at (64, 118); the clicks land a few pixels inside.
constexpr const char* kVertical = "click 70 101\n";
constexpr const char* kAnamorphic = "click 68 122\n";

// Pressing a field while the box is unticked copies that field's value to both, and Ok reads the
// two texts as they stand. So 2.5 typed into the vertical field counts for both only if that field
// is pressed again. The limits 0.1 and 10.0 are accepted; 20, 0.09 and an empty field bring the
// alert, put the factor back to 1.0 and answer 0.
TEST_F(Commands, ScaleFactorDialog) {
    // Each presses a field and empties it, so that the digits typed next are its whole text.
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
        EXPECT_EQ(tools::scale_factor_dialog(hf, vf), c.answer);
        EXPECT_DOUBLE_EQ(hf, c.h);
        EXPECT_DOUBLE_EQ(vf, c.v);
        EXPECT_TRUE(alert_was_shown() || c.answer) << "the alert took its Enter";
    }
}

TEST_F(Commands, ScaleReplacesTheSelection) {
    const ImageBlock start = pattern_block(10, 5, 9);
    // The second press on the horizontal field carries the 2 over to the vertical one; without it
    // the height would stay at 5.
    tm.queue(std::string(kHorizontal) + "key Ctrl+X\ntype 2\n" + kHorizontal + "key Enter\nwait 100000\n");
    paste(start, 200, 100);
    tools::scale_command(0);
    const tools::Selection& s = tools::selection();
    ASSERT_TRUE(s.active);
    ASSERT_EQ(s.image->width(), 20);
    ASSERT_EQ(s.image->height(), 10);
    // At factor 2 each source pixel fills a 2 x 2 square, so halving the coordinates finds it
    // again.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(s.image->pixel(x, y), start.pixel(x / 2, y / 2));
    EXPECT_EQ(s.rect.x1, 200);
    EXPECT_EQ(s.rect.x2, 220);
    EXPECT_EQ(s.rect.y2, 110);
    EXPECT_TRUE(screen_shows(*s.image, 200, 100));
    snapshot("xf_scale2.pbm");
}

TEST_F(Commands, ScaleRefusals) {
    // Scale, unlike the quarter turns, also refuses a result on the window's left or top edge, so
    // x 88 fails even at 1.0. At factor 10 the 60 pixels become 600, which would have to start at
    // 622 - 600 = 22, left of the window. At 0.1 the 9 pixels give 0.9, cut to 0.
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
        // The first Enter presses Ok and the second closes the alert that refuses the result.
        tm.queue(std::string(kHorizontal) + "key Ctrl+X\ntype " + c.factor + "\n" + kHorizontal +
                 "key Enter\nkey Enter\nwait 100000\n");
        const ImageBlock start = pattern_block(c.w, 5);
        paste(start, c.x, 100);
        tools::scale_command(0);
        EXPECT_TRUE(alert_was_shown());
        ASSERT_TRUE(tools::selection().active) << "the selection stays";
        EXPECT_EQ(tools::selection().image->bytes, start.bytes);
        tools::drop_selection();
    }
}

}  // namespace
