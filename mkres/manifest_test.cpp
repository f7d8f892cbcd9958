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
        {"BTMP 0 picture a", "unknown kind 'picture' (kinds: image, ink-image, raw, driver"},
        {"BTMP 0 raw \"a b", "no closing \""},
        {"description", "expected description \"TEXT\""},
        {"description \"" + std::string(65, 'x') + "\"", "65 characters, at most 64 fit"},
        // Font lines: their options, and the numbers they make.
        {"FONT 0 font a.ttf name=Sans", "needs family=NUMBER and name=\"FACE NAME\""},
        {"FONT 0 font a.ttf family=1", "needs family=NUMBER"},
        {"FONT 0 font a.ttf family=256 name=S", "family '256' is not a number from 0 to 255"},
        {"FONT 0 font a.ttf family=1 name=\"\"", "the face name has 0 characters, 1 to 32 fit"},
        {"FONT 0 font a.ttf family=1 name=" + std::string(33, 'x'), "33 characters, 1 to 32 fit"},
        {"FONT 0 font a.ttf family=1 name=S sizes=12,,24", "sizes '12,,24' is not a list"},
        {"FONT 0 font a.ttf family=1 name=S sizes=0", "sizes '0'"},
        {"FONT 0 font a.ttf family=1 name=S sizes=256", "sizes '256'"},
        {"FONT 0 font a.ttf family=1 name=S size=12", "kind font has no option 'size' (options: family, name, sizes)"},
        {"FONT 0 font a.ttf family=1 family=2 name=S", "option 'family' is given twice"},
        {"FONT 0 font a.ttf family=1 name=S Sans", "'Sans' is not KEY=VALUE"},
        {"FONT 0 font a.ttf =1 name=S", "'=1' is not KEY=VALUE"},
        {"FONT 0 font a.ttf family=1 name=\"S", "no closing \""},
        {"ICON 0 image a.art family=1", "found 5 fields (kind image takes no KEY=VALUE options)"},
        {"FONT 4294967280 font a.ttf family=1 name=S", "numbers from 4294967280 up run into the reserved number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto m = mkres::parse_manifest("# first line\n" + c.line + "\n", "m.txt");
        ASSERT_EQ(m.errors.size(), 1u);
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
    EXPECT_EQ(m.errors[0], "m:3: ICON 3 is already given at line 2");
    EXPECT_EQ(m.errors[1], "m:4: a second description (the first is at line 1)");
    EXPECT_EQ(m.errors[2], "m:5: expected TYPE NUMBER KIND SOURCE, found 1 field");
    EXPECT_EQ(m.description, "a");
}

TEST(Manifest, AFontLineMakesOneEntryPerSize) {
    const auto m = mkres::parse_manifest(
        "FONT 5 font \"fonts/Deja Vu.ttf\" family=2 name=\"Sans Mono\"  # all sizes\n"
        "FONT 40 font b.ttf name=Bold family=0x03 sizes=12,24\n",
        "m");
    ASSERT_TRUE(m.errors.empty()) << m.errors.front();
    const std::vector<uint32_t> all{6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 30, 32, 36};
    ASSERT_EQ(m.entries.size(), all.size() + 2);
    for (size_t i = 0; i < m.entries.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& e = m.entries[i];
        const bool first = i < all.size();
        EXPECT_EQ(e.type.view(), "FONT");
        EXPECT_EQ(e.number, first ? 5 + i : 40 + (i - all.size()));
        EXPECT_EQ(e.source, first ? "fonts/Deja Vu.ttf" : "b.ttf");
        EXPECT_EQ(e.line, first ? 1u : 2u);
        EXPECT_EQ(mkres::option(e.options, "name"), first ? "Sans Mono" : "Bold");
        EXPECT_EQ(mkres::option(e.options, "family"), first ? "2" : "3");
        const uint32_t size = first ? all[i] : (i == all.size() ? 12 : 24);
        EXPECT_EQ(mkres::option(e.options, "size"), std::to_string(size));
    }
}

TEST(Manifest, FontLinesThatOverlapNameEachRepeatedNumber) {
    // A family that runs into the next line's numbers: each overlapping
    // number is named, the others are kept.
    const auto m = mkres::parse_manifest(
        "FONT 0 font a.ttf family=0 name=A\nFONT 15 font b.ttf family=1 name=B sizes=6,7,8\n", "m");
    ASSERT_EQ(m.errors.size(), 2u);
    EXPECT_EQ(m.errors[0], "m:2: FONT 15 is already given at line 1");
    EXPECT_EQ(m.errors[1], "m:2: FONT 16 is already given at line 1");
    EXPECT_EQ(m.entries.size(), 18u);
}

}  // namespace
