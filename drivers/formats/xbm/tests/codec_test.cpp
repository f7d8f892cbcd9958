// The XBM codec over hand-written C sources: X11 and X10 arrays, the forms
// writers give them, the files it refuses and why, the name it writes and
// the elements it writes.
#include <gtest/gtest.h>

#include <numeric>
#include <regex>

#include "drivers/formats/pbm/tests/bitmap_support.h"
#include "drivers/formats/xbm/codec.h"

namespace {

using namespace bitmap_test;

// Runs the codec's three functions on real files in temporary directories and compares the codes,
// rows and text that come out. Most tests hand this table of entries to shared helpers, which read
// the header and then the rows, or save a picture. The tests of missing files, mismatched records
// and failing sources call the codec directly, so that they can choose the record themselves.
// Loading and refusing are driven by tables of sources, so a new form of file usually needs only a
// new table entry.
const Driver kXbm{&xbm::read_header, &xbm::load_rows, &xbm::save_rows};

// Thirteen pixels take two bytes and leave three bits unused, so each row also exercises the
// padding. In row 0 pixel 12 is bit 4 of the second element: 0x10, or 0xf0 with the three unused
// bits set.
const Picture kWidth13{"#...........#", ".#.#.#.#.#.#.", "#############"};
// kWidth13 as X11 elements, least significant bit leftmost, 1 black, with
// the bits right of the width set to show a reader that lets them through.
const char* const kElements13 = "0x01, 0xf0, 0xaa, 0xea, 0xff, 0xff";

struct LoadCase {
    const char* name;
    std::string text;
    Picture picture;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LoadCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// The size is fixed at 13 by 3, so `elements` has to suit that picture unless the case is meant to
// fail. `type` must contain the word char or short, or parse_header refuses the array.
std::string x11(const std::string& elements, const std::string& type = "static unsigned char") {
    return "#define pic_width 13\n#define pic_height 3\n" + type + " pic_bits[] = {\n   " + elements + " };\n";
}

// Elements written as "0x.." before a comma take the quick path in Elements; decimal, octal,
// commented and final ones go through the lexer, and both must agree. In X11DecimalAndOctal 240 is
// 0xf0, 0252 is 0xaa and 234 is 0xea. X10Width20 has three bytes a row but two 16-bit elements:
// 0xfff8 gives its low byte 0xf8, whose bit 3 is black pixel 19, and its high byte is dropped.
const LoadCase kLoadCases[] = {
    {"X11", x11(kElements13), kWidth13},
    {"X11PlainChar", x11(kElements13, "static char"), kWidth13},
    {"X11ConstNoStatic", x11(kElements13, "const unsigned char"), kWidth13},
    {"X11HotSpotAndComments",
     "/* made by hand */\n#define pic_width 13 // pixels\n#define pic_height 3\n#define pic_x_hot 6\n"
     "#define pic_y_hot 1\nstatic /* inline */ unsigned char pic_bits[] = {\n"
     "0x01,0xf0,/* row 1 */0xaa,0xEA,\n0XFF,0xff,};\n",
     kWidth13},
    {"X11DecimalAndOctal", x11("1, 240, 0252, 234, 255, 0377"), kWidth13},
    {"X11HeightFirst", "#define a_height 3\n#define a_width 13\nstatic char a_bits[] = {" + std::string(kElements13) + "};",
     kWidth13},
    {"X11NamesWithoutPrefix", "#define width 13\n#define height 3\nstatic char bits[] = {" + std::string(kElements13) + "}",
     kWidth13},
    // C reads such a name as a number; X11's own 1x1 and 2x2 bitmaps have one.
    {"X11NameBeginsWithDigit", "#define 2x2_width 13\n#define 2x2_height 3\n#define 2x2_x_hot 0\n"
                               "static char 2x2_bits[] = {\n   " + std::string(kElements13) + "};\n",
     kWidth13},
    {"X11ExtraElementsIgnored", x11(std::string(kElements13) + ", 0x00, 0x00"), kWidth13},
    // A file cut after its last element still holds the picture.
    {"X11EndsAfterLastElement", "#define p_width 13\n#define p_height 3\nstatic char p_bits[] = {" +
                                    std::string(kElements13),
     kWidth13},
    {"X11OneWide", "#define p_width 1\n#define p_height 3\nstatic char p_bits[] = {0x01, 0xfe, 0xff};",
     {"#", ".", "#"}},
    // X10: 16-bit elements, the low byte the left eight pixels.
    {"X10", "#define pic_width 13\n#define pic_height 3\nstatic short pic_bits[] = {\n"
            "   0xf001, 0xeaaa, 0xffff};\n",
     kWidth13},
    {"X10Width20", "#define w_width 20\n#define w_height 2\nstatic short w_bits[] = {\n"
                   "0x0001, 0xfff8, 0x0001, 0xfff0};\n",
     {"#..................#", "#..................."}},
};

class XbmLoad : public testing::TestWithParam<LoadCase> {
protected:
    // GoogleTest builds a new fixture for each case, so cases share no directory object and can
    // all use the same file name.
    TempDir dir_;
};

TEST_P(XbmLoad, DeliversThePicture) {
    const LoadCase& c = GetParam();
    const std::string path = dir_.path("IN.XBM");
    write_text(path, c.text);
    const Loaded l = load(kXbm, path);
    // Asserted, not expected: after a refusal the comparisons below would only add noise.
    ASSERT_EQ(l.header_code, INKM_OK);
    ASSERT_EQ(l.load_code, INKM_OK);
    EXPECT_EQ(l.get16(INKM_INFO_WIDTH), width_of(c.picture));
    EXPECT_EQ(l.get16(INKM_INFO_HEIGHT), c.picture.size());
    EXPECT_EQ(l.depth(), 1);
    // Row 0 must arrive as 0x7f, 0xf7. Its second element 0xf0 flips to 0xf0, and only the padding
    // mask 0x07 turns the three unused bits white.
    EXPECT_EQ(l.rows, rows_of(c.picture));
    // Rows must arrive from top to bottom, each once: 0, 1, 2 for a picture three rows high.
    std::vector<uint16_t> order(c.picture.size());
    std::iota(order.begin(), order.end(), uint16_t{0});
    EXPECT_EQ(l.indices, order);
}

INSTANTIATE_TEST_SUITE_P(Files, XbmLoad, testing::ValuesIn(kLoadCases), ByName{});

struct RefusedCase {
    const char* name;
    std::string text;
    uint16_t header_code;
    // Looked at only when header_code is INKM_OK; for files refused at the header the default just
    // fills the field.
    uint16_t load_code = INKM_OK;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// A file that ends too early is INKM_ERR_READING only once both dimensions are known, which is why
// CutBeforeArray and Empty differ; an unended comment is a bad token and gives bad data even then.
// Inside the array, a closing brace that comes too soon is bad data, while the end of the file is
// a reading error. The limits are passed closely: 65536 for a width, 0x100 for a char element and
// 0x10000 for a short one. HugeHeaderLittleData announces rows of 4095 bytes, and load_rows must
// stop at the second element.
const RefusedCase kRefused[] = {
    {"Empty", "", INKM_ERR_BAD_DATA},
    {"NotXbm", "P4\n13 3\n", INKM_ERR_BAD_DATA},
    {"NoHeight", "#define p_width 8\nstatic char p_bits[] = {0x00};", INKM_ERR_BAD_DATA},
    {"NoElementType", "#define p_width 8\n#define p_height 1\np_bits[] = {0x00};", INKM_ERR_BAD_DATA},
    {"IncludeInsteadOfDefine", "#include <x.h>\n", INKM_ERR_BAD_DATA},
    {"WidthNotANumber", "#define p_width eight\n#define p_height 1\nstatic char p_bits[] = {0};",
     INKM_ERR_BAD_DATA},
    {"ZeroWidth", "#define p_width 0\n#define p_height 1\nstatic char p_bits[] = {0};", INKM_ERR_BAD_DATA},
    {"WidthPastRecord", "#define p_width 65536\n#define p_height 1\nstatic char p_bits[] = {0};",
     INKM_ERR_BAD_DATA},
    {"UnendedComment", "#define p_width 8\n#define p_height 1\n/* static char p_bits[] = {0};",
     INKM_ERR_BAD_DATA},
    {"NameTooLong", "#define " + std::string(300, 'a') + "_width 8\n", INKM_ERR_BAD_DATA},
    {"CutBeforeArray", "#define p_width 8\n#define p_height 1\nstatic char", INKM_ERR_READING},
    {"CharElementPast255", x11("0x01, 0x100, 0xaa, 0xea, 0xff, 0xff"), INKM_OK, INKM_ERR_BAD_DATA},
    {"ShortElementPast65535", "#define p_width 8\n#define p_height 1\nstatic short p_bits[] = {0x10000};",
     INKM_OK, INKM_ERR_BAD_DATA},
    {"ElementNotANumber", x11("0x01, p, 0xaa, 0xea, 0xff, 0xff"), INKM_OK, INKM_ERR_BAD_DATA},
    {"BadHexDigit", x11("0x01, 0xfg, 0xaa, 0xea, 0xff, 0xff"), INKM_OK, INKM_ERR_BAD_DATA},
    {"MissingComma", x11("0x01 0xf0, 0xaa, 0xea, 0xff, 0xff"), INKM_OK, INKM_ERR_BAD_DATA},
    {"TooFewElements", x11("0x01, 0xf0, 0xaa"), INKM_OK, INKM_ERR_BAD_DATA},
    {"CutInArray", "#define p_width 13\n#define p_height 3\nstatic char p_bits[] = {0x01, 0xf0, ", INKM_OK,
     INKM_ERR_READING},
    {"HugeHeaderLittleData", "#define p_width 32760\n#define p_height 32760\nstatic char p_bits[] = {0x01, ",
     INKM_OK, INKM_ERR_READING},
};

class XbmRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(XbmRefused, AnswersTheCode) {
    const RefusedCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.path("IN.XBM");
    write_text(path, c.text);
    const Loaded l = load(kXbm, path);
    ASSERT_EQ(l.header_code, c.header_code);
    // read_header fills the record only after the whole header has parsed, so a refused file
    // leaves no height to compare the rows with.
    if (c.header_code != INKM_OK) return;
    EXPECT_EQ(l.load_code, c.load_code);
    // Rows decoded before the fault may have gone out; never all of them.
    EXPECT_LT(l.rows.size(), l.get16(INKM_INFO_HEIGHT));
}

INSTANTIATE_TEST_SUITE_P(Files, XbmRefused, testing::ValuesIn(kRefused), ByName{});

TEST(XbmLoadCalls, MissingFileCannotBeOpened) {
    TempDir dir;
    const std::string path = dir.path("NONE.XBM");
    // The record is filled in, yet load_rows must fail on opening, which comes before it compares
    // the record with the file.
    Record info = save_record(3, 2);
    Collector rows;
    const InkmRowSink sink = rows.sink();
    EXPECT_EQ(xbm::read_header(info.data(), path.c_str()), INKM_ERR_OPENING);
    EXPECT_EQ(xbm::load_rows(info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE), INKM_ERR_OPENING);
}

TEST(XbmLoadCalls, SinkAnsweringZeroStopsTheLoad) {
    TempDir dir;
    const std::string path = dir.path("IN.XBM");
    write_text(path, x11(kElements13));
    const Loaded l = load(kXbm, path, 1);
    EXPECT_EQ(l.load_code, INKM_ERR_CANCELLED);
    // Row 1 is listed because the sink receives a row before it answers; the zero then ends the
    // load before row 2 is decoded.
    EXPECT_EQ(l.indices, (std::vector<uint16_t>{0, 1}));
}

TEST(XbmLoadCalls, RecordOfAnotherSizeIsBadData) {
    TempDir dir;
    const std::string path = dir.path("IN.XBM");
    write_text(path, x11(kElements13));
    // The width agrees with the file and only the height differs, 4 against 3, so both must be
    // compared. The check comes before the first element, hence no rows at all.
    Record info = save_record(13, 4);
    Collector rows;
    rows.row_size = 2;
    const InkmRowSink sink = rows.sink();
    EXPECT_EQ(xbm::load_rows(info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    EXPECT_TRUE(rows.rows.empty());
}

struct NameCase {
    const char* path;
    const char* name;
};

// c_name prefers the name the host supplies, so these results hold only while inkm_host_file_name
// is null or returns null.
TEST(XbmName, IsAValidLowerCaseCIdentifier) {
    // The directory goes first, so the dot in "b.c" does not count; "My-File.v2.xbm" is then cut
    // at its first dot and becomes my_file. Bytes are replaced one by one, so each two-byte UTF-8
    // letter turns into two underscores.
    const NameCase cases[] = {
        {"/home/u/PICTURE.XBM", "picture"},
        {"PIC.XBM", "pic"},
        {"/a/b.c/My-File.v2.xbm", "my_file"},
        {"/a/9LIVES.XBM", "_9lives"},
        {"/a/x y$z.XBM", "x_y_z"},
        {"/a/.XBM", "bitmap"},
        {"/a/\xC3\xA9t\xC3\xA9.XBM", "__t__"},
    };
    for (const auto& c : cases) EXPECT_EQ(xbm::c_name(c.path), c.name) << c.path;
}

// The saved source: the defines and the array named after the file, and
// kWidth13 as elements with the bits right of the width cleared.
TEST(XbmSave, WritesX11Source) {
    TempDir dir;
    const std::string path = dir.path("MY-PIC.XBM");
    Record info = save_record(13, 3);
    Feeder feeder{rows_of(kWidth13), {}, -1};
    const InkmRowSource source = feeder.source();
    ASSERT_EQ(xbm::save_rows(info.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_OK);
    EXPECT_EQ(feeder.asked, (std::vector<uint16_t>{0, 1, 2}));

    const Bytes b = read_file(path);
    const std::string text(b.begin(), b.end());
    std::smatch m;
    const std::regex shape(
        "#define my_pic_width 13\n#define my_pic_height 3\n"
        "static unsigned char my_pic_bits\\[\\] = \\{([^}]*)\\};\n");
    ASSERT_TRUE(std::regex_match(text, m, shape)) << text;
    std::string elements = m[1];
    // Blanks and line breaks are dropped so that this test checks values only; the layout has its
    // own test below.
    elements = std::regex_replace(elements, std::regex("\\s+"), "");
    // The second byte of row 0 is 0xf7 with white padding, which flips to 0x10, not the 0xf0 of
    // kElements13.
    EXPECT_EQ(elements, "0x01,0x10,0xaa,0x0a,0xff,0x1f");
}

// X11's own layout: twelve elements a line, each line indented three
// blanks, rows running on across lines, and the last element closing the
// array.
TEST(XbmSave, TwelveElementsALine) {
    TempDir dir;
    const std::string path = dir.path("LAY.XBM");
    // Forty pixels make 5 elements a row and 15 in all: a full line of 12, then 3. White pixels
    // are stored as 0.
    ASSERT_EQ(save_picture(kXbm, path, Picture(3, std::string(40, '.'))), INKM_OK);
    std::string line;
    for (int i = 0; i < 12; ++i) line += i < 11 ? "0x00, " : "0x00,\n";
    const Bytes b = read_file(path);
    EXPECT_EQ(std::string(b.begin(), b.end()),
              "#define lay_width 40\n#define lay_height 3\nstatic unsigned char lay_bits[] = {\n   " + line +
                  "   0x00, 0x00, 0x00 };\n");
}

// A picture from a file whose names begin with a digit saves back under the
// name the file's own name gives ('_' before the digit), and loads again.
TEST(XbmSave, DigitNamedFileSavesBack) {
    TempDir dir;
    const std::string in = dir.path("1X1.XBM");
    write_text(in, "#define 1x1_width 1\n#define 1x1_height 2\nstatic char 1x1_bits[] = {\n   0x01, 0x00};\n");
    const Picture picture{"#", "."};
    ASSERT_EQ(load_picture(kXbm, in), picture);
    // Saves over the file just read; the new name comes from the path, 1X1 to _1x1, and not from
    // the defines inside the old file.
    ASSERT_EQ(save_picture(kXbm, in, picture), INKM_OK);
    const Bytes b = read_file(in);
    const std::string text(b.begin(), b.end());
    EXPECT_TRUE(text.starts_with("#define _1x1_width 1\n#define _1x1_height 2\nstatic unsigned char _1x1_bits[]"))
        << text;
    EXPECT_EQ(load_picture(kXbm, in), picture);
}

TEST(XbmSave, RoundTripsPictures) {
    TempDir dir;
    for (const auto& c : peer_pictures()) {
        const std::string path = dir.path(std::string(c.name) + ".XBM");
        ASSERT_EQ(save_picture(kXbm, path, c.picture), INKM_OK) << c.name;
        // Loading and saving use the same table, which undoes itself: row byte 0x7f is written as
        // 0x01 and read back as 0x7f.
        EXPECT_EQ(load_picture(kXbm, path), c.picture) << c.name;
    }
}

TEST(XbmSave, FailuresLeaveNoFile) {
    TempDir dir;
    const Picture picture(4, "#.#");
    // This source hands out a null row partway, after the file has been created, so save_rows has
    // to close and remove it.
    Feeder feeder{rows_of(picture), {}, 2};
    const InkmRowSource source = feeder.source();
    Record info = save_record(3, 4);
    const std::string path = dir.path("OUT.XBM");
    EXPECT_EQ(xbm::save_rows(info.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Opening for writing does not create directories, so the save fails before it asks for a row.
    const std::string nowhere = dir.path("missing/OUT.XBM");
    EXPECT_EQ(xbm::save_rows(info.data(), nowhere.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_CREATING);

    // A zero width is refused before the file is opened, so nothing is created at the path.
    Record empty = save_record(0, 4);
    EXPECT_EQ(xbm::save_rows(empty.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
