// The PBM codec over hand-written files: plain and raw rasters with comments
// and whitespace where netpbm allows them, the first image of a file, the
// files it refuses and why, and the bytes it writes.
#include <gtest/gtest.h>

#include <numeric>

#include "drivers/formats/pbm/codec.h"
#include "drivers/formats/pbm/tests/bitmap_support.h"

namespace {

using namespace bitmap_test;
using namespace std::string_literals;

// The tests reach the codec through the same three entry types as a loaded module. Tests that
// check a single call on its own use the pbm functions directly.
const Driver kPbm{&pbm::read_header, &pbm::load_rows, &pbm::save_rows};

// Thirteen pixels take two bytes a row, with three padding bits in the second, so padding faults
// show.
const Picture kWidth13{"#...........#", ".#.#.#.#.#.#.", "#############"};

// kWidth13 as raw rows, PBM's 1 black, with bits right of the width set to
// show a reader that lets them through.
std::string raw13() {
    // Row 0 has black at x = 0 and x = 12, which gives 0x80 and 0x08; setting the three padding
    // bits turns the second byte into 0x0F. In the same way 0x50 becomes 0x57 and 0xF8 becomes
    // 0xFF.
    const unsigned char rows[] = {0x80, 0x0F, 0x55, 0x57, 0xFF, 0xFF};
    // The array has no terminating zero, so the length has to be passed.
    return std::string(reinterpret_cast<const char*>(rows), sizeof rows);
}

struct LoadCase {
    const char* name;
    std::string text;
    Picture picture;
};
// googletest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// In PlainLinesIgnored the first line holds 20 digits: 13 for row 0 and 7 for row 1. The second
// line brings the other 6 and then the 13 of row 2. RawOneWide uses 0x7F for a white pixel, so its
// seven padding bits are set and must not come out black.
const LoadCase kLoadCases[] = {
    {"PlainSpaced", "P1\n13 3\n1 0 0 0 0 0 0 0 0 0 0 0 1\n0 1 0 1 0 1 0 1 0 1 0 1 0\n1 1 1 1 1 1 1 1 1 1 1 1 1\n",
     kWidth13},
    {"PlainPacked", "P1\n13 3\n1000000000001\n0101010101010\n1111111111111\n", kWidth13},
    // Rows of a plain raster need not follow the lines of the file.
    {"PlainLinesIgnored", "P1 13 3 10000000000010101010\n1010101111111111111", kWidth13},
    {"PlainCommentsEverywhere",
     "P1# after the magic\n# a line\n13 # width\n3\n10000000#mid-row\n00001 0101010101010\n#\n1111111111111\n",
     kWidth13},
    {"PlainCrLf", "P1\r\n13 3\r\n1000000000001\r\n0101010101010\r\n1111111111111\r\n", kWidth13},
    {"PlainOneWide", "P1\n1 5\n1\n0\n1\n1\n0\n", {"#", ".", "#", "#", "."}},
    {"PlainFirstImageOnly", "P1\n2 1\n10\nP1\n2 1\n01\n", {"#."}},
    {"Raw", "P4\n13 3\n" + raw13(), kWidth13},
    {"RawTabsAndComments", "P4\t# magic\n13\t# width\n# another\n3\n" + raw13(), kWidth13},
    // A comment right after the height ends the header in place of the whitespace.
    {"RawCommentEndsHeader", "P4\n13 3#comment\n" + raw13(), kWidth13},
    {"RawFirstImageOnly", "P4\n8 1\n\x81P4\n8 1\n\xFF"s, {"#......#"}},
    {"RawOneWide", "P4\n1 3\n\x80\x7F\xFF", {"#", ".", "#"}},
};

class PbmLoad : public testing::TestWithParam<LoadCase> {
protected:
    // TempDir takes its name from the running test, so it can only be built while a test runs; a
    // fixture member meets that.
    TempDir dir_;
};

TEST_P(PbmLoad, DeliversThePicture) {
    const LoadCase& c = GetParam();
    const std::string path = dir_.path("IN.PBM");
    write_text(path, c.text);
    const Loaded l = load(kPbm, path);
    ASSERT_EQ(l.header_code, INKM_OK);
    ASSERT_EQ(l.load_code, INKM_OK);
    EXPECT_EQ(l.get16(INKM_INFO_WIDTH), width_of(c.picture));
    EXPECT_EQ(l.get16(INKM_INFO_HEIGHT), c.picture.size());
    EXPECT_EQ(l.depth(), 1);
    // rows_of sets the padding bits to white, so this comparison also fails if the padding of a
    // raw file gets through.
    EXPECT_EQ(l.rows, rows_of(c.picture));
    std::vector<uint16_t> order(c.picture.size());
    // Rows must arrive once each, from the top down: 0, 1, 2 for a picture of three rows.
    std::iota(order.begin(), order.end(), uint16_t{0});
    EXPECT_EQ(l.indices, order);
}

INSTANTIATE_TEST_SUITE_P(Files, PbmLoad, testing::ValuesIn(kLoadCases), ByName{});

struct RefusedCase {
    const char* name;
    std::string text;
    uint16_t header_code;
    // Read only when header_code is INKM_OK, because load() does not call load_rows after a failed
    // header.
    uint16_t load_code = INKM_OK;
    uint16_t depth = 1;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Texts holding a zero byte need the s suffix, since a plain literal would end at the first zero
// and lose its samples. RawCut has 3 of the 6 bytes it needs: row 0 whole and half of row 1.
// HugeHeaderLittleData announces 4095 bytes a row for 32760 rows, about 134 MB, and supplies three
// bytes. A maxval of 1000 needs two bytes a sample, so three samples make a depth of 48.
const RefusedCase kRefused[] = {
    {"Empty", "", INKM_ERR_READING},
    {"NotNetpbm", "GIF89a", INKM_ERR_BAD_DATA},
    {"Pam", "P7\nWIDTH 1\n", INKM_ERR_BAD_DATA},
    {"MagicRunsIntoWidth", "P413 3\n", INKM_ERR_BAD_DATA},
    {"HeaderCut", "P4\n13", INKM_ERR_READING},
    {"HeaderCutInComment", "P4\n13 # no end", INKM_ERR_READING},
    {"LetterForWidth", "P1\nx 3\n", INKM_ERR_BAD_DATA},
    {"ZeroWidth", "P4\n0 3\n", INKM_ERR_BAD_DATA},
    {"ZeroHeight", "P1\n3 0\n", INKM_ERR_BAD_DATA},
    {"WidthPastRecord", "P4\n65536 1\n", INKM_ERR_BAD_DATA},
    {"HugeNumber", "P4\n99999999999999999999 1\n", INKM_ERR_BAD_DATA},
    {"PlainBadDigit", "P1\n3 1\n102\n", INKM_OK, INKM_ERR_BAD_DATA},
    {"PlainCut", "P1\n3 2\n101\n1", INKM_OK, INKM_ERR_READING},
    {"RawCut", "P4\n13 3\n\x80\x0F\x55", INKM_OK, INKM_ERR_READING},
    {"HugeHeaderLittleData", "P4\n32760 32760\n\x80\x0F\x55", INKM_OK, INKM_ERR_READING},
    {"PlainGrey", "P2\n2 1\n255\n0 255\n", INKM_OK, INKM_ERR_TOO_MANY_COLOURS, 8},
    {"RawGrey", "P5\n2 1\n255\n\x00\xFF"s, INKM_OK, INKM_ERR_TOO_MANY_COLOURS, 8},
    {"RawGreySixteenBits", "P5\n1 1\n65535\n\x00\x00"s, INKM_OK, INKM_ERR_TOO_MANY_COLOURS, 16},
    {"PlainColour", "P3\n1 1\n255\n0 0 0\n", INKM_OK, INKM_ERR_TOO_MANY_COLOURS, 24},
    {"RawColourSixteenBits", "P6\n1 1\n1000\n\x00\x00\x00\x00\x00\x00"s, INKM_OK, INKM_ERR_TOO_MANY_COLOURS, 48},
    {"GreyZeroMaxval", "P5\n1 1\n0\n\x00"s, INKM_ERR_BAD_DATA},
};

class PbmRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(PbmRefused, AnswersTheCode) {
    const RefusedCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.path("IN.PBM");
    write_text(path, c.text);
    const Loaded l = load(kPbm, path);
    ASSERT_EQ(l.header_code, c.header_code);
    // After a refused header there is no depth or row count to compare.
    if (c.header_code != INKM_OK) return;
    EXPECT_EQ(l.depth(), c.depth);
    EXPECT_EQ(l.load_code, c.load_code);
    // Rows decoded before the fault may have gone out; never all of them.
    EXPECT_LT(l.rows.size(), l.get16(INKM_INFO_HEIGHT));
}

INSTANTIATE_TEST_SUITE_P(Files, PbmRefused, testing::ValuesIn(kRefused), ByName{});

TEST(PbmLoadCalls, MissingFileCannotBeOpened) {
    TempDir dir;
    const std::string path = dir.path("NONE.PBM");
    // The record is filled in by hand because load_rows is called here without a header having
    // been read; it must report the missing file itself.
    Record info = save_record(3, 2);
    Collector rows;
    const InkmRowSink sink = rows.sink();
    EXPECT_EQ(pbm::read_header(info.data(), path.c_str()), INKM_ERR_OPENING);
    EXPECT_EQ(pbm::load_rows(info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE), INKM_ERR_OPENING);
}

TEST(PbmLoadCalls, SinkAnsweringZeroStopsTheLoad) {
    TempDir dir;
    // Both texts hold the same picture, once plain and once raw: 101, 010 and 111 are 0xA0, 0x40
    // and 0xE0 in the top three bits.
    for (const char* text : {"P1\n3 3\n101 010 111\n", "P4\n3 3\n\xA0\x40\xE0"}) {
        const std::string path = dir.path("IN.PBM");
        write_text(path, text);
        const Loaded l = load(kPbm, path, 1);
        EXPECT_EQ(l.load_code, INKM_ERR_CANCELLED) << text;
        // The collector stores a row before it answers, so row 1, where it says stop, is still
        // listed; row 2 must not be asked for.
        EXPECT_EQ(l.indices, (std::vector<uint16_t>{0, 1})) << text;
    }
}

TEST(PbmLoadCalls, RecordOfAnotherSizeIsBadData) {
    TempDir dir;
    const std::string path = dir.path("IN.PBM");
    write_text(path, "P1\n3 1\n101\n");
    // Widths 3 and 4 both take one byte a row, so the row size alone cannot reveal the mismatch;
    // the width itself has to be compared.
    Record info = save_record(4, 1);
    Collector rows;
    rows.row_size = 1;
    const InkmRowSink sink = rows.sink();
    EXPECT_EQ(pbm::load_rows(info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    EXPECT_TRUE(rows.rows.empty());
}

// P4 with netpbm's header, rows inverted (1 black) and the bits right of
// the width cleared.
TEST(PbmSave, WritesRawBitmap) {
    TempDir dir;
    const std::string path = dir.path("OUT.PBM");
    Record info = save_record(13, 3);
    // With null_at at -1 the feeder gives out every row of the picture and returns null only past
    // the last.
    Feeder feeder{rows_of(kWidth13), {}, -1};
    const InkmRowSource source = feeder.source();
    ASSERT_EQ(pbm::save_rows(info.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_OK);
    EXPECT_EQ(feeder.asked, (std::vector<uint16_t>{0, 1, 2}));
    // The same picture as raw13 but with clear padding: 0x08, 0x50 and 0xF8 end the rows where
    // raw13 has 0x0F, 0x57 and 0xFF.
    const std::string want = std::string("P4\n13 3\n") + "\x80\x08" + "\x55\x50" + "\xFF\xF8";
    EXPECT_EQ(read_file(path), Bytes(want.begin(), want.end()));
}

TEST(PbmSave, RoundTripsPictures) {
    TempDir dir;
    for (const auto& c : peer_pictures()) {
        const std::string path = dir.path(std::string(c.name) + ".PBM");
        ASSERT_EQ(save_picture(kPbm, path, c.picture), INKM_OK) << c.name;
        // load_picture gives nothing when a code, a record field or a padding bit is wrong, so
        // this one comparison covers them too.
        EXPECT_EQ(load_picture(kPbm, path), c.picture) << c.name;
    }
}

TEST(PbmSave, FailuresLeaveNoFile) {
    TempDir dir;
    const Picture picture(4, "#.#");
    // Rows 0 and 1 are handed out and row 2 is null, so the save fails midway through the picture.
    Feeder feeder{rows_of(picture), {}, 2};
    const InkmRowSource source = feeder.source();
    Record info = save_record(3, 4);
    const std::string path = dir.path("OUT.PBM");
    EXPECT_EQ(pbm::save_rows(info.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    EXPECT_FALSE(std::filesystem::exists(path));

    // TempDir does not create the subdirectory, so the file cannot be created. The feeder still
    // has row 0 to give, which keeps this apart from the null row failure.
    const std::string nowhere = dir.path("missing/OUT.PBM");
    EXPECT_EQ(pbm::save_rows(info.data(), nowhere.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_CREATING);

    // The path is free again after the first failure, so a file found there afterwards could only
    // come from this call.
    Record empty = save_record(3, 0);
    EXPECT_EQ(pbm::save_rows(empty.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
