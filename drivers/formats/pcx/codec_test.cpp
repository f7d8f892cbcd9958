/*
 * Builds small PCX files, writes them to a temporary directory, runs the codec's entries on them
 * and compares the answers with tables of literal values. Reading tests mostly go through
 * load_bytes and load, where the record filled by read_header is the one load_rows is given, as in
 * a real load. Saving tests mostly go through save, which keeps the code, the stored bytes and the
 * row numbers asked for. The lambdas in the tables alter a PcxFile before its bytes are made, so a
 * case states only what differs from the test's starting file. Loaded rows have 1 for white
 * whatever the file stores, and their unused low bits are white too.
 */
#include "drivers/formats/pcx/codec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "drivers/formats/pcx/test_support.h"

namespace {

using namespace pcx_test;

// load_code keeps its initial 0 when load never reaches load_rows, so a test has to assert
// header_code, and expect one bit per pixel, before load_code means anything.
struct Loaded {
    uint16_t header_code = 0;
    uint16_t load_code = 0;
    std::array<uint8_t, INKM_INFO_SIZE> info{};
    Collector rows;
};

// Read header, then (when it succeeded with one bit per pixel) load rows.
Loaded load(const std::string& path, long stop_at = -1) {
    Loaded l;
    // Filled with a value that is not zero, so that the checks for cleared bytes can tell a record
    // that read_header wrote in full from one it wrote in part.
    l.info.fill(0xAA);
    l.header_code = pcx::read_header(l.info.data(), path.c_str());
    // An empty result from get16 also compares unequal to 1, so it ends here as well. Deeper
    // pictures stop because these tests load 1-bit rows.
    if (l.header_code != INKM_OK || le::get16(l.info, INKM_INFO_BITS_PER_PIXEL) != 1) return l;
    // The sink is handed a bare pointer and a row number, with no length, so the collector has to
    // know the row size before the first row arrives.
    l.rows.row_size = le::get16(l.info, INKM_INFO_BYTES_PER_ROW).value_or(0);
    l.rows.stop_at = stop_at;
    const InkmRowSink sink = l.rows.sink();
    l.load_code = pcx::load_rows(l.info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE);
    return l;
}

// A stop_at of -1 lets the load run to its end; a row number makes the sink stop at that row.
Loaded load_bytes(const TempDir& dir, const Bytes& file, long stop_at = -1) {
    const std::string path = dir.path("in.pcx");
    write_file(path, file);
    return load(path, stop_at);
}

// ---- Header -----------------------------------------------------------------

struct HeaderCase {
    const char* name;
    std::function<void(PcxFile&)> change;
    uint16_t code;
    // Looked at only when code is INKM_OK; the refused cases fill them with 0.
    uint16_t width, height, depth;
};
// GoogleTest finds PrintTo through the namespace of its argument, so it must stay beside the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(PcxHeader, FillsTheRecordOrRefuses) {
    const HeaderCase& c = GetParam();
    PcxFile f;
    // The window is inclusive: 0 to 12 is 13 pixels and 0 to 2 is 3 rows. At two bytes per line
    // the data is 3 * 2 literal zeros.
    f.xmax = 12;
    f.ymax = 2;
    f.data = Bytes(3 * 2, 0x00);
    c.change(f);
    TempDir dir;
    const Loaded l = load_bytes(dir, f.bytes());
    ASSERT_EQ(l.header_code, c.code);
    if (c.code != INKM_OK) return;
    // Counts one bit per pixel, whatever the file's own line size or depth: 13 pixels give (13 +
    // 7) / 8 = 2, even for the case with 3 bytes per line and the 8-bit ones with 14. The sum is
    // made in int, so a width of 0xFFFF gives 65542 / 8 = 8192 and does not wrap.
    const uint16_t bpr = static_cast<uint16_t>((c.width + 7) / 8);
    EXPECT_EQ(le::get16(l.info, INKM_INFO_WIDTH), c.width);
    EXPECT_EQ(le::get16(l.info, INKM_INFO_HEIGHT), c.height);
    EXPECT_EQ(le::get16(l.info, INKM_INFO_BYTES_PER_ROW), bpr);
    EXPECT_EQ(le::get16(l.info, INKM_INFO_BITS_PER_PIXEL), c.depth);
    EXPECT_EQ(le::get32(l.info, INKM_INFO_UNPACKED_SIZE), uint32_t{bpr} * c.height);
    // Black then white is expected for every accepted file, including those whose own palette
    // holds other colours or another order.
    const Bytes palette(l.info.begin() + INKM_INFO_PALETTE, l.info.begin() + INKM_INFO_PALETTE + 6);
    EXPECT_EQ(palette, (Bytes{0, 0, 0, 255, 255, 255}));
    // The rest of the record is cleared, not left as it was.
    EXPECT_EQ(l.info[INKM_INFO_PALETTE + 6], 0);
    EXPECT_EQ(l.info[INKM_INFO_CREATOR], 0);
}

// Several cases sit on either side of a limit. A window from 1 to 0xFFFF is 65535 wide and
// accepted; from 0 it is 65536 and refused, since the record's width has 16 bits. Thirteen 1-bit
// pixels need two bytes, so a line of 1 is refused; at 8 bits they need 13, so 12 is refused and
// 14 passes. FullSixteenBitWindow has far too little data for its lines, but this test asserts
// only the header's code, not the load's.
const HeaderCase kHeaderCases[] = {
    {"Mono", [](PcxFile&) {}, INKM_OK, 13, 3, 1},
    {"WindowNotAtOrigin", [](PcxFile& f) { f.xmin = 100, f.xmax = 112, f.ymin = 7, f.ymax = 9; },
     INKM_OK, 13, 3, 1},
    {"OddBytesPerLine", [](PcxFile& f) { f.bytes_per_line = 3, f.data = Bytes(9, 0); }, INKM_OK, 13,
     3, 1},
    {"FullSixteenBitWindow",
     [](PcxFile& f) { f.xmin = 1, f.xmax = 0xFFFF, f.bytes_per_line = 8192; }, INKM_OK, 0xFFFF, 3,
     1},
    {"Version3", [](PcxFile& f) { f.version = 3; }, INKM_OK, 13, 3, 1},
    {"RawLines", [](PcxFile& f) { f.encoding = 0; }, INKM_OK, 13, 3, 1},
    {"EightBitsReportsItsDepth", [](PcxFile& f) { f.bits = 8, f.bytes_per_line = 14; }, INKM_OK, 13,
     3, 8},
    {"EightBitsPaletteCutReportsItsDepth",
     [](PcxFile& f) {
         f.bits = 8, f.bytes_per_line = 14;
         f.data = Bytes(3 * 14, 0x01);
         // The palette marker with two bytes after it, where 768 belong. A cut palette must not
         // keep read_header from reporting the depth.
         f.data.insert(f.data.end(), {0x0C, 0xFF, 0xFF});
     },
     INKM_OK, 13, 3, 8},
    {"TrueColourReportsItsDepth",
     [](PcxFile& f) { f.bits = 8, f.planes = 3, f.bytes_per_line = 14; }, INKM_OK, 13, 3, 24},
    {"EightColourPlanes", [](PcxFile& f) { f.planes = 3; }, INKM_OK, 13, 3, 3},
    {"EgaBlackAndWhite",
     [](PcxFile& f) {
         f.planes = 4;
         // Four planes of two bytes make a file line of eight bytes, plane 0 first, so three rows
         // take 24.
         f.data = Bytes(3 * 8, 0);
         f.data[0] = 0x7F;  // plane 0 of row 0: index 1, white
     },
     INKM_OK, 13, 3, 1},
    {"EgaWithAColour",
     [](PcxFile& f) {
         f.planes = 4;
         // One red pixel among black ones is enough to move the reported depth from 1 to 4.
         f.palette = {kBlack, kWhite, {255, 0, 0}};
         f.data = Bytes(3 * 8, 0);
         f.data[2] = 0x01;  // plane 1 of row 0, pixel 7: index 2, red
     },
     INKM_OK, 13, 3, 4},
    {"EgaVersion3UsesTheStandardPalette",
     [](PcxFile& f) {
         // By the file's own palette index 1 would be white and the depth 1. The expected 4 shows
         // that a version 3 file's palette is passed over.
         f.version = 3, f.planes = 4, f.palette = {kBlack, kWhite};
         f.data = Bytes(3 * 8, 0);
         // 0x80 has only one of the top two bits set, so it is a literal and not a count byte:
         // pixel 0 gets index 1.
         f.data[0] = 0x80;  // index 1 is blue on the EGA
     },
     INKM_OK, 13, 3, 4},
    {"ShortHeader", [](PcxFile& f) { f.header_size = 100, f.data.clear(); }, INKM_ERR_READING, 0, 0,
     0},
    {"NotPcx", [](PcxFile& f) { f.manufacturer = 0x0B; }, INKM_ERR_BAD_DATA, 0, 0, 0},
    {"UnknownEncoding", [](PcxFile& f) { f.encoding = 2; }, INKM_ERR_BAD_DATA, 0, 0, 0},
    {"XMaxBelowXMin", [](PcxFile& f) { f.xmin = 5, f.xmax = 4; }, INKM_ERR_BAD_DATA, 0, 0, 0},
    {"YMaxBelowYMin", [](PcxFile& f) { f.ymin = 1, f.ymax = 0; }, INKM_ERR_BAD_DATA, 0, 0, 0},
    {"WidthPastSixteenBits", [](PcxFile& f) { f.xmax = 0xFFFF, f.bytes_per_line = 8192; },
     INKM_ERR_BAD_DATA, 0, 0, 0},
    {"HeightPastSixteenBits", [](PcxFile& f) { f.ymax = 0xFFFF; }, INKM_ERR_BAD_DATA, 0, 0, 0},
    {"LineTooShortForTheWidth", [](PcxFile& f) { f.bytes_per_line = 1; }, INKM_ERR_BAD_DATA, 0, 0,
     0},
    {"DeepLineTooShort", [](PcxFile& f) { f.bits = 8, f.bytes_per_line = 12; }, INKM_ERR_BAD_DATA,
     0, 0, 0},
    {"NoBitsPerPixel", [](PcxFile& f) { f.bits = 0; }, INKM_ERR_BAD_DATA, 0, 0, 0},
    {"ThreeBitsPerPixel", [](PcxFile& f) { f.bits = 3; }, INKM_ERR_BAD_DATA, 0, 0, 0},
    {"NoPlanes", [](PcxFile& f) { f.planes = 0; }, INKM_ERR_BAD_DATA, 0, 0, 0},
    {"FivePlanes", [](PcxFile& f) { f.planes = 5; }, INKM_ERR_BAD_DATA, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, PcxHeader, testing::ValuesIn(kHeaderCases), ByName{});

TEST(PcxHeaderFile, MissingFileCannotBeOpened) {
    TempDir dir;
    std::array<uint8_t, INKM_INFO_SIZE> info{};
    EXPECT_EQ(pcx::read_header(info.data(), dir.path("none.pcx").c_str()), INKM_ERR_OPENING);
    const InkmRowSink sink{[](void*, const uint8_t*, uint16_t) -> uint16_t { return 1; }, nullptr};
    // The record is all zeros and fits no picture, yet the answer is the opening error: the file
    // is opened before the record is compared with it.
    EXPECT_EQ(pcx::load_rows(info.data(), dir.path("none.pcx").c_str(), &sink, INKM_FLAGS_PICTURE),
              INKM_ERR_OPENING);
}

// ---- Which bit is white -------------------------------------------------------

struct SenseCase {
    const char* name;
    uint8_t version;
    std::vector<Colour> palette;
    Bytes tail;
    uint8_t row;  // the loaded row of the stored byte 0xF0
};
void PrintTo(const SenseCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxBitSense : public testing::TestWithParam<SenseCase> {};

TEST_P(PcxBitSense, FollowsThePaletteAndTheWriter) {
    const SenseCase& c = GetParam();
    PcxFile f;
    f.version = c.version;
    f.palette = c.palette;
    // 0xF0 has both top bits set, so it has to be stored as a run of one, 0xC1 0xF0. The 0x00
    // fills the two-byte line and lies outside the 8-pixel row. The row comes out as 0xF0 when 1
    // is white and inverted, 0x0F, when 1 is black.
    f.data = {0xC1, 0xF0, 0x00};
    f.tail = c.tail;
    TempDir dir;
    const Loaded l = load_bytes(dir, f.bytes());
    ASSERT_EQ(l.header_code, INKM_OK);
    ASSERT_EQ(l.load_code, INKM_OK);
    EXPECT_EQ(l.rows.rows, (std::vector<Bytes>{{c.row}}));
}

// One byte after the block means that it no longer ends the file, so the palette in the header
// decides again.
Bytes vga_block_then(uint8_t extra) {
    Bytes b = vga_palette_block();
    b.push_back(extra);
    return b;
}

// Keeps the size and position of a real block and changes only the marker, so the marker alone
// makes the difference.
Bytes block_without_marker() {
    Bytes b = vga_palette_block();
    b[0] = 0x0B;
    return b;
}

// For the luma cases, full red gives 0.299 * 255 = 76, green 150 and blue 29. Red then green makes
// entry 1 the brighter, so 1 is white and 0xF0 stays; red then blue makes entry 0 the brighter and
// the row is inverted. The two PaletteBlockAfterTheData cases have opposite header palettes and
// the same answer, because the block outranks the palette.
const SenseCase kSenseCases[] = {
    {"BlackThenWhite", 5, {kBlack, kWhite}, {}, 0xF0},
    {"WhiteThenBlack", 5, {kWhite, kBlack}, {}, 0x0F},
    {"ZeroedPalette", 5, {kBlack, kBlack}, {}, 0xF0},
    {"BothWhite", 5, {kWhite, kWhite}, {}, 0xF0},
    {"DarkGreyThenLightGrey", 5, {{40, 40, 40}, {200, 200, 200}}, {}, 0xF0},
    {"LightGreyThenDarkGrey", 5, {{200, 200, 200}, {40, 40, 40}}, {}, 0x0F},
    // Green is brighter than red, red than blue, by luma.
    {"RedThenGreen", 5, {{255, 0, 0}, {0, 255, 0}}, {}, 0xF0},
    {"RedThenBlue", 5, {{255, 0, 0}, {0, 0, 255}}, {}, 0x0F},
    {"Version3IgnoresThePalette", 3, {kWhite, kBlack}, {}, 0xF0},
    {"PaletteBlockAfterTheData", 5, {kBlack, kWhite}, vga_palette_block(), 0x0F},
    {"PaletteBlockAfterTheDataWhiteFirst", 5, {kWhite, kBlack}, vga_palette_block(), 0x0F},
    {"BlockNotEndingTheFile", 5, {kBlack, kWhite}, vga_block_then(0), 0xF0},
    {"BlockWithoutItsMarker", 5, {kBlack, kWhite}, block_without_marker(), 0xF0},
};

INSTANTIATE_TEST_SUITE_P(Table, PcxBitSense, testing::ValuesIn(kSenseCases), ByName{});

// ---- Decoding the lines ---------------------------------------------------------

struct DecodeCase {
    const char* name;
    std::function<void(PcxFile&)> layout;
    Bytes data;
    std::vector<Bytes> rows;
};
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(PcxDecode, DeliversEveryRowInOrder) {
    const DecodeCase& c = GetParam();
    PcxFile f;
    c.layout(f);
    // Assigned after layout has run, so any data set inside a layout lambda would be lost.
    f.data = c.data;
    TempDir dir;
    const Loaded l = load_bytes(dir, f.bytes());
    ASSERT_EQ(l.header_code, INKM_OK);
    ASSERT_EQ(l.load_code, INKM_OK);
    EXPECT_EQ(l.rows.rows, c.rows);
    // The row contents alone would not show a wrong row number, so the numbers passed to the sink
    // are compared with 0, 1, 2 and so on.
    std::vector<uint16_t> order(c.rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint16_t>(i);
    EXPECT_EQ(l.rows.indices, order);
}

const DecodeCase kDecodeCases[] = {
    {"LiteralsAndRuns",
     [](PcxFile& f) { f.xmax = 23, f.ymax = 1, f.bytes_per_line = 4; },
     {0x12, 0xC3, 0x34, 0xC1, 0xC0, 0xC2, 0xFF, 0x00, 0xC4, 0xAB},  // the last run is left over
     {{0x12, 0x34, 0x34}, {0xC0, 0xFF, 0xFF}}},
    {"RunAcrossTheLineEnd",
     [](PcxFile& f) { f.ymax = 2; },
     {0xC3, 0x81, 0x00, 0x00, 0x00},
     {{0x81}, {0x81}, {0x00}}},
    {"EmptyRunsAreSkipped",
     [](PcxFile& f) { f.ymax = 0; },
     {0xC0, 0x55, 0x66, 0xC0, 0x11, 0x00},
     {{0x66}}},
    {"RawLinesHoldCountBytesAsPixels",
     [](PcxFile& f) { f.encoding = 0, f.ymax = 1; },
     {0xC3, 0x00, 0xFF, 0x00},
     {{0xC3}, {0xFF}}},
    {"PaddingBitsBecomeWhite",
     [](PcxFile& f) { f.xmax = 2, f.bytes_per_line = 2; },
     {0x00, 0x00},
     {{0x1F}}},
    {"PaddingWhiteWhenOneIsBlack",
     [](PcxFile& f) {
         // Ten pixels, all stored as 1 and so black. The last six bits of the second byte are
         // padding and must be white, which gives 0x3F; they are set after the inversion, not
         // inverted with the pixels.
         f.xmax = 9, f.bytes_per_line = 2, f.palette = {kWhite, kBlack};
     },
     {0xC2, 0xFF},
     {{0x00, 0x3F}}},
    {"OneWidePicture",
     [](PcxFile& f) { f.xmax = 0, f.ymax = 2; },
     {0x80, 0x00, 0x00, 0x00, 0x7F, 0x00},
     {{0xFF}, {0x7F}, {0x7F}}},
    // Planes of a line follow each other; pixel index bit p is plane p.
    {"EgaPlanes",
     [](PcxFile& f) {
         f.planes = 4, f.bytes_per_line = 1, f.ymax = 1;
         // Only entries 1, 3 and 15 are white. In row 0 indices 3 and 1 are white and 6 and 4
         // black, giving 0xF0. Planes taken in reverse order would give other indices and another
         // row.
         f.palette = {kBlack, kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack,
                      kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite};
     },
     {0xC1, 0xF0, 0xC1, 0xCC, 0x0F, 0x00,  // indices 3 3 1 1 6 6 4 4
      0xC4, 0x81},                         // one run over all four planes: 15 at pixels 0 and 7
     {{0xF0}, {0x81}}},
    {"EgaRunAcrossPlanes",
     [](PcxFile& f) { f.planes = 4, f.bytes_per_line = 2, f.xmax = 15; },
     {0xC8, 0xFF},  // every plane set: index 15, black in a palette of two
     {{0x00, 0x00}}},
};

INSTANTIATE_TEST_SUITE_P(Table, PcxDecode, testing::ValuesIn(kDecodeCases), ByName{});

// ---- Failures while loading -------------------------------------------------------

struct LoadErrorCase {
    const char* name;
    std::function<void(PcxFile&)> change;
    uint16_t code;
};
void PrintTo(const LoadErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxLoadError : public testing::TestWithParam<LoadErrorCase> {};

// No row reaches the program from a file that fails.
TEST_P(PcxLoadError, AnswersTheCodeBeforeAnyRow) {
    const LoadErrorCase& c = GetParam();
    PcxFile f;
    f.ymax = 3;
    // 0xC4 0x00 is a run of four, so the six stored bytes unpack to 2 + 4 + 2 = 8, exactly four
    // lines of two.
    f.data = {0x00, 0x00, 0xC4, 0x00, 0x00, 0x00};
    c.change(f);
    TempDir dir;
    const std::string path = dir.path("in.pcx");
    write_file(path, f.bytes());
    // The record is made from the window and not by read_header, so load_rows is reached even with
    // a file that read_header would refuse, and the size in the record agrees with the file's.
    auto info = save_record(static_cast<uint16_t>(f.xmax - f.xmin + 1),
                            static_cast<uint16_t>(f.ymax - f.ymin + 1));
    Collector rows;
    rows.row_size = le::get16(info, INKM_INFO_BYTES_PER_ROW).value_or(0);
    const InkmRowSink sink = rows.sink();
    EXPECT_EQ(pcx::load_rows(info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE), c.code);
    EXPECT_TRUE(rows.rows.empty());
}

// DataEndsEarly keeps five stored bytes, which unpack to seven of the eight needed.
// RunValueMissing has three whole lines, then a count with no value after it. HugeClaimNoData
// claims 32760 lines of 4096 bytes, about 134 million, over a few bytes of data, and must still
// end as a read error.
const LoadErrorCase kLoadErrorCases[] = {
    {"DataEndsEarly", [](PcxFile& f) { f.data.resize(5); }, INKM_ERR_READING},
    {"RunValueMissing", [](PcxFile& f) { f.data = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC2}; },
     INKM_ERR_READING},
    {"HugeClaimNoData", [](PcxFile& f) { f.xmax = 32759, f.ymax = 32759, f.bytes_per_line = 4096; },
     INKM_ERR_READING},
    {"EgaColour",
     [](PcxFile& f) {
         f.planes = 4, f.bytes_per_line = 1, f.palette = {kBlack, {0, 0, 170}};
         f.data = Bytes(4 * 4, 0);
         // Row 0 is all black and could be delivered by itself. The colour comes only in row 1, so
         // the test that no row arrives requires looking through the picture before calling the
         // sink.
         f.data[4] = 0x80;  // row 1, plane 0: index 1
     },
     INKM_ERR_TOO_MANY_COLOURS},
    {"Deep", [](PcxFile& f) { f.bits = 8, f.bytes_per_line = 8; }, INKM_ERR_TOO_MANY_COLOURS},
    // An 8-bit file whose 256-colour palette is cut short after its marker:
    // still too many colours, not a read error.
    {"DeepPaletteCut",
     [](PcxFile& f) {
         f.bits = 8, f.bytes_per_line = 8;
         f.data = Bytes(4 * 8, 0x01);
         f.data.insert(f.data.end(), {0x0C, 0x00, 0x00, 0x00});
     },
     INKM_ERR_TOO_MANY_COLOURS},
    {"NotPcx", [](PcxFile& f) { f.manufacturer = 0; }, INKM_ERR_BAD_DATA},
};

INSTANTIATE_TEST_SUITE_P(Table, PcxLoadError, testing::ValuesIn(kLoadErrorCases), ByName{});

TEST(PcxLoad, RecordOfAnotherPictureIsRefused) {
    PcxFile f;
    f.ymax = 1;
    f.data = Bytes(4, 0);
    TempDir dir;
    const std::string path = dir.path("in.pcx");
    write_file(path, f.bytes());
    // Five rows in the record against two in the file. The data is complete, so the mismatch is
    // what gets the load refused.
    auto info = save_record(8, 5);
    Collector rows;
    const InkmRowSink sink = rows.sink();
    EXPECT_EQ(pcx::load_rows(info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE),
              INKM_ERR_BAD_DATA);
    EXPECT_TRUE(rows.rows.empty());
}

TEST(PcxLoad, StopsWhenTheSinkSaysSo) {
    PcxFile f;
    f.ymax = 3;
    f.data = Bytes(8, 0);
    TempDir dir;
    const Loaded l = load_bytes(dir, f.bytes(), 1);
    ASSERT_EQ(l.header_code, INKM_OK);
    EXPECT_EQ(l.load_code, INKM_ERR_CANCELLED);
    // The row at which the sink stops has already been collected, so rows 0 and 1 are listed,
    // while 2 and 3 must not be delivered.
    EXPECT_EQ(l.rows.indices, (std::vector<uint16_t>{0, 1}));
}

// ---- Saving -------------------------------------------------------------------------

struct EncodeCase {
    const char* name;
    Bytes line, stored;
};
void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxEncodeLine : public testing::TestWithParam<EncodeCase> {};

TEST_P(PcxEncodeLine, StoresRunsAndCountLikeBytes) {
    EXPECT_EQ(pcx::encode_line(GetParam().line), GetParam().stored);
}

// 0xBF is the highest byte that can stand alone; from 0xC0 up even a single byte needs the count
// 0xC1. A run holds at most 63, stored as 0xFF, so 64 zeros become a run of 63 and one literal
// zero. 127 bytes of 0xC5 split into 63 + 63 + 1, and the last one still needs its count.
const EncodeCase kEncodeCases[] = {
    {"Literals", {0x12, 0x34, 0xBF}, {0x12, 0x34, 0xBF}},
    {"LoneCountLikeByte", {0xC0, 0xFF}, {0xC1, 0xC0, 0xC1, 0xFF}},
    {"Pair", {0x3F, 0x3F}, {0xC2, 0x3F}},
    {"SixtyFourSplitsAfterSixtyThree", Bytes(64, 0x00), {0xFF, 0x00, 0x00}},
    {"HundredTwentySeven", Bytes(127, 0xC5), {0xFF, 0xC5, 0xFF, 0xC5, 0xC1, 0xC5}},
    {"Empty", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, PcxEncodeLine, testing::ValuesIn(kEncodeCases), ByName{});

struct Saved {
    uint16_t code;
    Bytes file;
    std::vector<uint16_t> asked;
};

// null_at is the number of a row the feeder fails to supply; -1 withholds none.
Saved save(const TempDir& dir, const Picture& p, long null_at = -1) {
    const std::string path = dir.path("out.pcx");
    auto info = save_record(width_of(p), static_cast<uint16_t>(p.size()));
    Feeder feeder{rows_of(p), {}, null_at};
    const InkmRowSource source = feeder.source();
    const uint16_t code = pcx::save_rows(info.data(), path.c_str(), &source, INKM_FLAGS_PICTURE);
    return {code, read_file(path), feeder.asked};
}

TEST(PcxSave, WritesVersion5OnePlaneRle) {
    // At 13 pixels a line takes two bytes, with 1 for black. Row 0 is 80 08 and row 1 is 55 50,
    // all literals. Row 2 is FF F8, and both bytes need a count of one before them.
    const Picture p{"#...........#", ".#.#.#.#.#.#.", "#############"};
    TempDir dir;
    const Saved s = save(dir, p);
    ASSERT_EQ(s.code, INKM_OK);
    EXPECT_EQ(s.asked, (std::vector<uint16_t>{0, 1, 2}));
    // An ASSERT and not an EXPECT, because the header is copied out by iterator and a shorter file
    // would be read past its end.
    ASSERT_GE(s.file.size(), 128u);
    const Bytes header(s.file.begin(), s.file.begin() + 128);
    EXPECT_EQ(header[0], 0x0A);
    EXPECT_EQ(header[1], 5);
    EXPECT_EQ(header[2], 1);
    EXPECT_EQ(header[3], 1);
    EXPECT_EQ(le::get16(header, 4), 0);
    EXPECT_EQ(le::get16(header, 6), 0);
    // The window's right and bottom edges are inclusive, so 13 by 3 is stored as 12 and 2.
    EXPECT_EQ(le::get16(header, 8), 12);
    EXPECT_EQ(le::get16(header, 10), 2);
    // Entry 0 white and entry 1 black, the order that makes a reader following the palette take 1
    // as black.
    EXPECT_EQ(Bytes(header.begin() + 16, header.begin() + 22), (Bytes{255, 255, 255, 0, 0, 0}));
    EXPECT_EQ(header[65], 1);
    EXPECT_EQ(le::get16(header, 66), 2);
    EXPECT_EQ(le::get16(header, 68), 1);
    // 1 is black; the three padding bits of each line are white (0).
    EXPECT_EQ(Bytes(s.file.begin() + 128, s.file.end()),
              (Bytes{0x80, 0x08, 0x55, 0x50, 0xC1, 0xFF, 0xC1, 0xF8}));
}

struct LineSizeCase {
    uint16_t width;
    uint16_t bytes_per_line;
};
void PrintTo(const LineSizeCase& c, std::ostream* os) {
    *os << "width " << c.width;
}

class PcxSaveLineSize : public testing::TestWithParam<LineSizeCase> {};

TEST_P(PcxSaveLineSize, IsEvenAndPaddedWhite) {
    // The width is rounded up to whole bytes and then to an even number: 17 pixels need 3 bytes
    // and get 4, 1001 need 126 and keep them.
    const auto [width, bytes_per_line] = GetParam();
    TempDir dir;
    const Saved s = save(dir, Picture(1, std::string(width, '#')));
    ASSERT_EQ(s.code, INKM_OK);
    EXPECT_EQ(le::get16(s.file, 66), bytes_per_line);
    // An all-black line: full bytes 0xFF, then the part-byte, then zeros.
    Bytes line(bytes_per_line, 0x00);
    // For width 17 this gives FF FF 80 00: the padding bits and the padding byte stay 0, which is
    // white in the file.
    for (size_t x = 0; x < width; ++x)
        line[x / 8] = static_cast<uint8_t>(line[x / 8] | (0x80 >> (x % 8)));
    // Uses encode_line for the expected bytes, so this checks how the line is laid out; the run
    // coding itself is checked against literal bytes in PcxEncodeLine.
    EXPECT_EQ(Bytes(s.file.begin() + 128, s.file.end()), pcx::encode_line(line));
}

// The test names come from the widths, and GoogleTest requires unique names, so a width may appear
// only once here.
INSTANTIATE_TEST_SUITE_P(Table, PcxSaveLineSize,
                         testing::Values(LineSizeCase{1, 2}, LineSizeCase{16, 2},
                                         LineSizeCase{17, 4}, LineSizeCase{640, 80},
                                         LineSizeCase{1001, 126}, LineSizeCase{0xFFFF, 8192}),
                         [](const auto& i) { return "Width" + std::to_string(i.param.width); });

// 1024 white pixels are 128 zero bytes, stored as runs of 63, 63 and 2.
TEST(PcxSave, LongWhiteLineIsRuns) {
    TempDir dir;
    const Saved s = save(dir, Picture(1, std::string(1024, '.')));
    ASSERT_EQ(s.code, INKM_OK);
    EXPECT_EQ(Bytes(s.file.begin() + 128, s.file.end()),
              (Bytes{0xFF, 0x00, 0xFF, 0x00, 0xC2, 0x00}));
}

// A round trip alone would miss a mistake made the same way in both directions, such as swapped
// colours; WritesVersion5OnePlaneRle pins the stored bytes for that reason.
TEST(PcxSave, ReadsBackAsSaved) {
    const Picture p = speckled(37, 9, 7);
    TempDir dir;
    ASSERT_EQ(save(dir, p).code, INKM_OK);
    const Loaded l = load(dir.path("out.pcx"));
    ASSERT_EQ(l.header_code, INKM_OK);
    ASSERT_EQ(l.load_code, INKM_OK);
    EXPECT_EQ(l.rows.rows, rows_of(p));
}

TEST(PcxSave, EmptyPictureIsRefused) {
    TempDir dir;
    auto info = save_record(0, 4);
    Feeder feeder;
    const InkmRowSource source = feeder.source();
    EXPECT_EQ(pcx::save_rows(info.data(), dir.path("out.pcx").c_str(), &source, INKM_FLAGS_PICTURE),
              INKM_ERR_BAD_DATA);
    // The refusal has to come before the first row is requested.
    EXPECT_TRUE(feeder.asked.empty());
}

TEST(PcxSave, MissingRowIsBadData) {
    TempDir dir;
    const Saved s = save(dir, Picture(3, "#.#"), 1);
    EXPECT_EQ(s.code, INKM_ERR_BAD_DATA);
    // Row 0 is supplied and row 1 is not; the save gives up there and never asks for row 2.
    EXPECT_EQ(s.asked, (std::vector<uint16_t>{0, 1}));
}

TEST(PcxSave, UncreatableFile) {
    TempDir dir;
    auto info = save_record(8, 1);
    // One valid row of eight white pixels, so that creating the file is the step that fails.
    Feeder feeder{{Bytes{0xFF}}, {}, -1};
    const InkmRowSource source = feeder.source();
    EXPECT_EQ(pcx::save_rows(info.data(), dir.path("no/such/dir.pcx").c_str(), &source,
                             INKM_FLAGS_PICTURE),
              INKM_ERR_CREATING);
}

TEST(PcxSave, FullDeviceIsAWriteError) {
    // On Linux this device opens normally and fails each write as if the disk were full. With so
    // little output the failure may appear only when a buffer is flushed or the file is closed,
    // and it must still be reported. Systems without the device skip the test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto info = save_record(8, 1);
    Feeder feeder{{Bytes{0xFF}}, {}, -1};
    const InkmRowSource source = feeder.source();
    EXPECT_EQ(pcx::save_rows(info.data(), "/dev/full", &source, INKM_FLAGS_PICTURE),
              INKM_ERR_WRITING);
}

}  // namespace
