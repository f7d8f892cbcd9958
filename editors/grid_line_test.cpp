/*
 * Checks the grid and line commands through the application state and the marks in the Extra menu.
 * parse_grid_size is tested alone; the other tests use a fixture that fills the menu with plain
 * items, because the commands write their marks there. The setup dialog is driven by a queued
 * script.
 */
#include "editors/grid_line.h"

#include <gtest/gtest.h>

#include "platform/test_machine.h"
#include "state/fixed_menus.h"
#include "state/state.h"

namespace {

// An item's state is the first character of its label.
char extra_state(int item) { return app::fixed_menu(app::kExtraMenu).items[static_cast<size_t>(item)].label[0]; }

class GridLine : public ::testing::Test {
protected:
    void SetUp() override {
        app::reset_state();
        app::fixed_menu(app::kExtraMenu).items.assign(11, ui::MenuItem{});
        for (auto& item : app::fixed_menu(app::kExtraMenu).items) item.label[0] = ui::kItemEnabled;
        app::state().picture_open = true;
    }
    platform::TestMachine tm;
};

// 32 and 33 sit on either side of the limit. 65536 and 65552 have the low words 0 and 16, which
// shows that the wrap comes before the cut.
TEST(GridSize, TypedValuesAreCutTo32AndNeverZero) {
    const struct {
        const char* typed;
        int16_t want;
    } cases[] = {{"100", 32}, {"16", 16}, {"32", 32}, {"33", 32}, {"4", 4}, {"0", 1}, {"", 1},
                 {"65536", 1}, {"65552", 16}};
    for (const auto& c : cases) EXPECT_EQ(editors::parse_grid_size(c.typed), c.want) << '"' << c.typed << '"';
}

TEST_F(GridLine, GridTwiceReturnsToTheStartMarkIncluded) {
    editors::grid_command(app::kGridItem);
    EXPECT_TRUE(app::state().grid_on);
    EXPECT_EQ(extra_state(app::kGridItem), ui::kItemMarked);
    editors::grid_command(app::kGridItem);
    EXPECT_FALSE(app::state().grid_on);
    EXPECT_EQ(extra_state(app::kGridItem), ui::kItemEnabled);

    // The grid is off at this point, so a toggle that ignored the missing picture would turn it
    // on.
    app::state().picture_open = false;
    editors::grid_command(app::kGridItem);
    EXPECT_FALSE(app::state().grid_on) << "no picture: nothing happens";
}

TEST_F(GridLine, OneLineWidthCarriesTheMark) {
    const struct {
        // Each case moves the mark to another item, so one left behind by the case before would
        // fail.
        int item;
        int16_t width;
    } cases[] = {{app::kThickLineItem, 3}, {app::kNoLineItem, 0}, {app::kThinLineItem, 1}};
    for (const auto& c : cases) {
        editors::line_width_command(c.item);
        EXPECT_EQ(app::state().line_width, c.width);
        for (int k : {app::kNoLineItem, app::kThinLineItem, app::kThickLineItem})
            EXPECT_EQ(extra_state(k), k == c.item ? ui::kItemMarked : ui::kItemEnabled) << k;
    }
}

TEST_F(GridLine, GridSetupTakesTheTypedSizes) {
    app::state().grid_on = true;
    // Fields at (64, 86) and (64, 102) in the box (56, 56)-(280, 146); "Ok" at (64, 123).
    tm.queue("click 70 88\nkey Ctrl+X\ntype 16\nclick 70 104\nkey Ctrl+X\ntype 4\nkey Enter\nwait 100000\n");
    editors::grid_setup_command(app::kGridSetupItem);
    EXPECT_EQ(app::state().grid_width, 16);
    EXPECT_EQ(app::state().grid_height, 4);
    EXPECT_TRUE(app::state().grid_on) << "the grid's switch stays as it was";
    // The box is gone: what it covered is back (black, as the test display started).
    EXPECT_FALSE(tm.display().pixel(100, 100));
}

}  // namespace
