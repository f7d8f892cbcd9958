/*
 * Drives the dialog controls with scripted keys and mouse events on a simulated machine, then
 * compares control records, results and pixels with values worked out by hand. A test queues
 * script lines and the ui call under test consumes them as it polls; where a control expects the
 * button to be down already, press() first plays the script that far. Controls are locals of the
 * test and the dialog's chain only points at them, so they must outlive each use of that dialog.
 * The closing tests need no input and check drawing and the heap.
 */
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include "platform/test_machine.h"
#include "ui/menu_bar.h"
#include "ui/messages.h"

namespace {

using ui::Point;
using ui::Rect;

class DialogTest : public ::testing::Test {
protected:
    // Plays `script` up to its first press, as the dialog loop would have.
    void press(const std::string& script) {
        // The script must contain a press, because a nonzero poll is the loop's only way out. What
        // follows the press stays queued for the tracking function called next.
        tm.queue(script);
        Point p;
        while (ui::poll_mouse(p) == 0) {
        }
    }
    // Input state and the menu bar live outside the fixture, so leftovers of an earlier test would
    // reach this one. The dialog gets only a rectangle: its window is not opened and no background
    // is saved.
    void SetUp() override {
        ui::reset_input_state();
        ui::reset_menu_bar();
        d.rect = ui::make_rect(0, 12, 639, 479);
    }
    // Declared before the dialog, so the machine is built first and destroyed last.
    platform::TestMachine tm;
    ui::Dialog d;
};

TEST(PointIn, IsStrictOnEveryEdge) {
    // Strict edges make (11, 21) the first point inside and (29, 39) the last.
    const Rect r = ui::make_rect(10, 20, 30, 40);
    const struct {
        Point p;
        bool in;
    } cases[] = {
        {{10, 25}, false}, {{30, 25}, false}, {{20, 20}, false}, {{20, 40}, false},
        {{11, 21}, true},  {{29, 39}, true},  {{9, 30}, false},  {{20, 41}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::point_in(r, c.p), c.in) << c.p.x << "," << c.p.y;
}

TEST_F(DialogTest, InvertRectangleFlipsBothEdgesIncluded) {
    tm.display().reset(platform::DisplayKind::Vga);
    // Columns 3 and 12 fall in the middle of the first and second groups of eight pixels, so both
    // ends need a partial mask; scanning to column 23 would show a spill into the third.
    ui::invert_rect(ui::make_rect(3, 1, 12, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 24; ++x)
            EXPECT_EQ(tm.display().pixel(x, y), x >= 3 && x <= 12 && y >= 1 && y <= 2) << x << "," << y;
}

TEST_F(DialogTest, HitTestNamesEachZoneOfBothScrollBars) {
    ui::ScrollBar v, h;
    // Vertical: bar (600, 50)-(615, 250), arrows 50-65 and 235-250, track 65-235.
    ui::create(d, v, true, 600, 50, 200, 0, 10, 5);
    // Horizontal: bar (100, 300)-(400, 315), arrows 100-115 and 385-400.
    ui::create(d, h, false, 100, 300, 300, 0, 10, 5);
    // Value 5 of 0..10: d = trunc((L - 48) / (10 / 5)) = 76 (vertical), 126 (horizontal).
    EXPECT_EQ(v.thumb.top, 65 + 1 + 76);
    EXPECT_EQ(h.thumb.left, 115 + 1 + 126);
    // The vertical thumb starts at 65 + 1 + 76 = 142, so y 150 lies on it, 100 before it and 200
    // after it. The horizontal one starts at 242, which puts x 250 on it.
    const struct {
        Point p;
        uint16_t flags;
    } cases[] = {
        {{100, 5}, ui::kHitMenuBar},
        {{607, 57}, ui::kHitVerticalBar | ui::kHitFirstArrow},
        {{607, 243}, ui::kHitVerticalBar | ui::kHitSecondArrow},
        {{607, 150}, ui::kHitVerticalBar | ui::kHitThumb},
        {{607, 100}, ui::kHitVerticalBar | ui::kHitBeforeThumb},
        {{607, 200}, ui::kHitVerticalBar | ui::kHitAfterThumb},
        {{600, 100}, 0},  // on the bar's frame line
        {{107, 307}, ui::kHitHorizontalBar | ui::kHitFirstArrow},
        {{392, 307}, ui::kHitHorizontalBar | ui::kHitSecondArrow},
        {{250, 307}, ui::kHitHorizontalBar | ui::kHitThumb},
        {{150, 307}, ui::kHitHorizontalBar | ui::kHitBeforeThumb},
        {{350, 307}, ui::kHitHorizontalBar | ui::kHitAfterThumb},
        {{5, 5}, ui::kHitMenuBar},
        {{320, 11}, 0},  // below the menu bar, on the dialog's top edge
    };
    for (const auto& c : cases) EXPECT_EQ(ui::hit_test(c.p, d), c.flags) << c.p.x << "," << c.p.y;
}

TEST_F(DialogTest, ScrollBarOfZeroToTenStepsToNineAndReachesTenAtTheEnd) {
    ui::ScrollBar s;
    ui::create(d, s, true, 600, 50, 200, 0, 10, 0);
    EXPECT_EQ(s.thumb.top, 66) << "value 0: just inside the track";
    // The second argument is a step, not a new value: twenty steps of 1 overshoot the range on
    // purpose to show the limit. Below, -100 likewise brings the bar back to 0 from wherever it
    // is.
    for (int i = 0; i < 20; ++i) ui::set_value(s, +1);
    EXPECT_EQ(s.value, 9) << "the arrows stop at maximum - 1";
    EXPECT_EQ(s.thumb.bottom, 235) << "value 9: the thumb ends at the track's end";
    // This is worked out from the thumb's position, not from s.value, which is still 9. Tracking
    // finishes with the same calculation, which is how the user can reach 10.
    EXPECT_EQ(ui::value_from_thumb(s), 10);

    // Holding the second arrow: steps to 9, then the final recomputation gives 10.
    ui::set_value(s, -100);
    EXPECT_EQ(s.value, 0);
    press("move 607 243\ndown left\nwait 2000\nup left\n");
    ui::track_scroll_bar(s, ui::kHitVerticalBar | ui::kHitSecondArrow, {607, 243});
    EXPECT_EQ(s.value, 10);

    // A page step after the thumb from 5 reaches 9, and so 10.
    ui::set_value(s, -100);
    ui::set_value(s, 5);
    press("move 607 200\ndown left\nup left\n");
    ui::track_scroll_bar(s, ui::kHitVerticalBar | ui::kHitAfterThumb, {607, 200});
    EXPECT_EQ(s.value, 10);

    // Dragging the thumb to the end gives 10; to the start gives 0 = minimum.
    ui::set_value(s, -100);
    // At value 0 the thumb starts at 66, so the press at 70 lands on it. The pointer then travels
    // 163 rows, more than the thumb has room for, so it has to stop at the track's end.
    press("move 607 70\ndown left\nmove 607 150\nmove 607 233\nup left\nwait 100000\n");
    ui::track_scroll_bar(s, ui::kHitVerticalBar | ui::kHitThumb, {607, 70});
    EXPECT_EQ(s.thumb.bottom, 235);
    EXPECT_EQ(s.value, 10);
}

TEST_F(DialogTest, HoldingTheFirstArrowStopsAtTheMinimum) {
    ui::ScrollBar s;
    ui::create(d, s, false, 100, 300, 300, 0, 10, 3);
    press("move 107 307\ndown left\nwait 2000\nup left\n");
    ui::track_scroll_bar(s, ui::kHitHorizontalBar | ui::kHitFirstArrow, {107, 307});
    EXPECT_EQ(s.value, 0);
    // The minimum has no gap like the one at the maximum: the thumb rests at 115 + 1 = 116, and
    // recomputing from there gives 0 again.
    EXPECT_EQ(s.thumb.left, 116);
}

TEST_F(DialogTest, EditFieldKeys) {
    struct Case {
        const char* what;
        std::string text;
        int cursor;
        std::string keys;  // script lines
        std::string want;
        int want_cursor;
    };
    const Case cases[] = {
        {"capacity 13 takes 12 characters", "", 0, "type abcdefghijklmn\n", "abcdefghijkl", 12},
        {"backspace at 0", "abc", 0, "key Backspace\n", "abc", 0},
        {"del at the end", "abc", 3, "key Del\n", "abc", 3},
        {"del in the middle", "abc", 1, "key Del\n", "ac", 1},
        {"backspace in the middle", "abc", 2, "key Backspace\n", "ac", 1},
        {"home, insert", "abc", 2, "key Home\ntype X\n", "Xabc", 1},
        {"end, left, insert", "abc", 0, "key End\nkey Left\ntype Y\n", "abYc", 3},
        {"right stops at the end", "ab", 1, "key Right\nkey Right\nkey Right\n", "ab", 2},
        {"ctrl+x empties", "abc", 2, "key Ctrl+X\n", "", 0},
        {"enter is not a character", "ab", 2, "key Enter\n", "ab", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::TestMachine local;  // a script of its own
        // A new dialog for each case: a shared chain would keep pointers to the fields of earlier
        // cases, which are gone by then.
        ui::Dialog dd;
        dd.rect = d.rect;
        std::string text = c.text;
        ui::EditField e;
        // With no filter, characters go in as typed, so the expected texts keep their lower case.
        ui::create(dd, e, 100, 100, 13, text, nullptr);
        // Set by hand in place of a mouse click; dialog_keys passes editing keys to active fields
        // only.
        e.active = true;
        e.cursor = c.cursor;
        local.queue(c.keys + "wait 100000\n");
        // One call handles one key. The limit of 30 is above the longest case, 14 typed
        // characters, and ends the loop if a key is never consumed.
        for (size_t n = 0; n < 30 && ui::key_waiting(); ++n) ui::dialog_keys(dd);
        EXPECT_EQ(text, c.want);
        EXPECT_EQ(e.cursor, c.want_cursor);
    }
}

TEST_F(DialogTest, EnterAndEscClickTheFirstAndSecondButtonOnly) {
    ui::PushButton ok, cancel;
    ok.rect = ui::label_rect("Ok", 56, 122);
    ui::create(d, ok, "Ok");
    // The cases share one dialog and depend on their order: the single-button Esc must run before
    // the last case adds Cancel. A click lands one pixel inside the button's top-left corner,
    // since the edge itself does not count as inside: (56, 122) gives (57, 123).
    const struct {
        const char* key;
        bool second_button;
        bool clicks;
        Point at;
    } cases[] = {
        {"Enter", false, true, {57, 123}},
        {"Esc", false, false, {}},  // a single button: Esc does nothing
        {"Esc", true, true, {97, 123}},  // Cancel at Ok's right + 8 = 96
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.second_button && d.chain.size() == 1) {
            cancel.rect = ui::label_rect("Cancel", ok.rect.right + 8, 122);
            ui::create(d, cancel, "Cancel");
        }
        tm.queue(std::string("key ") + c.key + "\nwait 1\n");
        ui::dialog_keys(d);
        Point p;
        // The shared keys do not press the button themselves; they leave a click that the next
        // mouse poll reports.
        const uint8_t b = ui::poll_mouse(p);
        EXPECT_EQ(b != 0, c.clicks);
        if (c.clicks) {
            EXPECT_EQ(p, c.at);
        }
        // Drops what is left of the simulated click, so the next case cannot mistake it for its
        // own.
        ui::reset_input_state();
    }
}

TEST_F(DialogTest, ListBoxBelowTheLastItemSelectsNothing) {
    const std::vector<std::string> items{"ONE", "TWO"};
    ui::ListBox l;
    ui::create(d, l, 100, 100, 12, 5, 2, 0, &items);
    std::string got;
    // Rows are 10 pixels high and start at 98, two above the given y: 113 falls in row 1 and 125
    // in row 2, which is inside the five-row box but past the two items.
    tm.queue("move 120 113\ndown left\nup left\n");
    EXPECT_TRUE(ui::select_list_item(l, got));
    EXPECT_EQ(got, "TWO");
    got.clear();
    tm.queue("move 120 125\ndown left\nup left\n");
    EXPECT_FALSE(ui::select_list_item(l, got)) << "row 2 has no item";
    EXPECT_EQ(got, "");
}

TEST(Messages, ErrorCodesShowTheirMessages) {
    // 14 lies just past the listed 13, and 0x3FFF below the codes from 0x4001 up; both must fall
    // back to the unknown text.
    const struct {
        uint16_t code;
        const char* text;
    } cases[] = {
        {0x4001, "Damaged resource file"}, {14, "Unknown error"}, {0x3FFF, "Unknown error"},
        {7, "Error allocating memory"},    {1, "Error opening file"}, {13, "Bad data"},
        {0x4002, "Area too large"},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::message(ui::error_message_number(c.code)), c.text) << c.code;
    EXPECT_EQ(ui::message(68), "Empty gallery        ") << "trailing spaces are part of the text";
}

}  // namespace

namespace {

TEST(ScrollBarDrawing, MovingTheThumbLeavesOnlyTrackBehind) {
    platform::TestMachine tm;
    ui::Dialog d;
    d.rect = ui::make_rect(0, 12, 639, 479);
    ui::ScrollBar s;
    ui::create(d, s, true, 600, 50, 200, 0, 10, 0);
    // The track as drawn with the thumb away from row 70: rows repeat 0x33, 0xCC.
    ui::erase_thumb(s);
    // set_value moves the thumb's rectangle from row 66 to row 142, so the old thumb has to be
    // erased first, while the record still says where it was drawn.
    ui::set_value(s, 5);
    ui::draw_thumb(s);
    // Rows 66 to 99 cover the old thumb's place and stop well short of the new one; columns 601 to
    // 614 leave out the frame lines.
    for (int y = s.track.top + 1; y < 100; ++y)
        for (int x = 601; x < 615; ++x) {
            // The high bit is the leftmost pixel. At x 602, 602 % 8 = 2 selects 0x20, which is set
            // in 0x33 and clear in 0xCC: lit on row 70, dark on row 71.
            const uint8_t pattern = (y % 2) ? 0xCC : 0x33;
            ASSERT_EQ(tm.display().pixel(x, y), (pattern & (0x80 >> (x % 8))) != 0) << x << "," << y;
        }
}

}  // namespace

namespace {

TEST(WindowHeap, AWindowOpensOnlyWhenTheHeapHoldsWhatItCovers) {
    platform::TestMachine tm;
    // The alert's box (48, 70)-(350, 145) saves (47, 69)-(355, 150): byte
    // columns 5 to 44, 82 rows: 4 + 40 x 82 bytes.
    const ui::Rect box = ui::make_rect(48, 70, 350, 145);
    constexpr size_t kSaved = 4 + 40 * 82;
    platform::HeapBudget& heap = tm.machine().heap;
    // The heap may already be partly in use, so the limits are set relative to this figure: first
    // one byte short, then exactly enough.
    const size_t taken = heap.taken();
    const std::vector<uint8_t> before = tm.display().mem;
    heap.set_size(taken + kSaved - 1);
    {
        ui::Window w;
        EXPECT_FALSE(w.open(box));
        EXPECT_EQ(tm.display().mem, before) << "nothing drawn";
    }
    heap.set_size(taken + kSaved);
    {
        // The block's end destroys the window, and that closes it; the two checks after the block
        // rely on this to find the memory returned and the pixels restored.
        ui::Window w;
        EXPECT_TRUE(w.open(box));
        EXPECT_EQ(heap.taken(), taken + kSaved);
    }
    EXPECT_EQ(heap.taken(), taken) << "closing gives it back";
    EXPECT_EQ(tm.display().mem, before);
}

}  // namespace
