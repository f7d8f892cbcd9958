// The BMP codec over files assembled field by field: every header version,
// both row orders and palette orders, the files it refuses and why, and the
// layout it writes.
#include <gtest/gtest.h>

#include <numeric>
#include <optional>

#include "drivers/formats/bmp/codec.h"
#include "drivers/formats/pbm/tests/bitmap_support.h"

namespace {

using namespace bitmap_test;

// The codec's three functions bundled for the shared helpers load, save_picture and load_picture.
// Tests that need a missing file, a record of another size or a sink of their own call the bmp
// functions directly.
const Driver kBmp{&bmp::read_header, &bmp::load_rows, &bmp::save_rows};

// Held red first; BmpFile::bytes() turns the order round, since a BMP palette entry is stored
// blue, green, red.
struct Colour {
    uint8_t r, g, b;
};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};
// Navy and yellow check the brightness rule on real colours: by the codec's luma navy weighs 114 x
// 128 = 14592 and yellow (299 + 587) x 255 = 225930, so navy is black. Navy has the larger blue
// byte, the one stored first, so a reader comparing just that byte would choose wrongly.
constexpr Colour kNavy{0, 0, 128};
constexpr Colour kYellow{255, 255, 0};

// A BMP file of a picture; `black_bit` is the bit value stored for black
// pixels. Bits right of the width are stored as 1 and row padding as 0xA5,
// so a reader that lets them through shows it.
struct BmpFile {
    // The defaults make a valid 3 x 2 file with the 40-byte header: 14 + 40 + 8 bytes of palette +
    // 2 rows of 4 bytes = 70 bytes. A case changes just the fields it is about.
    uint32_t info_size = 40;
    Picture picture{"#..", ".#."};
    std::vector<Colour> palette{kBlack, kWhite};
    // Nothing derives this from the palette: a case that puts the brighter colour first must also
    // set it to 1, or the file shows the picture inverted.
    int black_bit = 0;
    bool top_down = false;
    uint16_t bits = 1;
    uint16_t planes = 1;
    uint32_t compression = 0;
    uint32_t colours_used = 2;
    // These change the header alone. The pixel data keeps the picture's own size, so a header can
    // promise more rows or wider ones than the file holds.
    std::optional<int32_t> width, height;   // header values in place of the picture's
    std::optional<uint32_t> data_offset;    // in place of where the rows start
    size_t cut = 0;                         // bytes taken off the end

    // Builds the info header, the palette and the pixels apart, then joins them behind the file
    // header, because the offset stored there depends on the lengths of the first two.
    Bytes bytes() const {
        const int32_t w = width.value_or(width_of(picture));
        const auto rows = static_cast<int32_t>(picture.size());
        // A negative height marks a top-down file. A height given by the case replaces the sign as
        // well, while the rows below still follow top_down.
        const int32_t h = height.value_or(top_down ? -rows : rows);
        const size_t pw = width_of(picture);
        // Rows are padded to whole 32-bit words: 13 pixels at 1 bit give (13 + 31) / 32 = 1 word,
        // 4 bytes, and 33 pixels give 2 words, 8 bytes.
        const size_t stride = (pw * bits + 31) / 32 * 4;

        Bytes info;
        le::Writer iw(info);
        if (info_size == bmp::kCoreHeaderSize) {
            iw.u32(info_size);
            // The core header has 16-bit sizes and no field for compression or colours used, so
            // those settings have no effect on a 12-byte case.
            iw.u16(static_cast<uint16_t>(w));
            iw.u16(static_cast<uint16_t>(h));
            iw.u16(planes);
            iw.u16(bits);
        } else {
            iw.u32(info_size);
            iw.u32(static_cast<uint32_t>(w));
            iw.u32(static_cast<uint32_t>(h));
            iw.u16(planes);
            iw.u16(bits);
            iw.u32(compression);
            iw.u32(static_cast<uint32_t>(stride * picture.size()));
            iw.u32(2835);
            iw.u32(2835);
            iw.u32(colours_used);
            iw.u32(0);
            // Growing to the longest header with zeros and then cutting to info_size serves every
            // longer-than-core size with one field list. At 16 bytes the header ends right after
            // the bit depth, so compression and colours used are not stored; at 108 or 124 the
            // added fields are 0.
            info.resize(bmp::kV5HeaderSize, 0);
            info.resize(info_size);
        }
        Bytes pal;
        for (const auto& c : palette) {
            pal.insert(pal.end(), {c.b, c.g, c.r});
            // Core palette entries are 3 bytes long, the others 4. With the wrong length the
            // second colour and the start of the rows would both be misplaced.
            if (info_size != bmp::kCoreHeaderSize) pal.push_back(0);
        }
        Bytes pixels;
        for (size_t r = 0; r < picture.size(); ++r) {
            // Stored row 0 is the picture's last row in a bottom-up file and its first in a
            // top-down one.
            const std::string& text = picture[top_down ? r : picture.size() - 1 - r];
            Bytes row(stride, 0xA5);
            // Pixel bytes start as all ones and the loop below clears the zero bits. A 13-pixel
            // row thus keeps ones in the last 3 bits of its second byte, followed by two padding
            // bytes. Deeper files stay all ones, which is enough for cases that are refused before
            // a pixel is read.
            std::fill_n(row.begin(), (pw * bits + 7) / 8, uint8_t{0xFF});
            if (bits == 1)
                for (size_t x = 0; x < pw; ++x) {
                    const int bit = text[x] == '#' ? black_bit : 1 - black_bit;
                    // The leftmost pixel is the top bit of its byte: x = 10 clears 0x20 in byte 1.
                    if (bit == 0) row[x / 8] = static_cast<uint8_t>(row[x / 8] & ~(0x80u >> (x % 8)));
                }
            pixels.insert(pixels.end(), row.begin(), row.end());
        }

        const auto offset = static_cast<uint32_t>(14 + info.size() + pal.size());
        Bytes out;
        le::Writer fw(out);
        fw.tag("BM");
        fw.u32(static_cast<uint32_t>(offset + pixels.size()));
        fw.u32(0);
        // An offset given by the case changes this field only; the rows stay directly behind the
        // palette.
        fw.u32(data_offset.value_or(offset));
        fw.bytes(info);
        fw.bytes(pal);
        fw.bytes(pixels);
        // Cutting comes last, so the headers still describe the whole file. The minimum keeps the
        // unsigned subtraction from wrapping when cut exceeds the length.
        out.resize(out.size() - std::min(cut, out.size()));
        return out;
    }
};

struct LoadCase {
    const char* name;
    BmpFile file;
    std::optional<Picture> expected = std::nullopt;  // the file's picture unless given
};
// GoogleTest finds this overload by the argument's type and prints the name in a failure instead
// of the bytes of the object.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// Takes the file by value, so a case can start from {} and change its own copy. The plain function
// pointer accepts lambdas without captures.
BmpFile with(BmpFile f, void (*change)(BmpFile&)) {
    change(f);
    return f;
}

// Thirteen pixels fill one byte and 5 bits of the next, leaving 3 unused bits and 2 padding bytes.
// The four rows differ, so a wrong row order shows. Cutting 2 bytes off the end of such a file
// loses padding alone and it must still load; cutting 3 reaches a pixel byte and it must be
// refused.
const Picture kWidth13{"#...........#", ".#.#.#.#.#.#.", "#############", "......#......"};

const LoadCase kLoadCases[] = {
    {"Core12", with({}, [](BmpFile& f) { f.info_size = 12; f.picture = kWidth13; })},
    {"Core12WhiteFirst", with({}, [](BmpFile& f) {
         f.info_size = 12;
         f.picture = kWidth13;
         // Palette and bit value are swapped together, so the stored bits are inverted but the
         // picture to deliver stays the same.
         f.palette = {kWhite, kBlack};
         f.black_bit = 1;
     })},
    {"Os2Short16", with({}, [](BmpFile& f) { f.info_size = 16; f.picture = kWidth13; })},
    {"Os2Full64", with({}, [](BmpFile& f) { f.info_size = 64; f.picture = kWidth13; })},
    {"Windows40", with({}, [](BmpFile& f) { f.picture = kWidth13; })},
    {"Windows40TopDown", with({}, [](BmpFile& f) { f.picture = kWidth13; f.top_down = true; })},
    {"Windows40WhiteFirst", with({}, [](BmpFile& f) {
         f.picture = kWidth13;
         f.palette = {kWhite, kBlack};
         f.black_bit = 1;
     })},
    {"Windows52", with({}, [](BmpFile& f) { f.info_size = 52; f.picture = kWidth13; })},
    {"V4", with({}, [](BmpFile& f) { f.info_size = 108; f.picture = kWidth13; })},
    {"V5", with({}, [](BmpFile& f) { f.info_size = 124; f.picture = kWidth13; })},
    {"V5TopDownWhiteFirst", with({}, [](BmpFile& f) {
         f.info_size = 124;
         f.picture = kWidth13;
         f.top_down = true;
         f.palette = {kWhite, kBlack};
         f.black_bit = 1;
     })},
    {"OneWide", with({}, [](BmpFile& f) { f.picture = {"#", ".", "#", "#", "."}; })},
    {"Width32NoPadding", with({}, [](BmpFile& f) { f.picture = speckled(32, 5, 3); })},
    {"Width33", with({}, [](BmpFile& f) { f.picture = speckled(33, 4, 4); })},
    // Any two colours: the darker is black.
    {"NavyAndYellow", with({}, [](BmpFile& f) { f.palette = {kNavy, kYellow}; f.picture = kWidth13; })},
    {"YellowAndNavy", with({}, [](BmpFile& f) {
         f.palette = {kYellow, kNavy};
         f.black_bit = 1;
         f.picture = kWidth13;
     })},
    // A zeroed palette: 0 black, 1 white keeps the drawing.
    {"ZeroedPalette", with({}, [](BmpFile& f) { f.palette = {kBlack, kBlack}; f.picture = kWidth13; })},
    // A one-colour picture stored as all 0 keeps the colour of entry 0.
    {"AllWhiteBothEntriesWhite", with({}, [](BmpFile& f) {
         // With equal entries the shade decides: white weighs 255000, not below mid-grey's 128000,
         // so one_is_white answers false and value 0 is white. black_bit 1 therefore stores these
         // white pixels as 0. The zeroed palette above takes the other branch, as 0 is below
         // 128000.
         f.palette = {kWhite, kWhite};
         f.black_bit = 1;
         f.picture = Picture(2, std::string(5, '.'));
     })},
    {"OneColourDeclared", with({}, [](BmpFile& f) {
         // One stored entry moves the rows up to byte 14 + 40 + 4 = 58. The count of 1 must go
         // with it: otherwise the reader would take the first four pixel bytes for entry 1. The
         // parser copies entry 0 into entry 1, and the rule for equal entries follows.
         f.palette = {kWhite};
         f.colours_used = 1;
         f.black_bit = 1;
         f.picture = Picture(2, std::string(5, '.'));
     })},
    {"ColoursUsedZero", with({}, [](BmpFile& f) { f.colours_used = 0; f.picture = kWidth13; })},
    {"ZeroDataOffset", with({}, [](BmpFile& f) { f.data_offset = 0; f.picture = kWidth13; })},
    // The last stored row without its padding (some writers leave it out).
    {"LastRowPaddingMissing", with({}, [](BmpFile& f) { f.picture = kWidth13; f.cut = 2; })},
};

class BmpLoad : public testing::TestWithParam<LoadCase> {
protected:
    // GoogleTest makes a new fixture object for each parameter, so no case finds another's IN.BMP.
    TempDir dir_;
};

TEST_P(BmpLoad, DeliversThePicture) {
    const LoadCase& c = GetParam();
    const std::string path = dir_.path("IN.BMP");
    write_file(path, c.file.bytes());
    const Loaded l = load(kBmp, path);
    // Both codes must pass before anything else is compared, since the record and the rows mean
    // nothing after a refusal.
    ASSERT_EQ(l.header_code, INKM_OK);
    ASSERT_EQ(l.load_code, INKM_OK);
    const Picture& want = c.expected ? *c.expected : c.file.picture;
    EXPECT_EQ(l.get16(INKM_INFO_WIDTH), width_of(want));
    EXPECT_EQ(l.get16(INKM_INFO_HEIGHT), want.size());
    EXPECT_EQ(l.depth(), 1);
    // rows_of gives the picture as packed rows in the program's convention, so a wrong white, a
    // wrong row order or a shifted bit all show up as differing bytes.
    EXPECT_EQ(l.rows, rows_of(want));
    // Expects each index once, counting up from 0, so a bottom-up file too must reach the sink top
    // first.
    std::vector<uint16_t> order(want.size());
    std::iota(order.begin(), order.end(), uint16_t{0});
    EXPECT_EQ(l.indices, order);
    // The palette the rows are in: 0 black, 1 white.
    EXPECT_EQ(Bytes(l.info.begin() + INKM_INFO_PALETTE, l.info.begin() + INKM_INFO_PALETTE + 6),
              (Bytes{0, 0, 0, 255, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, BmpLoad, testing::ValuesIn(kLoadCases), ByName{});

// Files refused, by read header or (with the header accepted) by load rows,
// which then delivers no row.
struct RefusedCase {
    const char* name;
    Bytes bytes;
    // Anything but INKM_OK here ends the check, and the two fields below are then not looked at.
    uint16_t header_code;
    uint16_t load_code = INKM_OK;
    uint16_t depth = 1;  // reported when the header is accepted
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

Bytes file_of(void (*change)(BmpFile&)) { return with({}, change).bytes(); }

// The start of the default 70-byte file. 30 bytes stop inside the info header; 14 + 40 + 5 hold
// palette entry 0 and one byte of entry 1.
Bytes first(size_t n) {
    Bytes b = BmpFile{}.bytes();
    b.resize(n);
    return b;
}

// The order of checks in load_rows fixes some codes. Depth comes before compression, so a deeper
// file loaded without INKM_FLAGS_GREY has too many colours even when compressed, while a
// compressed 1-bit file is bad data. The huge header needs 62 + 32759 x 4096 + 4095 bytes, about
// 134 million, and the length check refuses the 70-byte file before any row is read.
const RefusedCase kRefused[] = {
    {"Empty", {}, INKM_ERR_READING},
    {"NotBmp", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, INKM_ERR_BAD_DATA},
    {"InfoHeaderCut", first(30), INKM_ERR_READING},
    {"PaletteCut", first(14 + 40 + 5), INKM_ERR_READING},
    {"UnknownHeaderSize", file_of([](BmpFile& f) { f.info_size = 41; }), INKM_ERR_BAD_DATA},
    {"ZeroWidth", file_of([](BmpFile& f) { f.width = 0; }), INKM_ERR_BAD_DATA},
    {"NegativeWidth", file_of([](BmpFile& f) { f.width = -3; }), INKM_ERR_BAD_DATA},
    {"WidthPastRecord", file_of([](BmpFile& f) { f.width = 70000; }), INKM_ERR_BAD_DATA},
    {"ZeroHeight", file_of([](BmpFile& f) { f.height = 0; }), INKM_ERR_BAD_DATA},
    {"LowestHeight", file_of([](BmpFile& f) { f.height = INT32_MIN; }), INKM_ERR_BAD_DATA},
    {"CoreZeroHeight", file_of([](BmpFile& f) { f.info_size = 12; f.height = 0; }), INKM_ERR_BAD_DATA},
    {"TwoPlanes", file_of([](BmpFile& f) { f.planes = 2; }), INKM_ERR_BAD_DATA},
    {"ThreeBits", file_of([](BmpFile& f) { f.bits = 3; }), INKM_ERR_BAD_DATA},
    {"ZeroBitsEmbeddedImage", file_of([](BmpFile& f) { f.bits = 0; f.compression = 4; }), INKM_ERR_BAD_DATA},
    {"OneBitRle", file_of([](BmpFile& f) { f.compression = 1; }), INKM_OK, INKM_ERR_BAD_DATA},
    {"OneBitHuffman", file_of([](BmpFile& f) { f.info_size = 64; f.compression = 3; }), INKM_OK, INKM_ERR_BAD_DATA},
    {"TwoBits", file_of([](BmpFile& f) { f.bits = 2; }), INKM_OK, INKM_ERR_TOO_MANY_COLOURS, 2},
    {"FourBits", file_of([](BmpFile& f) { f.bits = 4; }), INKM_OK, INKM_ERR_TOO_MANY_COLOURS, 4},
    {"EightBitsRle", file_of([](BmpFile& f) { f.bits = 8; f.compression = 1; }), INKM_OK,
     INKM_ERR_TOO_MANY_COLOURS, 8},
    {"SixteenBits", file_of([](BmpFile& f) { f.bits = 16; f.compression = 3; }), INKM_OK,
     INKM_ERR_TOO_MANY_COLOURS, 16},
    {"TrueColour", file_of([](BmpFile& f) { f.bits = 24; }), INKM_OK, INKM_ERR_TOO_MANY_COLOURS, 24},
    {"CoreTrueColour", file_of([](BmpFile& f) { f.info_size = 12; f.bits = 24; }), INKM_OK,
     INKM_ERR_TOO_MANY_COLOURS, 24},
    {"ThirtyTwoBits", file_of([](BmpFile& f) { f.info_size = 108; f.bits = 32; }), INKM_OK,
     INKM_ERR_TOO_MANY_COLOURS, 32},
    {"RowsCut", file_of([](BmpFile& f) { f.picture = kWidth13; f.cut = 3; }), INKM_OK, INKM_ERR_READING},
    {"TopDownRowsCut", file_of([](BmpFile& f) { f.picture = kWidth13; f.top_down = true; f.cut = 3; }), INKM_OK,
     INKM_ERR_READING},
    {"OffsetPastEnd", file_of([](BmpFile& f) { f.data_offset = 1000; }), INKM_OK, INKM_ERR_READING},
    // The largest picture the program takes, with two rows' worth of data.
    {"HugeHeaderLittleData", file_of([](BmpFile& f) { f.width = 32760; f.height = 32760; }), INKM_OK,
     INKM_ERR_READING},
};

class BmpRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(BmpRefused, AnswersTheCode) {
    const RefusedCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.path("IN.BMP");
    write_file(path, c.bytes);
    const Loaded l = load(kBmp, path);
    ASSERT_EQ(l.header_code, c.header_code);
    // read_header fills the record after parsing succeeds, so a refused header leaves no depth to
    // check.
    if (c.header_code != INKM_OK) return;
    EXPECT_EQ(l.depth(), c.depth);
    EXPECT_EQ(l.load_code, c.load_code);
    // Holds for cut files too, because load_rows measures the file against all its rows before
    // delivering the first.
    EXPECT_TRUE(l.rows.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, BmpRefused, testing::ValuesIn(kRefused), ByName{});

TEST(BmpLoadCalls, MissingFileCannotBeOpened) {
    TempDir dir;
    const std::string path = dir.path("NONE.BMP");
    // The record's size plays no part here: load_rows opens the file before it compares width and
    // height.
    Record info = save_record(3, 2);
    Collector rows;
    const InkmRowSink sink = rows.sink();
    EXPECT_EQ(bmp::read_header(info.data(), path.c_str()), INKM_ERR_OPENING);
    EXPECT_EQ(bmp::load_rows(info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE), INKM_ERR_OPENING);
}

TEST(BmpLoadCalls, SinkAnsweringZeroStopsTheLoad) {
    TempDir dir;
    const std::string path = dir.path("IN.BMP");
    write_file(path, with({}, [](BmpFile& f) { f.picture = kWidth13; }).bytes());
    // The sink answers 0 at row 1. That row still counts as received, since the answer comes after
    // it was handed over, so indices 0 and 1 are expected and rows 2 and 3 are not.
    const Loaded l = load(kBmp, path, 1);
    EXPECT_EQ(l.load_code, INKM_ERR_CANCELLED);
    EXPECT_EQ(l.indices, (std::vector<uint16_t>{0, 1}));
}

TEST(BmpLoadCalls, RecordOfAnotherSizeIsBadData) {
    TempDir dir;
    const std::string path = dir.path("IN.BMP");
    write_file(path, with({}, [](BmpFile& f) { f.picture = kWidth13; }).bytes());
    // 14 pixels take 2 bytes a row just as the file's 13 do, so comparing row sizes would miss the
    // change; the widths themselves must be compared.
    Record info = save_record(14, 4);
    Collector rows;
    // A sink is handed a pointer and an index but no length, so the collector must be told how
    // many bytes make a row.
    rows.row_size = 2;
    const InkmRowSink sink = rows.sink();
    EXPECT_EQ(bmp::load_rows(info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    EXPECT_TRUE(rows.rows.empty());
}

// The saved file, field by field: the Windows 3 layout, bottom-up, entry 0
// black and entry 1 white, so each stored row is the program's row with the
// bits right of the width cleared and padded to 4 bytes with zeros.
TEST(BmpSave, WritesTheWindowsLayout) {
    TempDir dir;
    const std::string path = dir.path("OUT.BMP");
    const Picture picture = {"#...........#", ".#.#.#.#.#.#.", "######.######"};
    Record info = save_record(13, 3);
    // The last value is the row at which the feeder fails; -1 matches no row.
    Feeder feeder{rows_of(picture), {}, -1};
    const InkmRowSource source = feeder.source();
    ASSERT_EQ(bmp::save_rows(info.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_OK);
    // The codec asks for rows top first although it stores them bottom first, turning them round
    // inside its block.
    EXPECT_EQ(feeder.asked, (std::vector<uint16_t>{0, 1, 2}));

    const Bytes b = read_file(path);
    const size_t stride = 4, offset = 14 + 40 + 8;
    ASSERT_EQ(b.size(), offset + 3 * stride);
    EXPECT_TRUE(le::has_tag(b, 0, "BM"));
    // The size field must count the whole file, headers and palette included: 62 + 12 = 74.
    EXPECT_EQ(le::get32(b, 2), b.size());
    EXPECT_EQ(le::get32(b, 10), offset);
    EXPECT_EQ(le::get32(b, 14), 40u);
    EXPECT_EQ(le::get32(b, 18), 13u);
    EXPECT_EQ(le::get32(b, 22), 3u);  // positive: bottom-up
    EXPECT_EQ(le::get16(b, 26), 1);
    EXPECT_EQ(le::get16(b, 28), 1);
    EXPECT_EQ(le::get32(b, 30), 0u);
    EXPECT_EQ(le::get32(b, 34), 3 * stride);
    EXPECT_EQ(Bytes(b.begin() + 54, b.begin() + 62), (Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
    // "######.######": 11111101 11111 000, as 1 is white: 00000010 00000000.
    const Bytes want_rows[] = {
        {0x02, 0x00, 0, 0},  // the picture's last row first
        {0xAA, 0xA8, 0, 0},  // .#.#.#.#.#.#.
        {0x7F, 0xF0, 0, 0},  // #...........#
    };
    // Stored row r is picture row 2 - r. The top row, a black pixel, eleven white and a black, is
    // 0 1111111 and 1111 0 000, so 7F F0.
    for (size_t r = 0; r < 3; ++r)
        EXPECT_EQ(Bytes(b.begin() + static_cast<long>(offset + r * stride),
                        b.begin() + static_cast<long>(offset + (r + 1) * stride)),
                  want_rows[r])
            << "stored row " << r;
}

TEST(BmpSave, RoundTripsPictures) {
    TempDir dir;
    for (const auto& c : peer_pictures()) {
        const std::string path = dir.path(std::string(c.name) + ".BMP");
        // A failed save ends the test, as there is nothing to load back; a picture that differs is
        // reported and the loop goes on. A round trip alone would miss a mistake made alike in
        // saving and loading, which the fixed bytes of the layout test catch.
        ASSERT_EQ(save_picture(kBmp, path, c.picture), INKM_OK) << c.name;
        EXPECT_EQ(load_picture(kBmp, path), c.picture) << c.name;
    }
}

TEST(BmpSave, FailuresLeaveNoFile) {
    TempDir dir;
    const Picture picture(4, "#.#");
    // The feeder fails at row 2, after save_rows has created the file and written its headers, so
    // the missing file afterwards shows that the save removed it.
    Feeder feeder{rows_of(picture), {}, 2};
    const InkmRowSource source = feeder.source();
    Record info = save_record(3, 4);
    const std::string path = dir.path("OUT.BMP");
    EXPECT_EQ(bmp::save_rows(info.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    EXPECT_FALSE(std::filesystem::exists(path));

    // The folder does not exist, so the file cannot be created and the save ends before it asks
    // for a row.
    const std::string nowhere = dir.path("missing/OUT.BMP");
    EXPECT_EQ(bmp::save_rows(info.data(), nowhere.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_CREATING);

    // A zero width is refused before the file is opened, so nothing is created at the path.
    Record empty = save_record(0, 4);
    EXPECT_EQ(bmp::save_rows(empty.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

namespace {

// A bottom-up 4 x 3 file of `bits` per pixel, compression `compression`,
// whose palette entry i is the grey 16 i, and the stored pixel data.
Bytes deep_file(uint16_t bits, uint32_t compression, const Bytes& data) {
    // Up to 8 bits the palette is full: 16 entries put the pixel data at 14 + 40 + 64 = 118, 256
    // entries at 1078. At 24 bits there is none and the data starts at 54.
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    const uint32_t offset = 14 + 40 + 4 * colours;
    Bytes b{'B', 'M'};
    const auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    // Low half first, and u16 writes the low byte first, which gives the little-endian order of
    // the format.
    const auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    u32(offset + static_cast<uint32_t>(data.size()));
    u32(0);
    u32(offset);
    u32(40);
    u32(4);
    u32(3);
    u16(1);
    u16(bits);
    u32(compression);
    u32(static_cast<uint32_t>(data.size()));
    u32(2835);
    u32(2835);
    u32(colours);
    u32(0);
    // The product is cut to a byte, so from entry 16 on the greys repeat. The test data uses
    // indexes 0 to 6, whose greys 0 to 96 are all different.
    for (uint32_t i = 0; i < colours; ++i) b.insert(b.end(), {uint8_t(16 * i), uint8_t(16 * i), uint8_t(16 * i), 0});
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

}  // namespace

TEST(BmpGreyRows, DeeperFilesComeAsGreyRowsTopFirst) {
    // Stored bottom first: rows (1 2 1 2), (3 4 5 0), (6 6 6 6) of palette
    // indexes, so the grey rows top first are 96.., 48 64 80 0, 16 32 16 32.
    const std::vector<Bytes> want = {{96, 96, 96, 96}, {48, 64, 80, 0}, {16, 32, 16, 32}};
    // Uncompressed rows can be skipped to; run-length rows cannot.
    const struct {
        const char* name;
        // The RLE8 data traced: 0 4 stores four pixels, 1 2 1 2; 0 0 ends the line; 0 3 stores 3 4
        // 5 and a padding byte; the next 0 0 ends that line early, leaving its fourth pixel 0; 4 6
        // is a run of four sixes; 0 1 ends the picture. In RLE4 the run 4, 0x12 alternates its
        // halves to 1 2 1 2, and the three stored pixels fill two bytes, so no padding follows.
        Bytes file;
        bool skips;
    } cases[] = {
        {"8 bits", deep_file(8, 0, {1, 2, 1, 2, 3, 4, 5, 0, 6, 6, 6, 6}), true},
        {"4 bits", deep_file(4, 0, {0x12, 0x12, 0, 0, 0x34, 0x50, 0, 0, 0x66, 0x66, 0, 0}), true},
        {"24 bits", deep_file(24, 0, {16, 16, 16, 32, 32, 32, 16, 16, 16, 32, 32, 32,
                                      48, 48, 48, 64, 64, 64, 80, 80, 80, 0, 0, 0,
                                      96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96}), true},
        // Absolute stretches (one padded to a word), a line ended early, a run.
        {"RLE8", deep_file(8, 1, {0, 4, 1, 2, 1, 2, 0, 0, 0, 3, 3, 4, 5, 0, 0, 0, 4, 6, 0, 1}), false},
        {"RLE4", deep_file(4, 2, {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 0, 4, 0x66, 0, 1}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.path("IN.BMP");
        write_file(path, c.file);
        // Starts zeroed and is filled by read_header; load_rows then compares its size with the
        // file's.
        Record info{};
        ASSERT_EQ(bmp::read_header(info.data(), path.c_str()), INKM_OK);
        EXPECT_NE(info[INKM_INFO_GREY_ROWS], 0);
        Collector rows;
        // Grey rows hold a byte a pixel, so 4 pixels are 4 bytes at any stored depth.
        rows.row_size = 4;
        const InkmRowSink sink = rows.sink();
        // Without INKM_FLAGS_GREY the file is refused before a row is delivered. The collector
        // stays empty and can serve the grey load that follows.
        EXPECT_EQ(bmp::load_rows(info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE), INKM_ERR_TOO_MANY_COLOURS);
        EXPECT_TRUE(rows.rows.empty());
        ASSERT_EQ(bmp::load_rows(info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE | INKM_FLAGS_GREY), INKM_OK);
        EXPECT_EQ(rows.rows, want);
        EXPECT_EQ(rows.indices, (std::vector<uint16_t>{0, 1, 2}));

        // A sample of every other row: only rows 0 and 2 are read when the
        // file can skip, every row otherwise.
        EXPECT_EQ((info[INKM_INFO_GREY_ROWS] & INKM_GREY_ROWS_SKIP) != 0, c.skips);
        // A new collector, as the first still holds the rows of the full load.
        Collector sampled;
        sampled.row_size = 4;
        // The sink's answer is the next row it wants. After row 0 it asks for 2, and after row 2
        // for 4, which is past the height of 3 and ends the load. The collector's own answer is
        // ignored, and index + 2 is never 0 here, which would cancel.
        const InkmRowSink every_other{[](void* context, const uint8_t* row, uint16_t index) -> uint16_t {
                                          Collector::put(context, row, index);
                                          return static_cast<uint16_t>(index + 2);
                                      },
                                      &sampled};
        ASSERT_EQ(bmp::load_rows(info.data(), path.c_str(), &every_other,
                                 INKM_FLAGS_PICTURE | INKM_FLAGS_GREY | INKM_FLAGS_SAMPLE),
                  INKM_OK);
        if (c.skips) {
            EXPECT_EQ(sampled.rows, (std::vector<Bytes>{want[0], want[2]}));
            EXPECT_EQ(sampled.indices, (std::vector<uint16_t>{0, 2}));
        } else {
            // The run-length loader looks at the answer just to see whether it is 0, so all three
            // rows arrive whatever row was asked for.
            EXPECT_EQ(sampled.rows, want);
        }
    }
}
