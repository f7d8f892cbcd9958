/*
 * Tests the page layout as a pure function and then the whole viewer on a simulated machine. The
 * layout tests compare placed words with tables. The viewer tests store a small chain of linked
 * pages in a temporary resource file, play scripted clicks and keys, and recognise the page on the
 * screen by its link underlines. A script that ends with the viewer still open leaves it through
 * an exception, so run_help tells by its result whether the viewer closed by itself.
 */
#include "info/help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "info/help_page.h"
#include "platform/bytes.h"
#include "platform/test_machine.h"
#include "resources/container.h"
#include "state/state.h"
#include "ui/alert.h"
#include "ui/input.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A HELP entry: the link table with these targets, then the text.
Bytes page(std::vector<int16_t> targets, std::string_view text) {
    // Zero-filled, so the unused bytes and the link rectangles of each entry start as 0.
    Bytes b(2 + info::kLinkEntryBytes * targets.size(), 0);
    le::put16(b, 0, static_cast<uint16_t>(targets.size()));
    for (size_t k = 0; k < targets.size(); ++k)
        le::put16(b, 2 + info::kLinkEntryBytes * k + 4, static_cast<uint16_t>(targets[k]));
    b.insert(b.end(), text.begin(), text.end());
    // The closing 0 is added here, so page texts are written without one.
    b.push_back(0);
    return b;
}

// --- Layout -------------------------------------------------------------------------

struct LayoutCase {
    // One layout to check. words may list fewer words than the layout gives, as only the leading
    // ones are compared; an empty list leaves just complete to be checked.
    const char* what;
    std::string text;
    uint16_t links;
    // The words expected first, as (line, column, text, entry or -1 for no link entry).
    std::vector<std::tuple<int, int, std::string, int>> words;
    bool complete;
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

TEST(HelpLayout, PlacesWordsAsTheViewerRuleSays) {
    const std::string a48 = repeat('a', 48);
    // With the space these are 36 and 35 characters. Two of x35 reach column 72, where five more
    // would make 77, so "yyyyy" moves down; x35 and x34 reach 71, and "yyy" ends at 74 and stays.
    const std::string x35 = repeat('x', 35) + " ", x34 = repeat('x', 34) + " ";
    // A hex escape takes in every hex digit after it, so the text right behind \x13 must not begin
    // with 0-9 or a-f in either case; the words here are chosen accordingly.
    const std::vector<LayoutCase> cases = {
        {"words go side by side with their spaces", "one two", 0, {{0, 0, "one ", -1}, {0, 4, "two", -1}}, true},
        {"a word that does not fit the rest of the line moves whole", x35 + x35 + "yyyyy", 0,
         {{0, 0, x35, -1}, {0, 36, x35, -1}, {1, 0, "yyyyy", -1}}, true},
        // 74 columns are the most a line takes: column + length < 75.
        {"a word ending in column 74 stays", x35 + x34 + "yyy", 0,
         {{0, 0, x35, -1}, {0, 36, x34, -1}, {0, 71, "yyy", -1}}, true},
        {"a 49-character word is split after 48", a48 + "b", 0, {{0, 0, a48, -1}, {0, 48, "b", -1}}, true},
        {"a line break starts the next line", "ab\rcd", 0, {{0, 0, "ab", -1}, {1, 0, "cd", -1}}, true},
        {"a space before a break leaves an empty line", "ab \rcd", 0,
         {{0, 0, "ab ", -1}, {1, 0, "", -1}, {2, 0, "cd", -1}}, true},
        {"runs of spaces stay with the word before them", "a   b", 0, {{0, 0, "a   ", -1}, {0, 4, "b", -1}}, true},
        {"a link is one word, spaces and all", "see \x13the File menu\x13.", 1,
         {{0, 0, "see ", -1}, {0, 4, "the File menu", 0}, {0, 17, ".", -1}}, true},
        {"links past the table use its last entry", "\x13one\x13 \x13two\x13 \x13three\x13", 2,
         {{0, 0, "one", 0}, {0, 3, " ", -1}, {0, 4, "two", 1}, {0, 7, " ", -1}, {0, 8, "three", 1}}, true},
        {"a link without a table has no entry", "\x13lost\x13", 0, {{0, 0, "lost", -1}}, true},
        {"a link left open ends at the break", "\x13open\rnext", 1, {{0, 0, "open", 0}, {0, 4, "", -1}, {1, 0, "next", -1}},
         true},
        {"the text ends with the entry when no 0 comes", "end", 0, {{0, 0, "end", -1}}, true},
        {"27 lines fit", repeat('\r', 26) + "last", 0, {}, true},
        {"a 28th line is not shown", repeat('\r', 27) + "lost", 0, {}, false},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes text(c.text.begin(), c.text.end());
        const info::PageLayout l = info::lay_out_page(text, c.links);
        EXPECT_EQ(l.complete, c.complete);
        // Must stop the test on failure, because the loop below indexes l.words by the expected
        // count.
        ASSERT_GE(l.words.size(), c.words.size());
        for (size_t i = 0; i < c.words.size(); ++i) {
            const auto& [line, column, word, entry] = c.words[i];
            EXPECT_EQ(l.words[i].line, line) << i;
            EXPECT_EQ(l.words[i].column, column) << i;
            EXPECT_EQ(l.words[i].text, word) << i;
            EXPECT_EQ(l.words[i].entry ? int(*l.words[i].entry) : -1, entry) << i;
        }
        if (c.complete && c.text.starts_with('\r')) {
            EXPECT_EQ(l.words.back().line, 26);
        }
    }
}

TEST(HelpLayout, RefusesAnEntryShorterThanItsLinkTable) {
    struct Case {
        Bytes entry;
        bool page;
    };
    // The limit is 2 + 14 = 16 bytes for one link: 15 or fewer are refused, and 16 make a page
    // with empty text.
    const std::vector<Case> cases = {
        {{}, false},
        {{1}, false},
        {{0, 0}, true},                       // no links, empty text
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},  // 13 of the 14 table bytes
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
    };
    // Each case is copied because parse_help_page takes a span of writable bytes, which a const
    // entry cannot give.
    for (Case c : cases) EXPECT_EQ(info::parse_help_page(c.entry).has_value(), c.page) << c.entry.size();
}

// --- The viewer -----------------------------------------------------------------------

// Page 0 links "Go" to page 1; page 1 links "Next" to page 2 and "Gone" to
// page 9, which is missing; page 2 has no links. Every link sits on line 0,
// so a page is told by the underlines on the screen row under that line.
constexpr int kUnderlineRow = info::kHelpAreaTop + 8;
constexpr int kWordX0 = info::kHelpAreaLeft + 8;  // column 0
// Column 0 is at 16 + 8 = 24, so column 4 is at 56.
int column_x(int c) { return kWordX0 + 8 * c; }
// The second letter of the link is clicked, because the viewer wants a point strictly inside the
// rectangle: "Go" spans x 24 to 40, and a click at 24 would miss it. The y of 40 lies between the
// line's 36 and 44.
const ui::Point kGo{static_cast<int16_t>(column_x(1)), 40};
// On page 1 "ab " takes columns 0 to 2, so "Next" starts at column 3 and, after one space, "Gone"
// at column 8.
const ui::Point kNext{static_cast<int16_t>(column_x(4)), 40};
const ui::Point kGone{static_cast<int16_t>(column_x(9)), 40};
// Done at (16, 317), Previous and Index 8 pixels apart: label widths + 16.
const ui::Point kDone{30, 325}, kPrevious{100, 325}, kIndex{180, 325};

// The black runs of the underline row inside the text area, as [from, to) pairs.
std::vector<std::pair<int, int>> underlines(const platform::Display& d) {
    std::vector<std::pair<int, int>> runs;
    for (int x = info::kHelpAreaLeft + 1; x < info::kHelpAreaRight; ++x) {
        if (d.pixel(x, kUnderlineRow)) continue;
        const int from = x;
        while (x < info::kHelpAreaRight && !d.pixel(x, kUnderlineRow)) ++x;
        // x is now the first white pixel after the run, which makes the end exclusive.
        runs.emplace_back(from, x);
    }
    return runs;
}
// Underlines from x to x + 8 * len, both ends drawn.
std::pair<int, int> link_at(int column, int len) { return {column_x(column), column_x(column) + 8 * len + 1}; }

const std::vector<std::pair<int, int>> kPage0 = {link_at(0, 2)};
// These are (48, 81) and (88, 121). The space between the links leaves a white gap; without it the
// two underlines would be read as one run.
const std::vector<std::pair<int, int>> kPage1 = {link_at(3, 4), link_at(8, 4)};
const std::vector<std::pair<int, int>> kPage2 = {};

std::string click(ui::Point p) { return "click " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n"; }

// Holds the simulated machine and the resource directory. The machine is optional so that a test
// can replace it between cases, while the resource file stays in the global state.
class HelpViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("inkm_help_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        tm_.emplace();
        app::reset_state();
        ui::reset_input_state();
        for (int y = 0; y < 480; ++y) std::fill_n(tm_->display().row(y), 80, 0xFF);
    }
    void TearDown() override {
        // The state is cleared while the machine still exists, and the directory is removed last,
        // when the state no longer holds the resource file.
        app::reset_state();
        tm_.reset();
        fs::remove_all(dir_);
    }
    void resources(const std::vector<std::pair<uint32_t, Bytes>>& pages) {
        const std::string path = (dir_ / "INKM.RES").string();
        ASSERT_TRUE(res::create(path, "test"));
        auto f = res::open(path);
        ASSERT_TRUE(f);
        for (const auto& [n, b] : pages) ASSERT_TRUE(f->add("HELP", n, b));
        app::state().resource_file = std::move(f);
    }
    void chain() {
        resources({{0, page({1}, "\x13Go\x13")},
                   {1, page({2, 9}, "ab \x13Next\x13 \x13Gone\x13")},
                   {2, page({}, "abcdef")}});
    }
    int beeps() {
        const auto& log = tm_->host().log_lines();
        return int(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("beep"); }));
    }
    // Runs the command over the script; when the script runs out inside
    // the viewer, what the screen shows then is seen by `look`.
    bool run_help(const std::string& script, const std::function<void()>& look) {
        // The wait lets the program act on the last action before it runs out.
        tm_->queue(script + "wait 10\n");
        // The hook belongs to the current machine, so it has to be set again for each run after
        // tm_ is replaced.
        tm_->host().on_exhausted = [&] {
            look();
            throw platform::ScriptExhausted();
        };
        // True means that help_command returned by itself; false means that the script ran out
        // with the viewer or an alert still waiting for input.
        try {
            info::help_command(0);
        } catch (const platform::ScriptExhausted&) {
            return false;
        }
        return true;
    }

    fs::path dir_;
    std::optional<platform::TestMachine> tm_;
};

TEST_F(HelpViewerTest, ThePageChainFollowsLinksPreviousAndIndex) {
    chain();
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::pair<int, int>> shown;
        int beeps;
    };
    // In the second case the three beeps come from the click on Previous, the click on Index and
    // Esc, which acts as the grey Previous.
    const std::vector<Case> cases = {
        {"the index opens first", "", kPage0, 0},
        {"on page 0 Previous and Index are grey and only beep", click(kPrevious) + click(kIndex) + "key Esc\n", kPage0,
         3},
        {"a link opens its page", click(kGo), kPage1, 0},
        {"two links lead to page 2", click(kGo) + click(kNext), kPage2, 0},
        {"Index goes back to page 0 through both pages", click(kGo) + click(kNext) + click(kIndex), kPage0, 0},
        {"Previous on page 2 shows page 1 again", click(kGo) + click(kNext) + click(kPrevious), kPage1, 0},
        {"Esc is Previous", click(kGo) + click(kNext) + "key Esc\n", kPage1, 0},
        {"a press on no link does nothing", click({300, 200}), kPage0, 0},
        {"a press outside the text area beeps", click({400, 325}), kPage0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine starts with an empty log, so beeps are counted for each case alone. The
        // screen needs no white fill here, because the viewer whitens the text area that
        // underlines() reads.
        tm_.emplace();
        std::vector<std::pair<int, int>> seen;
        int beeped = -1;
        EXPECT_FALSE(run_help(c.script, [&] {
            seen = underlines(tm_->display());
            beeped = beeps();
        }));
        EXPECT_EQ(seen, c.shown);
        EXPECT_EQ(beeped, c.beeps);
    }
}

TEST_F(HelpViewerTest, DoneClosesTheViewerFromAnyDepth) {
    chain();
    for (const std::string& script : {click(kDone), std::string("key Enter\n"), click(kGo) + click(kNext) + click(kDone),
                                      click(kGo) + click(kNext) + click(kIndex) + click(kDone)}) {
        SCOPED_TRACE(script);
        tm_.emplace();
        // Needed here, since the checks look at the screen after the window has closed and expect
        // what it covered to be white.
        for (int y = 0; y < 480; ++y) std::fill_n(tm_->display().row(y), 80, 0xFF);
        EXPECT_TRUE(run_help(script, [] {}));
        // The window is gone and what it covered is back.
        EXPECT_TRUE(underlines(tm_->display()).empty());
        EXPECT_TRUE(tm_->display().pixel(info::kHelpLeft - 1, 100));
    }
}

TEST_F(HelpViewerTest, AMissingPageSaysSoAndLeavesTheLinkingPage) {
    chain();
    // The alert's frame lies where page 1 shows only white.
    const auto alert_shown = [&] { return !tm_->display().pixel(ui::kAlertLeft - 1, 100); };
    bool during = false;
    // Page 9 is not in the file, so the alert comes up over page 1 and the script ends while it
    // waits.
    EXPECT_FALSE(run_help(click(kGo) + click(kGone), [&] { during = alert_shown(); }));
    EXPECT_TRUE(during);

    // The second run goes one step further: Enter dismisses the alert, and page 1 must then be
    // drawn again with both its underlines.
    tm_.emplace();
    std::vector<std::pair<int, int>> seen;
    EXPECT_FALSE(run_help(click(kGo) + click(kGone) + "key Enter\n", [&] {
        seen = underlines(tm_->display());
        during = alert_shown();
    }));
    EXPECT_EQ(seen, kPage1);
    EXPECT_FALSE(during);
}

TEST_F(HelpViewerTest, WithoutAnIndexTheViewerClosesAfterTheMessage) {
    // The file opens and has a page, but not page 0, so the very first show_page fails.
    resources({{1, page({}, "no index")}});
    bool alert = false;
    EXPECT_FALSE(run_help("", [&] { alert = !tm_->display().pixel(ui::kAlertLeft - 1, 100); }));
    EXPECT_TRUE(alert);
    tm_.emplace();
    for (int y = 0; y < 480; ++y) std::fill_n(tm_->display().row(y), 80, 0xFF);
    // A single Enter is enough: it closes the alert, and the failed page 0 then ends the viewer
    // without a press on Done.
    EXPECT_TRUE(run_help("key Enter\n", [] {}));
    EXPECT_TRUE(tm_->display().pixel(info::kHelpLeft - 1, 100));
}

}  // namespace
