/*
 * Checks the start-up walk by writing small resource files to a temporary path, walking them with
 * the standard consumers and inspecting the icons, tables and display afterwards. The Walk fixture
 * holds the simulated machine, the results and the two tables, and its consumers write straight
 * into them. One test adds a consumer of its own, and the last walks the project's built resource
 * file instead of a made-up one.
 */
#include "resources/loading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/bytes.h"
#include "platform/test_machine.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// An image block of w x h pixels with every data byte `fill`.
Bytes block(int w, int h, uint8_t fill) {
    // Rows are padded to whole bytes behind a 4-byte header that holds width and height less one:
    // 32 x 32 gives 4 + 4 * 32 = 132 bytes.
    Bytes b(4 + static_cast<size_t>((w + 7) / 8 * h), fill);
    le::put16(b, 0, static_cast<uint16_t>(w - 1));
    le::put16(b, 2, static_cast<uint16_t>(h - 1));
    return b;
}

// One entry to be written; its place in the vector is its place in the file, which decides which
// of two entries is handled last.
struct Entry {
    res::Type type;
    uint32_t number;
    Bytes data;
};

// The 16 icons (icon n filled with byte n) and an About picture.
std::vector<Entry> required_entries() {
    std::vector<Entry> e;
    for (uint32_t n = 0; n < 16; ++n) e.push_back({"ICON", n, block(32, 32, static_cast<uint8_t>(n))});
    e.push_back({"UNI_", 7, block(256, 2, 0xFF)});
    return e;
}

class Walk : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test processes running at the same time from sharing a file.
        path_ = (fs::temp_directory_path() / ("inkm_walk_" + std::to_string(std::random_device{}())))
                    .string();
    }
    // The last test never creates this file; fs::remove just returns false when the path does not
    // exist.
    void TearDown() override { fs::remove(path_); }

    // Builds the file from `entries` and walks it with the standard consumers.
    void walk(const std::vector<Entry>& entries) {
        // The file is created anew on each call, which the table of cases relies on when it walks
        // the same path several times. A failed ASSERT here leaves only this helper, not the
        // calling test.
        ASSERT_TRUE(res::create(path_, "walk test"));
        auto f = res::open(path_);
        ASSERT_TRUE(f);
        for (const auto& e : entries) ASSERT_TRUE(f->add(e.type, e.number, e.data));
        walk_file(*f);
    }
    void walk_file(res::ResourceFile& f) {
        const auto rows = res::standard_consumers(results, patterns, brushes);
        res::startup_walk(f, rows);
    }

    // Declared first, so the machine is set up before the results and destroyed after them and the
    // heap blocks they hold.
    platform::TestMachine tm;
    res::WalkResults results;
    std::array<uint8_t, res::kPatternTableBytes> patterns{};
    std::array<uint8_t, res::kBrushTableBytes> brushes{};
    std::string path_;
};

TEST_F(Walk, RequiredResourcesNeedEveryIconAndTheAboutPicture) {
    struct Case {
        const char* what;
        std::function<void(std::vector<Entry>&)> change;
        bool present;
    };
    // Entry n of the list is icon n and the last is the About picture, which is what the erase and
    // the indices count on. The number 0x1000F has 15 in its low 16 bits, so it would pass for
    // icon 15 if the number were cut to a word before the range check. The lower-case type shows
    // that types are matched by case.
    const Case cases[] = {
        {"all there", [](auto&) {}, true},
        {"no UNI_", [](auto& e) { e.pop_back(); }, false},
        {"no icon 9", [](auto& e) { e.erase(e.begin() + 9); }, false},
        {"icon 15 numbered 16", [](auto& e) { e[15].number = 16; }, false},
        {"icon 15 numbered 0x1000F", [](auto& e) { e[15].number = 0x1000F; }, false},
        {"icon 15 typed icon", [](auto& e) { e[15].type = "icon"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the icons and About number of the first, complete case would remain and
        // hide what the later files lack.
        results = {};
        auto entries = required_entries();
        c.change(entries);
        walk(entries);
        EXPECT_EQ(res::required_resources_present(results), c.present);
    }
}

TEST_F(Walk, IconsAreStoredInvertedAndTheLaterOfTwoWins) {
    auto entries = required_entries();
    // Comes after the first icon 3 in the file, so it replaces it; 0xF0 inverted is the 0x0F
    // expected below.
    entries.push_back({"ICON", 3, block(32, 32, 0xF0)});
    walk(entries);
    ASSERT_TRUE(res::required_resources_present(results));
    EXPECT_EQ(results.about_number, 7u);
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        // The cast cuts the promoted int back to a byte: for n = 5, ~5 becomes 0xFA.
        const uint8_t stored = n == 3 ? 0x0F : static_cast<uint8_t>(~n);
        Bytes want = block(32, 32, stored);  // the header is not inverted
        EXPECT_EQ(results.icons[static_cast<size_t>(n)]->bytes, want);
    }
}

TEST_F(Walk, StartUpPicturesAreDrawnCentredTheSecondOverTheFirst) {
    tm.display().reset(platform::DisplayKind::Vga);  // black
    auto entries = required_entries();
    entries.push_back({"BTMP", 0, block(16, 8, 0xFF)});   // white 16 x 8
    entries.push_back({"BTMP", 1, block(8, 4, 0x00)});    // black 8 x 4 over it
    walk(entries);
    // (639 - 16) / 2 = 311, (479 - 8) / 2 = 235; (639 - 8) / 2 = 315, (479 - 4) / 2 = 237.
    for (int y = 230; y < 250; ++y)
        for (int x = 300; x < 340; ++x) {
            // The ranges are half open: 311 + 16 = 327 and 235 + 8 = 243. The scanned area reaches
            // beyond them on every side, so a picture shifted or drawn too large also fails.
            const bool in_first = x >= 311 && x < 327 && y >= 235 && y < 243;
            const bool in_second = x >= 315 && x < 323 && y >= 237 && y < 241;
            ASSERT_EQ(tm.display().pixel(x, y), in_first && !in_second) << x << "," << y;
        }
    EXPECT_EQ(tm.machine().mouse.show_count, -1) << "the pointer is shown again as it was";
}

TEST_F(Walk, PatternAndBrushTablesTakeTheFirstBytesOfLongEnoughEntries) {
    auto entries = required_entries();
    Bytes pat(res::kPatternTableBytes + 6, 0x5A);
    // This byte lies past the end of the table, so it would show up only if the wrong part of the
    // entry were copied.
    pat.back() = 0x11;
    entries.push_back({"PTRN", 0, pat});
    entries.push_back({"BRSH", 0, Bytes(res::kBrushTableBytes, 0x77)});
    // One byte short and later in the file than the good entry: had any of it been copied, 0x33
    // would show among the 0x77 bytes.
    entries.push_back({"BRSH", 1, Bytes(res::kBrushTableBytes - 1, 0x33)});  // too short: dropped
    walk(entries);
    EXPECT_EQ(Bytes(patterns.begin(), patterns.end()), Bytes(res::kPatternTableBytes, 0x5A));
    EXPECT_EQ(Bytes(brushes.begin(), brushes.end()), Bytes(res::kBrushTableBytes, 0x77));
}

TEST_F(Walk, LaterIssuesAttachTheirOwnTypes) {
    auto entries = required_entries();
    // Placed ahead of the required entries, so they are reached only if the walk goes on after a
    // consumer has read its data. ZZZZ at the end has no row and must be passed over.
    entries.insert(entries.begin(), {"TEXT", 88, Bytes{'h', 'i', 0}});
    entries.push_back({"ZZZZ", 0, Bytes{1}});
    ASSERT_TRUE(res::create(path_, "walk test"));
    auto f = res::open(path_);
    for (const auto& e : entries) ASSERT_TRUE(f->add(e.type, e.number, e.data));

    auto rows = res::standard_consumers(results, patterns, brushes);
    std::string seen;
    rows.push_back({"TEXT", [&](const res::EntryHeader& e, res::ResourceFile& file) {
                        Bytes d(e.size);
                        ASSERT_TRUE(file.read_data(d));
                        // The cast to a C string relies on the zero byte that ends the entry's
                        // data.
                        seen = std::to_string(e.number) + ":" + reinterpret_cast<const char*>(d.data());
                    }});
    res::startup_walk(*f, rows);
    EXPECT_EQ(seen, "88:hi");
    EXPECT_TRUE(res::required_resources_present(results)) << "entries after TEXT still reach their rows";
}

// The INKM.RES the build makes carries everything start-up needs, and its
// start-up picture lands centred exactly as its block says.
TEST_F(Walk, TheProjectsInkmResIsComplete) {
    // Opened read-only, since this is the build's own file and not a temporary copy.
    auto f = res::open(INKM_RES_PATH, res::Access::ReadOnly);
    ASSERT_TRUE(f) << INKM_RES_PATH;
    walk_file(*f);
    ASSERT_TRUE(res::required_resources_present(results));
    for (const auto& icon : results.icons) {
        EXPECT_EQ(icon->width(), 32);
        EXPECT_EQ(icon->height(), 32);
    }
    auto about = f->load_entry("UNI_", *results.about_number);
    ASSERT_TRUE(about);
    EXPECT_EQ(canvas::ImageBlock{*about}.width(), 256);

    auto start = canvas::ImageBlock::from_bytes(*f->load_entry("BTMP", res::kReservedNumber));
    ASSERT_TRUE(start);
    // The same rounding as in the drawing code, with 639 and 479 as the highest coordinates; a
    // different formula here would be off by a pixel for some sizes.
    const int x0 = (639 - start->width()) / 2;
    const int y0 = (479 - start->height()) / 2;
    for (int y = 0; y < start->height(); ++y)
        for (int x = 0; x < start->width(); ++x)
            ASSERT_EQ(tm.display().pixel(x0 + x, y0 + y), start->pixel(x, y)) << x << "," << y;
}

}  // namespace
