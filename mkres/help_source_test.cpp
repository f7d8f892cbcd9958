/*
 * Checks compiled help pages byte for byte against entries put together by a small helper, then
 * the sources that must be refused, then the file name rule alone. The fixture makes a temporary
 * folder with two numbered pages, because links are resolved against real file names. The page
 * under test is handed over as bytes and is not written to disk.
 */
#include "mkres/help_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

class HelpSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test runs at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("inkm_hlp_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        // Only the names of these two files matter to the links; their contents are not read.
        std::ofstream(dir_ / "07-fill.hlp") << "Fill\n";
        std::ofstream(dir_ / "12-text-tool.hlp") << "Text\n";
    }
    void TearDown() override { fs::remove_all(dir_); }
    mkres::Result<mkres::Bytes> encode(std::string_view text) {
        return mkres::encode_help_page({"00-index.hlp", dir_ / "00-index.hlp", mkres::Bytes(text.begin(), text.end())});
    }
    fs::path dir_;
};

// Link count, then 14 bytes a link with its target at offset 4, then the text.
mkres::Bytes entry(std::vector<uint16_t> targets, std::string_view text) {
    // The high byte of the count is fixed at 0, so this serves up to 255 links.
    mkres::Bytes b{static_cast<uint8_t>(targets.size()), 0};
    for (uint16_t t : targets) {
        const uint8_t e[14] = {0, 0, 0, 0, static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8)};
        b.insert(b.end(), std::begin(e), std::end(e));
    }
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
}

TEST_F(HelpSourceTest, CompilesParagraphsItemsKeptLinesAndLinks) {
    struct Case {
        const char* what;
        std::string source;
        mkres::Bytes want;
    };
    // A \x escape takes in every hex digit after it: link text starting with a digit or a to f
    // needs the literal split after \x13.
    const std::vector<Case> cases = {
        {"paragraph lines join with one space", "Hello\r\nworld  \n", entry({}, "Hello world")},
        {"an empty line leaves an empty line", "one\n\n\ntwo\n", entry({}, "one\r\rtwo")},
        {"items and kept lines start lines of their own; an indented line continues an item",
         "Keys:\n- first\n  more\n|   a  b  \nafter\n", entry({}, "Keys:\r- first more\r  a  b\rafter")},
        {"comments are not shown", "; note\ntext\n", entry({}, "text")},
        {"links take their page's number from its file name", "see {the Fill menu|fill} and {Text|text-tool}.\n",
         entry({7, 12}, "see \x13the Fill menu\x13 and \x13Text\x13.")},
        {"no break is left after a space or at the end", "a \n\n| b \n\n", entry({}, "a\r\rb")},
    };
    for (const Case& c : cases) {
        const auto r = encode(c.source);
        // Stops the test here on failure, since the next line dereferences the value.
        ASSERT_TRUE(r) << c.what << ": " << r.error;
        EXPECT_EQ(*r.value, c.want) << c.what;
    }
}

TEST_F(HelpSourceTest, RefusesWhatThePageCannotShow) {
    for (const char* source : {"a {link|nowhere}\n", "a {no bar}\n", "a {open|fill\n", "stray }\n", "tab\there\n",
                               "caf\xc3\xa9\n", "{|fill}\n"}) {
        const auto r = encode(source);
        EXPECT_FALSE(r) << source;
        EXPECT_TRUE(r.error.starts_with("00-index.hlp:1: ")) << r.error;
    }
    // One character over the limit of 48.
    EXPECT_FALSE(encode("{" + std::string(49, 'x') + "|fill}\n"));
}

TEST(HelpPageNumber, ComesFromTheFileName) {
    EXPECT_EQ(mkres::help_page_number("07-fill-menu.hlp"), 7);
    EXPECT_EQ(mkres::help_page_number("32767-last.hlp"), 32767);
    // In turn: no digits, an empty name, no dash, one above 32767, nothing before the dash, and
    // another extension.
    for (const char* bad : {"x-fill.hlp", "07-.hlp", "07fill.hlp", "32768-a.hlp", "-a.hlp", "07-fill.txt"})
        EXPECT_FALSE(mkres::help_page_number(bad)) << bad;
}

}  // namespace
