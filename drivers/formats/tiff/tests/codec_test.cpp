// The TIFF codec against files libtiff writes itself, in every one-bit
// layout a reader meets, and against files that lie or end early.
#include "drivers/formats/tiff/codec.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<uint8_t>>;

// A picture drawn with '#' for black and '.' for white.
struct Picture {
    // The pixels across; each line must hold exactly this many characters, as black() indexes the
    // text without a bounds check.
    uint32_t width;
    std::vector<std::string> lines;
    uint32_t height() const { return static_cast<uint32_t>(lines.size()); }
    bool black(uint32_t x, uint32_t y) const { return lines[y][x] == '#'; }
    // The program's rows: 1 white, padding bits white.
    Rows rows() const {
        // The rows start all ones, so padding is white from the outset and only black pixels need
        // clearing. The solid top row of a 13-wide picture becomes 0x00 0x07: thirteen bits
        // cleared, three padding bits left set.
        Rows r(height(), std::vector<uint8_t>((width + 7) / 8, 0xFF));
        for (uint32_t y = 0; y < height(); ++y)
            for (uint32_t x = 0; x < width; ++x)
                if (black(x, y)) r[y][x / 8] = static_cast<uint8_t>(r[y][x / 8] & ~(0x80u >> (x % 8)));
        return r;
    }
};

// 37 x 21: three tiles of 16 across and two down, an odd diagonal and a frame.
Picture wide_picture() {
    // 37 pixels take five bytes with three padding bits. In 16 x 16 tiles the third column covers
    // only 5 pixels and the second row of tiles only 5 lines, so the partly filled edge tiles are
    // tested too.
    Picture p{37, {}};
    for (uint32_t y = 0; y < 21; ++y) {
        std::string line(37, '.');
        // Row 1, for example, is black at 0, 7, 10, 21, 32 and 36. The pattern is not symmetric,
        // so a row or picture turned the wrong way compares unequal.
        for (uint32_t x = 0; x < 37; ++x)
            if (y == 0 || y == 20 || x == 0 || x == 36 || x == (y * 7) % 37 || (x + y) % 11 == 0) line[x] = '#';
        p.lines.push_back(line);
    }
    return p;
}

// 13 pixels leave three padding bits in the second byte, and the middle line differs from its
// mirror image.
const Picture kFrame13{13, {"#############", "#...........#", "#.##..##..#.#", "#...........#", "#############"}};
// The narrowest picture: one pixel and seven padding bits to a row.
const Picture kColumn1{1, {"#", ".", ".", "#", "#", ".", "#"}};

// The process number keeps test programs running side by side apart. Within one process the path
// is the same each time, so only one TempDir may exist at once: the first to go would delete the
// other's files.
class TempDir {
public:
    TempDir() : dir_(fs::temp_directory_path() / ("inkm_tiff_test_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    ~TempDir() { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

private:
    fs::path dir_;
};

// Creating one turns off libtiff's own messages. The handlers belong to the whole process and
// there is no destructor to put them back, so the silence outlasts the object.
struct Quiet {
    Quiet() {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    }
};

// The strip heights and tile sizes the tests write. The test pictures have odd heights, so
// TwoRowStrips ends in a strip of a single row; Tiles16x32 covers the height of each upright
// picture with one row of tiles.
enum class Layout { OneStrip, TwoRowStrips, Tiles16, Tiles16x32 };

// Writes `p` with libtiff itself, 1 bit per sample.
void write_with_libtiff(const std::string& path, const Picture& p, uint16_t compression, uint16_t photometric,
                        Layout layout, int pages = 1, uint16_t orientation = ORIENTATION_TOPLEFT) {
    Quiet quiet;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    // A failed ASSERT leaves only this helper, not the test that called it; the caller then goes
    // on and fails on what it loads.
    ASSERT_NE(tif, nullptr);
    for (int page = 0; page < pages; ++page) {
        // Later pages are the picture inverted, so a reader taking them shows.
        const bool invert = page > 0;
        // The fields are set anew for each page because a fresh directory starts with none of
        // them, and before the first pixel because libtiff fixes the layout when data is first
        // written.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height());
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
        if (pages > 1) TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        const bool black_is_one = photometric == PHOTOMETRIC_MINISWHITE;
        // The first comparison gives the colour on this page, the second turns it into a sample. A
        // black pixel on page 0 is stored as 1 under MinIsWhite and as 0 under MinIsBlack; on
        // later pages it is the other way round.
        auto stored_bit = [&](uint32_t x, uint32_t y) { return (p.black(x, y) != invert) == black_is_one; };
        if (layout == Layout::OneStrip || layout == Layout::TwoRowStrips) {
            // Both arms are 32-bit unsigned, the type libtiff takes for this tag from its variable
            // arguments, hence 2u.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, layout == Layout::OneStrip ? p.height() : 2u);
            std::vector<uint8_t> row((p.width + 7) / 8);
            for (uint32_t y = 0; y < p.height(); ++y) {
                // The buffer is reused and the loop only sets bits, so old ones must go first.
                // Padding is therefore stored as 0, which under MinIsBlack means black: the white
                // padding the tests expect has to come from the codec.
                std::fill(row.begin(), row.end(), uint8_t{0});
                for (uint32_t x = 0; x < p.width; ++x)
                    if (stored_bit(x, y)) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
                ASSERT_GE(TIFFWriteScanline(tif, row.data(), y, 0), 0);
            }
        } else {
            // TIFF wants tile sides in multiples of 16, so these are the smallest width and two
            // small lengths; a tile row is two bytes.
            const uint32_t tw = 16, tl = layout == Layout::Tiles16 ? 16 : 32;
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, tl);
            std::vector<uint8_t> tile(tw / 8 * tl);
            // One step per tile. At width 37 the tiles start at 0, 16 and 32, and the inner loops
            // stop at the picture's edge, so the last tile fills 5 of its 16 columns.
            for (uint32_t y0 = 0; y0 < p.height(); y0 += tl)
                for (uint32_t x0 = 0; x0 < p.width; x0 += tw) {
                    // A tile is written at full size even at the edge; clearing it keeps the
                    // previous tile's pixels out of the unused part.
                    std::fill(tile.begin(), tile.end(), uint8_t{0});
                    for (uint32_t r = 0; r < tl && y0 + r < p.height(); ++r)
                        for (uint32_t c = 0; c < tw && x0 + c < p.width; ++c)
                            if (stored_bit(x0 + c, y0 + r))
                                tile[r * (tw / 8) + c / 8] = static_cast<uint8_t>(tile[r * (tw / 8) + c / 8] | (0x80u >> (c % 8)));
                    ASSERT_GE(TIFFWriteTile(tif, tile.data(), x0, y0, 0, 0), 0);
                }
        }
        // Closes this page's directory, so that the fields of the next round go to a new page
        // instead of changing this one.
        ASSERT_TRUE(TIFFWriteDirectory(tif));
    }
    TIFFClose(tif);
}

// What one read of a file gave. The load code keeps its 0xFFFF when the header was refused, as
// load_rows is then not called.
struct Loaded {
    uint16_t header = 0xFFFF;
    uint16_t load = 0xFFFF;
    uint16_t width = 0, height = 0, bits = 0;
    Rows rows;
};

// Reads a file in the program's order, header first and then rows with the same record. The sink
// stops the load once it holds `stop_after` rows; the default is never reached.
Loaded load(const std::string& path, size_t stop_after = SIZE_MAX) {
    Loaded l;
    uint8_t info[INKM_INFO_SIZE];
    // Filled with a pattern rather than zeros, so a field read_header forgets does not pass for a
    // plausible 0.
    std::fill(std::begin(info), std::end(info), uint8_t{0xCC});
    l.header = tiff_codec::read_header(info, path.c_str());
    if (l.header != INKM_OK) return l;
    const std::span<const uint8_t> rec(info);
    l.width = le::get16(rec, INKM_INFO_WIDTH).value_or(0);
    l.height = le::get16(rec, INKM_INFO_HEIGHT).value_or(0);
    l.bits = le::get16(rec, INKM_INFO_BITS_PER_PIXEL).value_or(0);
    // The row size is that of one-bit rows, whatever the depth: a 24-bit image 9 pixels wide is
    // also expected to report 2 bytes.
    EXPECT_EQ(le::get16(rec, INKM_INFO_BYTES_PER_ROW), (l.width + 7) / 8);
    EXPECT_EQ(le::get32(rec, INKM_INFO_UNPACKED_SIZE), (l.width + 7) / 8 * l.height);
    // The palette must agree with the rows handed over, where a 0 bit is black and a 1 bit white.
    EXPECT_EQ(le::get8(rec, INKM_INFO_PALETTE), 0);
    EXPECT_EQ(le::get8(rec, INKM_INFO_PALETTE + 3), 255);
    // The sink is a plain function pointer, so its lambda can capture nothing; what it needs
    // travels through the context pointer.
    struct Ctx {
        Loaded* l;
        size_t stop_after;
    } ctx{&l, stop_after};
    // Each index must equal the number of rows already held, which proves that rows come from 0
    // upwards with no gap or repeat. The bytes are copied at once, so the test does not rely on
    // the codec's buffer after the call.
    InkmRowSink sink{[](void* c, const uint8_t* row, uint16_t index) -> uint16_t {
                         auto* x = static_cast<Ctx*>(c);
                         EXPECT_EQ(index, x->l->rows.size());
                         x->l->rows.emplace_back(row, row + (x->l->width + 7) / 8);
                         // Returning 0 asks the codec to stop. The row that reaches the limit has
                         // been stored by then, so a limit of 2 leaves exactly two rows.
                         return x->l->rows.size() >= x->stop_after ? 0 : 1;
                     },
                     &ctx};
    l.load = tiff_codec::load_rows(info, path.c_str(), &sink, INKM_FLAGS_PICTURE);
    return l;
}

// Hands over a block that is zero except for the option word. The codec keeps the option between
// calls, and so between tests: a test that changes it must end with 0 in force.
void configure_option(uint16_t option) {
    std::array<uint8_t, 239> config{};
    le::put16(config, tiff_codec::kOptionOffset, option);
    tiff_codec::configure(config.data(), config.size());
}

uint16_t save(const std::string& path, const Picture& p) {
    // The source below gives out pointers into these rows, so they must live until save_rows
    // returns.
    Rows rows = p.rows();
    uint8_t info[INKM_INFO_SIZE] = {};
    const std::span<uint8_t> rec(info);
    le::put16(rec, INKM_INFO_WIDTH, static_cast<uint16_t>(p.width));
    le::put16(rec, INKM_INFO_HEIGHT, static_cast<uint16_t>(p.height()));
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, static_cast<uint16_t>((p.width + 7) / 8));
    le::put16(rec, INKM_INFO_BITS_PER_PIXEL, 1);
    le::put_text(rec, INKM_INFO_CREATOR, INKM_INFO_CREATOR_SIZE, "Inkwellington v3.0i");
    InkmRowSource source{[](void* c, uint16_t i) -> const uint8_t* {
                             auto* r = static_cast<Rows*>(c);
                             // A null pointer says there is no such row, which catches a codec
                             // that asks past the height.
                             return i < r->size() ? (*r)[i].data() : nullptr;
                         },
                         &rows};
    return tiff_codec::save_rows(info, path.c_str(), &source, INKM_FLAGS_PICTURE);
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Opening for output cuts an existing file to nothing, so one name can serve for contents of
// different lengths.
void write_bytes(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Three pictures, six compressions, two photometric senses and four layouts make 144 files, each
// overwriting the last. All must give the same rows as the drawing.
TEST(TiffCodec, LoadsEveryOneBitLayoutLibtiffWrites) {
    TempDir dir;
    const Picture pictures[] = {kFrame13, kColumn1, wide_picture()};
    const uint16_t compressions[] = {COMPRESSION_NONE,          COMPRESSION_PACKBITS,  COMPRESSION_LZW,
                                     COMPRESSION_ADOBE_DEFLATE, COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4};
    const uint16_t senses[] = {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK};
    const Layout layouts[] = {Layout::OneStrip, Layout::TwoRowStrips, Layout::Tiles16, Layout::Tiles16x32};
    for (const Picture& p : pictures)
        for (const uint16_t c : compressions)
            for (const uint16_t s : senses)
                for (const Layout layout : layouts) {
                    SCOPED_TRACE(testing::Message() << p.width << "x" << p.height() << " compression " << c
                                                    << " photometric " << s << " layout " << int(layout));
                    const std::string path = dir.path("layout.tif");
                    write_with_libtiff(path, p, c, s, layout);
                    const Loaded l = load(path);
                    // Without a header there is nothing to compare, so this check ends the test;
                    // the others let it run on and report further combinations.
                    ASSERT_EQ(l.header, INKM_OK);
                    EXPECT_EQ(l.width, p.width);
                    EXPECT_EQ(l.height, p.height());
                    EXPECT_EQ(l.bits, 1);
                    EXPECT_EQ(l.load, INKM_OK);
                    EXPECT_EQ(l.rows, p.rows());
                }
}

TEST(TiffCodec, TakesTheFirstPageOfAMultiPageFile) {
    TempDir dir;
    write_with_libtiff(dir.path("pages.tif"), kFrame13, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE,
                       Layout::OneStrip, 3);
    const Loaded l = load(dir.path("pages.tif"));
    ASSERT_EQ(l.load, INKM_OK);
    EXPECT_EQ(l.rows, kFrame13.rows());
}

// The turns of a picture drawn as text, for the Orientation tag.
Picture mirrored(const Picture& p) {
    // Reverses each line and keeps their order: left and right change places.
    Picture m = p;
    for (std::string& line : m.lines) std::reverse(line.begin(), line.end());
    return m;
}
Picture flipped(const Picture& p) {
    // Reverses the order of the lines and keeps each as it is: top and bottom change places.
    Picture f = p;
    std::reverse(f.lines.begin(), f.lines.end());
    return f;
}
Picture transposed(const Picture& p) {
    // Width and height swap, so 37 x 21 becomes 21 x 37, and the pixel at (x, y) moves to (y, x).
    Picture t{p.height(), std::vector<std::string>(p.width, std::string(p.height(), '.'))};
    for (uint32_t y = 0; y < p.height(); ++y)
        for (uint32_t x = 0; x < p.width; ++x) t.lines[x][y] = p.lines[y][x];
    return t;
}

// Each tag names how a viewer turns the stored rows to show the picture: a
// file must show the same picture under all eight. What it stores is the
// picture turned the other way: for 6 (turn a quarter clockwise to show),
// a quarter counter-clockwise, which is the transpose flipped.
TEST(TiffCodec, ShowsThePictureEachOrientationDescribes) {
    // `stored` makes the rows to put in the file so that the tag turns them back into the picture;
    // lambdas without captures fit the plain function pointer.
    struct Case {
        uint16_t orientation;
        Picture (*stored)(const Picture&);
        Layout layout;
    };
    // The turns are their own opposites except 6 and 8, which undo each other. For 6, "##." over
    // "#.." is transposed to "##", "#.", ".." and flipped to "..", "#.", "##"; a quarter turn
    // clockwise gives the first picture again.
    const Case cases[] = {
        {ORIENTATION_TOPLEFT, [](const Picture& p) { return p; }, Layout::OneStrip},
        {ORIENTATION_TOPRIGHT, mirrored, Layout::TwoRowStrips},
        {ORIENTATION_BOTRIGHT, [](const Picture& p) { return mirrored(flipped(p)); }, Layout::TwoRowStrips},
        {ORIENTATION_BOTLEFT, flipped, Layout::Tiles16},
        {ORIENTATION_LEFTTOP, transposed, Layout::OneStrip},
        {ORIENTATION_RIGHTTOP, [](const Picture& p) { return flipped(transposed(p)); }, Layout::TwoRowStrips},
        {ORIENTATION_RIGHTBOT, [](const Picture& p) { return transposed(mirrored(flipped(p))); }, Layout::Tiles16x32},
        {ORIENTATION_LEFTBOT, [](const Picture& p) { return mirrored(transposed(p)); }, Layout::OneStrip},
    };
    // 3 x 2 turned by hand, as ImageMagick's -auto-orient shows them too.
    const Picture small{3, {"##.", "#.."}};
    // This table works the other way from `stored`: the file holds the same small picture each
    // time and the entry is what each tag shows. Entries follow the tag values 1 to 8, so tag 6 is
    // found at index 5.
    const std::vector<std::string> small_shown[] = {
        {"##.", "#.."}, {".##", "..#"}, {"..#", ".##"}, {"#..", "##."},
        {"##", "#.", ".."}, {"##", ".#", ".."}, {"..", ".#", "##"}, {"..", "#.", "##"},
    };
    TempDir dir;
    const std::string path = dir.path("turned.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
        write_with_libtiff(path, small, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, Layout::OneStrip, 1,
                           c.orientation);
        const std::vector<std::string>& shown = small_shown[c.orientation - 1];
        // The width comes from the expected text, since it is 3 for tags 1 to 4 and 2 for the tags
        // that lay the picture on its side.
        const Picture want{static_cast<uint32_t>(shown[0].size()), shown};
        Loaded l = load(path);
        ASSERT_EQ(l.load, INKM_OK);
        EXPECT_EQ(l.width, want.width);
        EXPECT_EQ(l.rows, want.rows());

        // Wider than a byte each way, and across tiles.
        const Picture p = wide_picture();
        // Here the file holds the turned picture, so a right load gives the upright one under each
        // tag. Tags 5 to 8 store 21 x 37 and the record must still say 37 x 21.
        write_with_libtiff(path, c.stored(p), COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, c.layout, 1,
                           c.orientation);
        l = load(path);
        ASSERT_EQ(l.load, INKM_OK);
        EXPECT_EQ(l.width, p.width);
        EXPECT_EQ(l.height, p.height());
        EXPECT_EQ(l.rows, p.rows());
    }
}

// A turned picture is decoded whole before its first row is handed over;
// one larger than the allocation cap is refused. Upright or mirrored, the
// same picture streams row by row; upside down in strips, strip by strip
// from the last.
TEST(TiffCodec, RefusesATurnedPictureTooLargeToHoldWhole) {
    Quiet quiet;
    TempDir dir;
    // 8 192 bytes a row: 8 193 rows are just over 64 MB.
    const uint32_t width = 65535, height = 8193;
    struct Case {
        uint16_t orientation;
        uint32_t rows_per_strip;
        uint16_t header;
    };
    // The two upside-down cases differ by strip size. With 64 rows to a strip only 64 x 8 192
    // bytes, 512 KB, are needed at a time; with the whole height in one strip, reaching the last
    // row means holding the whole picture.
    const Case cases[] = {{ORIENTATION_TOPLEFT, 64, INKM_OK},           {ORIENTATION_TOPRIGHT, 64, INKM_OK},
                          {ORIENTATION_BOTRIGHT, 64, INKM_OK},          {ORIENTATION_BOTLEFT, height, INKM_ERR_BAD_MODE},
                          {ORIENTATION_RIGHTTOP, 64, INKM_ERR_BAD_MODE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
        const std::string path = dir.path("large.tif");
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.rows_per_strip);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, c.orientation);
        // Zeros are white under MinIsWhite, and blank rows shrink to almost nothing in Group 4, so
        // the file stays small while the decoded picture does not.
        std::vector<uint8_t> row((width + 7) / 8, 0);
        for (uint32_t y = 0; y < height; ++y) ASSERT_GE(TIFFWriteScanline(tif, row.data(), y, 0), 0);
        TIFFClose(tif);

        uint8_t info[INKM_INFO_SIZE] = {};
        EXPECT_EQ(tiff_codec::read_header(info, path.c_str()), c.header);
        // The load is tried even where the header was refused: load_rows must find the size for
        // itself and give the same answer.
        InkmRowSink sink{[](void*, const uint8_t*, uint16_t) -> uint16_t { return 0; }, nullptr};
        // Upright, the load begins and the sink stops it at the first row.
        EXPECT_EQ(tiff_codec::load_rows(info, path.c_str(), &sink, INKM_FLAGS_PICTURE),
                  c.header == INKM_OK ? INKM_ERR_CANCELLED : INKM_ERR_BAD_MODE);
    }
}

// A one-bit palette image: whichever entry is brighter is white.
TEST(TiffCodec, TwoEntryPaletteGoesByBrightness) {
    struct Case {
        std::array<uint16_t, 2> r, g, b;
        bool index1_white;
    };
    // Yellow and navy show that brightness weighs all three components: going by blue alone, navy
    // would come out as the white one.
    const Case cases[] = {
        {{0, 0xFFFF}, {0, 0xFFFF}, {0, 0xFFFF}, true},            // black, white
        {{0xFFFF, 0}, {0xFFFF, 0}, {0xFFFF, 0}, false},           // white, black
        {{0xFFFF, 0x0000}, {0xFFFF, 0x0000}, {0, 0x8000}, false},  // yellow, navy
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.path("palette.tif");
        {
            Quiet quiet;
            TIFF* tif = TIFFOpen(path.c_str(), "w");
            ASSERT_NE(tif, nullptr);
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 13u);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 5u);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            // libtiff reads two entries from each array because the depth is already set to 1 bit;
            // the depth must come first.
            TIFFSetField(tif, TIFFTAG_COLORMAP, c.r.data(), c.g.data(), c.b.data());
            // Index 1 where the frame picture is black.
            for (uint32_t y = 0; y < 5; ++y) {
                std::array<uint8_t, 2> row{};
                for (uint32_t x = 0; x < 13; ++x)
                    if (kFrame13.black(x, y)) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
                ASSERT_GE(TIFFWriteScanline(tif, row.data(), y, 0), 0);
            }
            // Closing writes out the pending data and the directory, so the file can be loaded
            // only after this.
            TIFFClose(tif);
        }
        const Loaded l = load(path);
        ASSERT_EQ(l.load, INKM_OK);
        // As drawn, the rows suit a palette whose index 1 is black; when index 1 is white each
        // pixel is the opposite.
        Rows want = kFrame13.rows();
        if (c.index1_white)
            for (auto& row : want) {
                for (auto& byte : row) byte = static_cast<uint8_t>(~byte);
                // The inversion also turned the three padding bits of the 13-pixel row black. The
                // top row goes from 00 07 to FF F8 and ends as FF FF.
                row[1] |= 0x07;  // padding stays white
            }
        EXPECT_EQ(l.rows, want) << c.r[0] << "," << c.g[0] << "," << c.b[0];
    }
}

TEST(TiffCodec, DeeperImagesReportTheirDepthAndAreRefused) {
    // The expected depth is bits per sample times samples: 8 x 3 gives 24, and 1 x 3 gives 3,
    // which is refused although each sample is a single bit.
    struct Case {
        uint16_t bits_per_sample, samples, photometric, want_bits;
    };
    const Case cases[] = {
        {8, 1, PHOTOMETRIC_MINISBLACK, 8},
        {2, 1, PHOTOMETRIC_MINISBLACK, 2},
        {8, 3, PHOTOMETRIC_RGB, 24},
        {1, 3, PHOTOMETRIC_RGB, 3},
        {8, 4, PHOTOMETRIC_RGB, 32},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.path("deep.tif");
        {
            Quiet quiet;
            TIFF* tif = TIFFOpen(path.c_str(), "w");
            ASSERT_NE(tif, nullptr);
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 9u);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4u);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits_per_sample);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            // RGB accounts for three samples; the fourth has to be declared as an extra one.
            if (c.samples == 4) {
                const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
                TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
            }
            // The size follows from the fields set above, so it is asked for last: 9 pixels take
            // 27 bytes at 24 bits and 3 bytes at 2 bits.
            std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)), 0x5A);
            for (uint32_t y = 0; y < 4; ++y) ASSERT_GE(TIFFWriteScanline(tif, row.data(), y, 0), 0);
            TIFFClose(tif);
        }
        const Loaded l = load(path);
        SCOPED_TRACE(c.want_bits);
        // The header is accepted, so the program can tell the user the real depth; only the load
        // refuses, before any row reaches the sink.
        ASSERT_EQ(l.header, INKM_OK);
        EXPECT_EQ(l.bits, c.want_bits);
        EXPECT_EQ(l.width, 9);
        EXPECT_EQ(l.load, INKM_ERR_TOO_MANY_COLOURS);
        EXPECT_TRUE(l.rows.empty());
    }
}

// What save rows writes, read back by libtiff itself: the compression the
// option word asks for, MinIsWhite, and the picture's pixels. Only bit 4 of
// the word counts: the other bits leave the file byte for byte the same.
TEST(TiffCodec, SaveObeysOnlyBitFourOfTheOption) {
    struct Case {
        uint16_t option;
        uint16_t compression;
    };
    // 0xFFEF sets all bits except bit 4 and 0x0008 only its neighbour, so a test of the wrong bit,
    // or of the whole word against zero, gives the wrong compression.
    const Case cases[] = {
        {0x0000, COMPRESSION_CCITTFAX4}, {0x0010, COMPRESSION_NONE}, {0xFFEF, COMPRESSION_CCITTFAX4},
        {0xFFFF, COMPRESSION_NONE},      {0x0008, COMPRESSION_CCITTFAX4},
    };
    TempDir dir;
    for (const Picture& p : {kFrame13, kColumn1, wide_picture()}) {
        // The first file saved for each compression, Group 4 at index 0 and uncompressed at index
        // 1. It starts afresh for each picture, as different pictures give different bytes.
        std::vector<uint8_t> first_of[2];
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << p.width << " wide, option " << c.option);
            configure_option(c.option);
            EXPECT_EQ(tiff_codec::option(), c.option);
            const std::string path = dir.path("saved.tif");
            ASSERT_EQ(save(path, p), INKM_OK);

            Quiet quiet;
            TIFF* tif = TIFFOpen(path.c_str(), "r");
            ASSERT_NE(tif, nullptr);
            // MinIsWhite is 0, so starting from 0 would hide a tag that was not read; 99 cannot be
            // mistaken for it.
            uint16_t compression = 0, photometric = 99, bits = 0;
            uint32_t width = 0, height = 0;
            TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
            TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
            TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
            TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
            EXPECT_EQ(compression, c.compression);
            EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
            EXPECT_EQ(bits, 1);
            EXPECT_EQ(width, p.width);
            EXPECT_EQ(height, p.height());
            std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
            // Rows are read in order because a compressed strip can only be decoded from its
            // start. In the file a black pixel is 1, the opposite of the program's rows.
            for (uint32_t y = 0; y < height; ++y) {
                ASSERT_GE(TIFFReadScanline(tif, row.data(), y, 0), 0);
                for (uint32_t x = 0; x < width; ++x)
                    EXPECT_EQ((row[x / 8] >> (7 - x % 8)) & 1, p.black(x, y) ? 1 : 0) << x << "," << y;
            }
            TIFFClose(tif);

            const std::vector<uint8_t> bytes = bytes_of(path);
            auto& first = first_of[c.compression == COMPRESSION_NONE];
            if (first.empty())
                first = bytes;
            else
                EXPECT_EQ(bytes, first);
        }
    }
    // Puts compression back for the tests that follow in this process.
    configure_option(0);
}

// A picture of 23 000 x 23 000, 66 MB of rows, is more than libtiff may
// allocate for one strip: Group 4 goes in strips, and netpbm decodes every
// row. The rows are drawn from their number, so none is kept.
TEST(TiffCodec, SavesAPictureLargerThanTheCapInStrips) {
    // The picture is checked by an outside decoder; where that is not installed the test is
    // skipped, not failed.
    if (std::system("command -v tifftopnm >/dev/null 2>&1") != 0) GTEST_SKIP() << "tifftopnm is missing";
    // 23 000 pixels fill 2 875 bytes exactly, so these rows have no padding, and 23 000 such rows
    // come to 66 125 000 bytes.
    constexpr uint32_t kSide = 23000, kBytes = (kSide + 7) / 8;
    // Program rows: 1 white. A diagonal, a black band and a few rows of dots.
    auto draw = [](uint32_t y, std::vector<uint8_t>& row) {
        // The same buffer is painted again for each row, and the drawing only clears bits, so the
        // last row must be wiped first.
        std::fill(row.begin(), row.end(), uint8_t{0xFF});
        auto black = [&](uint32_t x) { row[x / 8] = static_cast<uint8_t>(row[x / 8] & ~(0x80u >> (x % 8))); };
        black(y);
        // The band starts at column 1000 and is y % 700 pixels long: nothing on row 700, one pixel
        // on row 701, 699 pixels on row 1399.
        for (uint32_t x = 1000; x < 1000 + y % 700; ++x) black(x);
        // Each 977th row has a dot at every fifth column, shifted by the row number: row 977
        // starts at column 2. Such rows have many colour changes, unlike the rest of the picture.
        if (y % 977 == 0)
            for (uint32_t x = y % 5; x < kSide; x += 5) black(x);
    };
    TempDir dir;
    const std::string path = dir.path("large.tif");
    // One row buffer serves the whole picture, so a pointer the source returns is good only until
    // the next call.
    struct Source {
        void (*paint)(uint32_t, std::vector<uint8_t>&);
        std::vector<uint8_t> row;
    } src{draw, std::vector<uint8_t>(kBytes)};
    uint8_t info[INKM_INFO_SIZE] = {};
    const std::span<uint8_t> rec(info);
    le::put16(rec, INKM_INFO_WIDTH, static_cast<uint16_t>(kSide));
    le::put16(rec, INKM_INFO_HEIGHT, static_cast<uint16_t>(kSide));
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, static_cast<uint16_t>(kBytes));
    le::put16(rec, INKM_INFO_BITS_PER_PIXEL, 1);
    InkmRowSource source{[](void* c, uint16_t i) -> const uint8_t* {
                             auto* s = static_cast<Source*>(c);
                             if (i >= kSide) return nullptr;
                             s->paint(i, s->row);
                             return s->row.data();
                         },
                         &src};
    // Group 4 must be in force here, whatever an earlier test left behind.
    configure_option(0);
    ASSERT_EQ(tiff_codec::save_rows(info, path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_OK);

    std::FILE* pnm = ::popen(("tifftopnm '" + path + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(pnm, nullptr);
    unsigned w = 0, h = 0;
    const int fields = std::fscanf(pnm, "P4 %u %u", &w, &h);
    // Takes the single separator between the height and the pixels. A space in the format above
    // would skip further bytes too, if the first pixels happened to look like white space.
    std::fgetc(pnm);
    EXPECT_EQ(fields, 2);
    EXPECT_EQ(w, kSide);
    EXPECT_EQ(h, kSide);
    std::vector<uint8_t> got(kBytes), want(kBytes);
    uint32_t differing = 0, y = 0;
    // Stops at the first short read, so y ends as the number of complete rows and the check after
    // the loop notices an early end.
    for (; fields == 2 && y < kSide && std::fread(got.data(), 1, kBytes, pnm) == kBytes; ++y) {
        draw(y, want);
        // PBM says 1 for black; the padding bits are 0 there.
        for (uint8_t& b : want) b = static_cast<uint8_t>(~b);
        if (kSide % 8) want.back() = static_cast<uint8_t>(want.back() & ~(0xFFu >> (kSide % 8)));
        // Only the first wrong row is reported by number; the rest are just counted, which keeps a
        // badly decoded picture from flooding the log.
        if (got != want && differing++ == 0) ADD_FAILURE() << "row " << y << " differs";
    }
    ::pclose(pnm);
    EXPECT_EQ(y, kSide);
    EXPECT_EQ(differing, 0u);
}

TEST(TiffCodec, ConfigureTakesTheWordAtItsOffsetOnly) {
    // Starts from a set bit, so that a later return to 0 can be seen.
    configure_option(0x0010);
    EXPECT_EQ(tiff_codec::option(), 0x0010);
    // A block too short for the word leaves the default, compression.
    const std::array<uint8_t, 35> short_block{};
    // The word fills bytes 34 and 35, so a block of 35 bytes is one short.
    tiff_codec::configure(short_block.data(), short_block.size());
    EXPECT_EQ(tiff_codec::option(), 0);
    // Sets the bit again; otherwise the null block would be tested on an option that is 0 already.
    configure_option(0x0010);
    tiff_codec::configure(nullptr, 0);
    EXPECT_EQ(tiff_codec::option(), 0);
}

TEST(TiffCodec, SinkStopsTheLoad) {
    TempDir dir;
    // In tiles the first 16 rows are decoded together, yet the load must still stop after the
    // second and not hand over the rest.
    for (const Layout layout : {Layout::OneStrip, Layout::Tiles16}) {
        write_with_libtiff(dir.path("stop.tif"), wide_picture(), COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK, layout);
        const Loaded l = load(dir.path("stop.tif"), 2);
        EXPECT_EQ(l.load, INKM_ERR_CANCELLED);
        EXPECT_EQ(l.rows.size(), 2u);
    }
}

TEST(TiffCodec, LoadRefusesARecordThatNoLongerMatchesTheFile) {
    TempDir dir;
    write_with_libtiff(dir.path("a.tif"), kFrame13, COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE, Layout::OneStrip);
    uint8_t info[INKM_INFO_SIZE];
    ASSERT_EQ(tiff_codec::read_header(info, dir.path("a.tif").c_str()), INKM_OK);
    // 13 and 14 pixels both take two bytes to a row, so the row size still agrees and only the
    // width itself gives the mismatch away. The zero count below shows that this is found before
    // the first row.
    le::put16(std::span<uint8_t>(info), INKM_INFO_WIDTH, 14);
    size_t rows = 0;
    InkmRowSink sink{[](void* c, const uint8_t*, uint16_t) -> uint16_t {
                         ++*static_cast<size_t*>(c);
                         return 1;
                     },
                     &rows};
    EXPECT_EQ(tiff_codec::load_rows(info, dir.path("a.tif").c_str(), &sink, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    EXPECT_EQ(rows, 0u);
}

// A little-endian TIFF of one directory whose entries are all LONG values;
// an entry of more than one value keeps them after the directory. Offsets in
// the values are counted from the file's start.
struct Entry {
    uint16_t tag;
    std::vector<uint32_t> values;
};
// Builds files that libtiff would not write itself, such as ones promising more data than they
// hold. Tags must be given in ascending order, as TIFF keeps its directory sorted.
std::vector<uint8_t> handmade_tiff(const std::vector<Entry>& entries) {
    std::vector<uint8_t> out;
    le::Writer w(out);
    w.tag("II");
    w.u16(42);
    w.u32(8);
    w.u16(static_cast<uint16_t>(entries.size()));
    // Where the first value array will lie: header 8, entry count 2, 12 for each entry and 4 for
    // the next directory's offset. Nine entries put it at 122.
    uint32_t arrays = static_cast<uint32_t>(8 + 2 + 12 * entries.size() + 4);
    for (const Entry& e : entries) {
        w.u16(e.tag);
        w.u16(4);  // LONG
        w.u32(static_cast<uint32_t>(e.values.size()));
        // A single value fits in the entry itself; several leave an offset there, and `arrays`
        // moves on by their size. With two arrays of 64 values, the first at 122, the second lies
        // at 378.
        w.u32(e.values.size() == 1 ? e.values[0] : arrays);
        if (e.values.size() > 1) arrays += static_cast<uint32_t>(4 * e.values.size());
    }
    // No further directory.
    w.u32(0);
    // The arrays must follow in the same order as the entries above, because their offsets were
    // handed out in that order.
    for (const Entry& e : entries)
        if (e.values.size() > 1)
            for (const uint32_t v : e.values) w.u32(v);
    for (int i = 0; i < 64; ++i) w.u8(0x55);  // a little data, far less than promised
    return out;
}

TEST(TiffCodec, BadAndShortFilesAnswerTheirCodes) {
    TempDir dir;
    write_with_libtiff(dir.path("good.tif"), wide_picture(), COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE,
                       Layout::OneStrip);
    const std::vector<uint8_t> good = bytes_of(dir.path("good.tif"));
    // Makes sure that both cuts below fall inside the file.
    ASSERT_GT(good.size(), 120u);
    // libtiff puts the directory after the image data: a file cut inside the
    // data no longer has one.
    const std::vector<uint8_t> cut_header(good.begin(), good.begin() + 6);
    // The image data takes 21 rows of 5 bytes after the 8-byte header and so reaches to byte 113;
    // 40 lies well within it.
    const std::vector<uint8_t> cut_data(good.begin(), good.begin() + 40);
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'T', 'I', 'F', 'F'};
    // 32760 x 32760, its one strip promising 128 MB that the file lacks.
    const std::vector<uint8_t> lying_strip = handmade_tiff({{256, {32760}},
                                                            {257, {32760}},
                                                            {258, {1}},
                                                            {259, {1}},
                                                            {262, {0}},
                                                            {273, {4096}},
                                                            {278, {32760}},
                                                            {279, {4095u * 32760u}}});
    // The same in 64 tiles of 4096 x 4096 (2 MB each), every one missing.
    const std::vector<uint8_t> lying_tiles = handmade_tiff({{256, {32760}},
                                                            {257, {32760}},
                                                            {258, {1}},
                                                            {259, {1}},
                                                            {262, {0}},
                                                            {322, {4096}},
                                                            {323, {4096}},
                                                            {324, std::vector<uint32_t>(64, 1u << 20)},
                                                            {325, std::vector<uint32_t>(64, 1u << 21)}});
    // 70 000 does not fit the record's 16-bit width, so the header must be refused rather than cut
    // to 4 464.
    const std::vector<uint8_t> deep_wide =
        handmade_tiff({{256, {70000}}, {257, {3}}, {258, {1}}, {262, {0}}, {273, {8}}, {279, {8}}});

    // Where the header is refused, `load` is not compared and its 0 means nothing.
    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;
        uint16_t header, load;
    };
    const std::vector<uint8_t> empty;
    const Case cases[] = {
        {"empty", &empty, INKM_ERR_READING, 0},
        {"cut in the header", &cut_header, INKM_ERR_READING, 0},
        {"cut in the data", &cut_data, INKM_ERR_READING, 0},
        {"not a TIFF", &text, INKM_ERR_BAD_DATA, 0},
        {"lying strip", &lying_strip, INKM_OK, INKM_ERR_READING},
        {"lying tiles", &lying_tiles, INKM_OK, INKM_ERR_READING},
        {"wider than a record holds", &deep_wide, INKM_ERR_BAD_DATA, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.path("bad.tif");
        write_bytes(path, *c.bytes);
        const Loaded l = load(path);
        EXPECT_EQ(l.header, c.header);
        // No row may reach the sink from the files that promise too much: the lack of data must
        // show before the first one is handed over.
        if (c.header == INKM_OK) {
            EXPECT_EQ(l.load, c.load);
            EXPECT_TRUE(l.rows.empty());
        }
    }
    EXPECT_EQ(load(dir.path("missing.tif")).header, INKM_ERR_OPENING);
}

// A saved picture is an ordinary file: readable by all the umask allows.
TEST(TiffCodec, SavedFileHasOrdinaryPermissions) {
    TempDir dir;
    // The mask is fixed so that the expected mode does not depend on who runs the test. It is put
    // back before the first ASSERT, which could otherwise leave the test with the mask still
    // changed.
    const mode_t old = ::umask(022);
    const std::string path = dir.path("perms.tif");
    const uint16_t code = save(path, kFrame13);
    ::umask(old);
    ASSERT_EQ(code, INKM_OK);
    // An exact comparison: owner read and write, group and others read, and no other bit set.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(TiffCodec, FailedSaveLeavesNoFile) {
    TempDir dir;
    uint8_t info[INKM_INFO_SIZE] = {};
    const std::span<uint8_t> rec(info);
    le::put16(rec, INKM_INFO_WIDTH, 13);
    le::put16(rec, INKM_INFO_HEIGHT, 5);
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, 2);
    // The source runs dry after two rows.
    const std::array<uint8_t, 2> row{0xAA, 0xFF};
    // The same two bytes serve for rows 0 and 1. The cast is needed because the context pointer is
    // not const; the lambda only reads through it.
    InkmRowSource source{[](void* c, uint16_t i) -> const uint8_t* {
                             return i < 2 ? static_cast<const uint8_t*>(c) : nullptr;
                         },
                         const_cast<uint8_t*>(row.data())};
    const std::string path = dir.path("dry.tif");
    EXPECT_EQ(tiff_codec::save_rows(info, path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    EXPECT_FALSE(fs::exists(path));
    // The directory does not exist, so the file cannot be created, which has a code of its own.
    EXPECT_EQ(tiff_codec::save_rows(info, dir.path("no/such/dir.tif").c_str(), &source, INKM_FLAGS_PICTURE),
              INKM_ERR_CREATING);
    // 13 pixels need 2 bytes, so a record claiming 3 contradicts itself and is refused.
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, 3);
    EXPECT_EQ(tiff_codec::save_rows(info, path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
}

// Tiles of a width that is no multiple of 8 land at any bit of a row.
TEST(TiffCodec, CopyBitsPlacesBitsAtAnyOffset) {
    const std::array<uint8_t, 2> src{0b1011'0011, 0b1100'0000};
    struct Case {
        size_t at, count;
        std::array<uint8_t, 3> want;  // over a destination of zeros
    };
    // In the second case the ten bits 1011001111 go to bits 3 to 12: five finish the first byte as
    // 00010110 and five begin the second as 01111000. The third case also crosses a byte boundary,
    // but its last bit is a 0 and changes nothing here.
    const Case cases[] = {
        {0, 10, {0b1011'0011, 0b1100'0000, 0}},
        {3, 10, {0b0001'0110, 0b0111'1000, 0}},
        {12, 5, {0, 0b0000'1011, 0b0000'0000}},
        {7, 4, {0b0000'0001, 0b0110'0000, 0}},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 3> dst{};
        tiff_codec::copy_bits(dst, c.at, src, c.count);
        EXPECT_EQ(dst, c.want) << c.at << "+" << c.count;
        // Over ones, the copied zeros clear and the rest stays set.
        std::array<uint8_t, 3> ones{0xFF, 0xFF, 0xFF};
        tiff_codec::copy_bits(ones, c.at, src, c.count);
        // Bits outside the range must still be 1, which shows that the copy leaves its neighbours
        // alone. Inside it, copied zeros must have cleared the ones: at 12 + 5 this is what proves
        // that bit 16 was written.
        for (size_t bit = 0; bit < 24; ++bit) {
            const bool inside = bit >= c.at && bit < c.at + c.count;
            const bool want = inside ? ((c.want[bit / 8] >> (7 - bit % 8)) & 1) : true;
            EXPECT_EQ(((ones[bit / 8] >> (7 - bit % 8)) & 1) != 0, want) << c.at << "+" << c.count << " bit " << bit;
        }
    }
}

}  // namespace
