/*
 * Checks the built-in menus against written-out tables and then how MENU entries change their
 * texts. The fixture stores records made by menu_record in a temporary resource file and runs the
 * start-up walk over it with menu_consumer's row, so reading and relabelling are tested together.
 * The menus are global, so SetUp rebuilds them and keeps a copy as the measure of what must stay
 * the same.
 */
#include "app/menus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/bytes.h"
#include "platform/test_machine.h"

namespace {

namespace fs = std::filesystem;
using app::FixedMenu;

// at() throws for an item that does not exist, which fails the test instead of reading past the
// end.
std::string label(FixedMenu m, size_t i) { return std::string(ui::label_text(app::fixed_menu(m).items.at(i))); }

TEST(FixedMenus, AsShipped) {
    app::build_fixed_menus();
    // Items not listed as enabled must be disabled, so each list settles both states. For File, 0,
    // 1, 7, 8 and 10 are New, Open, Get info, File type and Quit.
    const struct {
        FixedMenu menu;
        const char* title;
        size_t items;
        std::vector<size_t> enabled;
        std::vector<size_t> separators;
    } menus[] = {
        {app::kDeskMenu, " Desk", 6, {0, 1, 2, 3, 5}, {4}},
        {app::kFileMenu, " File", 11, {0, 1, 7, 8, 10}, {5, 9}},
        {app::kEditMenu, " Edit", 16, {}, {4, 11}},
        {app::kExtraMenu, " Extra", 11, {}, {4, 8}},
    };
    for (const auto& c : menus) {
        const ui::Menu& m = app::fixed_menu(c.menu);
        EXPECT_EQ(ui::title_text(m), c.title);
        EXPECT_EQ(m.kind, ui::kTextList);
        ASSERT_EQ(m.items.size(), c.items) << c.title;
        for (size_t i = 0; i < m.items.size(); ++i) {
            const std::string l = label(c.menu, i);
            EXPECT_EQ(l.size(), 13u) << c.title << " item " << i << " is padded to 13 characters";
            const bool on = std::find(c.enabled.begin(), c.enabled.end(), i) != c.enabled.end();
            EXPECT_EQ(l[0], on ? ' ' : '.') << c.title << " item " << i;
            const bool separator = std::find(c.separators.begin(), c.separators.end(), i) != c.separators.end();
            // Compares two truth values, so a separator in the wrong place fails as much as a
            // missing one.
            EXPECT_EQ(l.starts_with(".___________ "), separator) << c.title << " item " << i;
        }
    }
}

TEST(FixedMenus, ShortcutMarkersAndDegreeSigns) {
    app::build_fixed_menus();
    // C, D and F are hex digits and would be drawn into the escape, which is why those literals
    // are split and the ones with H or N are not.
    const struct {
        FixedMenu menu;
        size_t item;
        std::string text;  // after the state character, before the padding
    } cases[] = {
        {app::kDeskMenu, 3, "Help \x04H"},      {app::kFileMenu, 0, "New \x04N"},
        {app::kFileMenu, 1, "Open \x04O"},      {app::kFileMenu, 2, "Close \x04Z"},
        {app::kFileMenu, 3, "Save \x04S"},      {app::kFileMenu, 6, "Print \x04P"},
        {app::kFileMenu, 10, "Quit \x04Q"},     {app::kEditMenu, 0, "Cut \x04X"},
        {app::kEditMenu, 1, "Copy \x04" "C"},   {app::kEditMenu, 2, "Paste \x04V"},
        {app::kEditMenu, 8, "Rotate 90\xF8"},   {app::kEditMenu, 9, "Rotate 180\xF8"},
        {app::kEditMenu, 10, "Rotate 270\xF8"}, {app::kExtraMenu, 0, "Gradient \x04" "D"},
        {app::kExtraMenu, 2, "Grid \x04G"},     {app::kExtraMenu, 9, "Full scn \x04" "F"},
    };
    for (const auto& c : cases) {
        std::string want = c.text;
        // 12 is the label width of 13 without the state character, which substr(1) drops below.
        want.resize(12, ' ');
        EXPECT_EQ(label(c.menu, c.item).substr(1), want) << c.text;
    }
}

TEST(FixedMenus, RegisterInStartUpOrder) {
    platform::TestMachine tm;
    ui::reset_menu_bar();
    app::register_fixed_menus();
    const ui::MenuBar& bar = ui::menu_bar();
    ASSERT_EQ(bar.count, 4);
    // Compares addresses: a bar with copies of the menus would not see texts replaced later.
    for (uint8_t k = 0; k < app::kFixedMenuCount; ++k)
        EXPECT_EQ(bar.menus[k], &app::fixed_menu(static_cast<FixedMenu>(k)));
}

// A menu record as MENU entries store it: count, kind, columns, rows, the
// title in 9 bytes, then 22 bytes per item (label in 14, 8 bytes the program ignores).
std::vector<uint8_t> menu_record(std::string_view title, const std::vector<std::string>& labels) {
    std::vector<uint8_t> out;
    le::Writer w(out);
    // Four 16-bit words and the 9-byte title put the first label at offset 17, where the program
    // looks for it.
    w.u16(static_cast<uint16_t>(labels.size()));
    w.u16(1);
    w.u16(0);
    w.u16(0);
    w.text(title, 9);
    for (const auto& l : labels) {
        w.text(l, 14);
        // Filler that is not zero: a reader stepping by a wrong item size would pick up these
        // bytes as text.
        w.u32(0xDEADBEEF);
        w.u32(0);
    }
    return out;
}

class MenuResources : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps test processes that run at the same time from sharing a file.
        path_ = (fs::temp_directory_path() / ("inkm_menus_" + std::to_string(std::random_device{}()))).string();
        app::build_fixed_menus();
        for (uint8_t k = 0; k < app::kFixedMenuCount; ++k) shipped_[k] = app::fixed_menu(static_cast<FixedMenu>(k));
    }
    void TearDown() override { fs::remove(path_); }

    // A failed ASSERT here leaves just this function; the calling test goes on and fails on its
    // own checks as well.
    void walk(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& entries) {
        ASSERT_TRUE(res::create(path_, "menus"));
        auto f = res::open(path_);
        ASSERT_TRUE(f);
        for (const auto& [number, data] : entries) ASSERT_TRUE(f->add("MENU", number, data));
        const res::ConsumerRow rows[] = {app::menu_consumer()};
        res::startup_walk(*f, rows);
    }
    const ui::Menu& shipped(FixedMenu m) const { return shipped_[m]; }

    platform::TestMachine tm;
    std::string path_;
    std::array<ui::Menu, app::kFixedMenuCount> shipped_;
};

TEST_F(MenuResources, AFileEntryWithSixteenLabelsChangesOnlyTheElevenFileHas) {
    std::vector<std::string> labels;
    // File has 11 items, so labels 11 to 15 have no place to go and must neither add items nor
    // spill into another menu.
    for (int i = 0; i < 16; ++i) labels.push_back(" Datei " + std::to_string(i));
    walk({{1, menu_record(" Datei", labels)}});
    const ui::Menu& file = app::fixed_menu(app::kFileMenu);
    EXPECT_EQ(ui::title_text(file), " Datei");
    ASSERT_EQ(file.items.size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(label(app::kFileMenu, i), labels[i]);
        EXPECT_EQ(file.items[i].handler, shipped(app::kFileMenu).items[i].handler) << "handlers stay";
    }
    for (FixedMenu other : {app::kDeskMenu, app::kEditMenu, app::kExtraMenu})
        for (size_t i = 0; i < shipped(other).items.size(); ++i)
            EXPECT_EQ(label(other, i), ui::label_text(shipped(other).items[i]));
}

TEST_F(MenuResources, TextsAreCutToTheirFieldsAndShortEntriesGiveWhatTheyHold) {
    // A title of 9 characters and a label of 14 with no NUL in their fields.
    std::vector<uint8_t> long_texts = menu_record("", {"", ""});
    // Fills the whole field, the place of the NUL included, so the reader has to stop by its
    // limit: 8 of the 9 title bytes and 13 of the 14 label bytes.
    for (size_t i = 0; i < 9; ++i) long_texts[8 + i] = 'T';
    for (size_t i = 0; i < 14; ++i) long_texts[17 + i] = 'L';
    // Edit: title whole, item 0 whole, item 1 cut after 5 characters, nothing of item 2.
    std::vector<uint8_t> short_entry = menu_record(" Bearb", {".Ausschn \x04X", ".Kopieren"});
    // 44 bytes in all. The label of item 1 starts at 17 + 22 = 39 and keeps five bytes, ".Kopi";
    // that of item 2 would start at 61, past the end, so the shipped text stays.
    short_entry.resize(17 + 22 + 5);
    // 4 is the first number beyond the four menus, and File gets no entry, so both Extra and File
    // must keep their titles.
    walk({{0, long_texts}, {2, short_entry}, {4, menu_record(" Nope", {" Nope"})}});

    EXPECT_EQ(ui::title_text(app::fixed_menu(app::kDeskMenu)), "TTTTTTTT");
    EXPECT_EQ(label(app::kDeskMenu, 0), "LLLLLLLLLLLLL");
    // The first byte of this label is a NUL, which counts as an empty text and not as a missing
    // one.
    EXPECT_EQ(label(app::kDeskMenu, 1), "") << "an empty label is a label too";

    EXPECT_EQ(ui::title_text(app::fixed_menu(app::kEditMenu)), " Bearb");
    // Labels from an entry are taken as they come, without the padding of the built-in ones, and
    // the leading dot marks the item as disabled.
    EXPECT_EQ(label(app::kEditMenu, 0), ".Ausschn \x04X");
    EXPECT_EQ(label(app::kEditMenu, 1), ".Kopi");
    EXPECT_EQ(label(app::kEditMenu, 2), ui::label_text(shipped(app::kEditMenu).items[2]));
    EXPECT_EQ(app::fixed_menu(app::kEditMenu).items.size(), 16u);

    EXPECT_EQ(ui::title_text(app::fixed_menu(app::kExtraMenu)), " Extra") << "number 4 names no menu";
    EXPECT_EQ(ui::title_text(app::fixed_menu(app::kFileMenu)), " File");
}

}  // namespace
