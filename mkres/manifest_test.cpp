/*
 * Feeds short manifest texts to the parser and compares the entries, the description and the error
 * texts it returns. One test reads a good manifest, one runs a table of bad lines one at a time,
 * and the last shows that parsing goes on after an error and collects the rest. The expected line
 * numbers count from 1 and include comment and blank lines, so adding a line to a text shifts
 * them.
 */
#include "mkres/manifest.h"

#include <gtest/gtest.h>

namespace {

TEST(Manifest, ReadsDescriptionAndEntries) {
    const auto m = mkres::parse_manifest(
        "# Sources\n"
        "description \"Inkwellington \\\"test\\\" set\"   # trailing comment\n"
        "\n"
        "BTMP 0 image pictures/start.art\n"
        "  ICON\t15  ink-image   icons/fill.pbm  # the fill tool\r\n"
        "UNI_ 0x10 raw \"about box/uni.bin\"\n"
        "btmp 0 raw x\n",  // another type: case matters
        "INKM.manifest");
    ASSERT_TRUE(m.errors.empty()) << m.errors.front();
    EXPECT_EQ(m.description, "Inkwellington \"test\" set");
    // Ends the test on a wrong count, because the loop below indexes four entries without
    // checking.
    ASSERT_EQ(m.entries.size(), 4u);
    const struct {
        const char* type;
        uint32_t number;
        const char* kind;
        const char* source;
        size_t line;
    } want[] = {{"BTMP", 0, "image", "pictures/start.art", 4},
                {"ICON", 15, "ink-image", "icons/fill.pbm", 5},
                {"UNI_", 16, "raw", "about box/uni.bin", 6},
                {"btmp", 0, "raw", "x", 7}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& e = m.entries[i];
        EXPECT_EQ(e.type.view(), want[i].type);
        EXPECT_EQ(e.number, want[i].number);
        EXPECT_EQ(e.kind->name, want[i].kind);
        EXPECT_EQ(e.source, want[i].source);
        EXPECT_EQ(e.line, want[i].line);
    }
}

TEST(Manifest, BadLinesSayFileAndLine) {
    struct Case {
        std::string line;
        const char* message;
    };
    // Each message is only searched for within the error, so a case may give just the part that
    // matters.
    const Case cases[] = {
        {"BTMP 0 image", "expected TYPE NUMBER KIND SOURCE, found 3 fields"},
        {"BTMP 0 image a b", "found 5 fields"},
        {"BTM 0 image a", "type 'BTM' is not four characters"},
        {"BTMPS 0 image a", "type 'BTMPS'"},
        {"BTMP -1 image a", "number '-1'"},
        {"BTMP 4294967295 image a", "number '4294967295'"},  // the reserved number
        {"BTMP 4294967296 image a", "number '4294967296'"},
        {"BTMP 0x image a", "number '0x'"},
        {"BTMP 12a image a", "number '12a'"},
        {"BTMP 0 picture a", "unknown kind 'picture' (kinds: image, ink-image, raw, driver, printer)"},
        {"BTMP 0 raw \"a b", "no closing \""},
        {"description", "expected description \"TEXT\""},
        {"description \"" + std::string(65, 'x') + "\"", "65 characters, at most 64 fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto m = mkres::parse_manifest("# first line\n" + c.line + "\n", "m.txt");
        ASSERT_EQ(m.errors.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix.
        EXPECT_EQ(m.errors[0].rfind("m.txt:2: ", 0), 0u) << m.errors[0];
        EXPECT_NE(m.errors[0].find(c.message), std::string::npos) << m.errors[0];
        EXPECT_TRUE(m.entries.empty());
    }
}

TEST(Manifest, RepeatsAreRefusedAndEveryErrorIsReported) {
    const auto m = mkres::parse_manifest(
        "description \"a\"\n"
        "ICON 3 ink-image a.art\n"
        "ICON 3 ink-image b.art\n"
        "description \"b\"\n"
        "XXXX\n",
        "m");
    ASSERT_EQ(m.errors.size(), 3u);
    // A repeat is reported at its own line and names the line of the first one.
    EXPECT_EQ(m.errors[0], "m:3: ICON 3 is already given at line 2");
    EXPECT_EQ(m.errors[1], "m:4: a second description (the first is at line 1)");
    EXPECT_EQ(m.errors[2], "m:5: expected TYPE NUMBER KIND SOURCE, found 1 field");
    EXPECT_EQ(m.description, "a");
}

}  // namespace
