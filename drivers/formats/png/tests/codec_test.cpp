// The PNG codec against files made here with libpng's own writer or byte by
// byte, and its output read back with libpng's own reader. Expected rows come
// from the pictures the tests draw, in the program's sense (1 white, padding
// bits white).
#include "drivers/formats/png/codec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A picture with known pixels.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    // One entry per pixel, row after row from the top. Its size has to be width x height, because
    // at() indexes it without a bounds check.
    std::vector<bool> white;

    bool at(uint32_t x, uint32_t y) const { return white[size_t{y} * width + x]; }

    // Its rows in the program's layout: 1 white, most significant bit
    // leftmost, bits past the width white.
    std::vector<Bytes> rows() const {
        // Rounded up to whole bytes: 13 pixels take 2 bytes, 16 also take 2.
        const size_t bytes = (width + 7) / 8;
        std::vector<Bytes> out(height, Bytes(bytes, 0));
        // x runs over the padding positions too. For those the test x >= width settles the
        // condition before at() is called, so at() is not asked for a pixel outside the picture.
        // With width 13, x = 13 to 15 are set, and the last byte ends in three 1 bits.
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < bytes * 8; ++x)
                if (x >= width || at(x, y)) out[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        return out;
    }
};

// The colours repeat every 7 pixels, so they drift against the 8-bit byte borders, and each row is
// shifted against the one above. Row 0 begins white, black, black, white, black, white, black,
// white, which packs to 0x95. Swapped bits, bytes or rows therefore show up in a comparison.
Picture pattern(uint32_t width, uint32_t height) {
    Picture p{width, height, std::vector<bool>(size_t{width} * height)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) p.white[size_t{y} * width + x] = (x * 3 + y * 5) % 7 < 3;
    return p;
}

// How a picture is stored in a test file.
struct Layout {
    uint8_t colour_type = PNG_COLOR_TYPE_GRAY;
    uint8_t depth = 1;
    Bytes palette;  // RGB triples
    // For palette files these are palette indexes, so white may be 0 and black 1; write_png puts
    // them in the file as they stand.
    unsigned white = 1, black = 0;  // the sample of each ink
    bool interlace = false;
    // Marks the grey sample used for white as transparent. The expected rows stay the same, since
    // the reader has to ignore the transparency.
    bool trns = false;
};

// Samples per pixel. Grey and palette types both fall to the default, as a palette pixel is one
// index.
size_t channels(uint8_t type) {
    switch (type) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// libpng requires that an error handler does not return. Aborting meets that, and so write_png
// needs no setjmp: a mistake in a test's layout ends the whole run with the message.
[[noreturn]] void test_png_error(png_structp, png_const_charp msg) {
    std::fprintf(stderr, "test libpng writer: %s\n", msg);
    std::abort();
}

// Writes the picture with libpng, samples packed at the layout's depth.
void write_png(const fs::path& path, const Layout& l, const Picture& p) {
    // Bytes of one packed row at the file's own depth: 13 RGB pixels at 8 bits give 39, 13 grey
    // pixels at 2 bits give 4.
    const size_t stored = (size_t{p.width} * l.depth * channels(l.colour_type) + 7) / 8;
    std::vector<Bytes> rows(p.height, Bytes(stored, 0));
    // Layouts with several channels or 16-bit samples keep all-zero rows. That is enough for the
    // tests using them, which check the reported size and depth and that no row is delivered.
    if (channels(l.colour_type) == 1 && l.depth <= 8)
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x) {
                const unsigned v = p.at(x, y) ? l.white : l.black;
                const size_t bit = size_t{x} * l.depth;
                // Puts the sample at its place from the left of the byte. At depth 2, pixel 1
                // starts at bit 2 and is shifted by 8 - 2 - 2 = 4. Depths 1, 2, 4 and 8 all divide
                // 8, so a sample does not cross into the next byte.
                rows[y][bit / 8] |= static_cast<uint8_t>(v << (8 - l.depth - bit % 8));
            }
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());

    std::FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT_TRUE needs a function returning void, which is why write_png hands nothing back. On
    // failure it leaves this function, not the test that called it.
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, test_png_error, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, p.width, p.height, l.depth, l.colour_type,
                 l.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    for (size_t i = 0; i + 2 < l.palette.size(); i += 3)
        entries.push_back({l.palette[i], l.palette[i + 1], l.palette[i + 2]});
    if (!entries.empty()) png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    png_color_16 grey_key{};
    png_byte alpha[1] = {0};
    if (l.trns) {
        // For a grey image libpng takes the transparent colour from this key; the alpha array is
        // what a palette image would use.
        grey_key.gray = static_cast<png_uint_16>(l.white);
        png_set_tRNS(png, info, alpha, 1, &grey_key);
    }
    png_write_info(png, info);
    if (l.interlace) png_set_interlace_handling(png);
    // Full rows are passed for interlaced files as well; libpng picks out the pixels of each pass
    // itself.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// A PNG written byte by byte, for the files libpng's writer refuses to make.
struct RawPng {
    Bytes bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    static void be32(Bytes& b, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
    }
    // A chunk is the data length, the type, the data and a CRC. The length counts the data alone,
    // while the CRC covers type and data, hence the joined body. Nothing checks the contents, so a
    // test can write impossible values under a correct CRC.
    RawPng& chunk(const char* type, const Bytes& data) {
        be32(bytes, static_cast<uint32_t>(data.size()));
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        bytes.insert(bytes.end(), body.begin(), body.end());
        be32(bytes, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
        return *this;
    }
    RawPng& ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t type, uint8_t interlace = 0) {
        Bytes d;
        be32(d, w);
        be32(d, h);
        // After the two sides come depth, colour type, compression method 0, filter method 0 and
        // interlace, 13 bytes of data in all.
        d.insert(d.end(), {depth, type, 0, 0, interlace});
        return chunk("IHDR", d);
    }
    // Compresses `raw` (filter bytes included) into one IDAT.
    RawPng& idat(const Bytes& raw) {
        // compress() reads n as the room available and writes back the length used, so the buffer
        // starts at the worst case and is trimmed afterwards.
        uLongf n = compressBound(static_cast<uLong>(raw.size()));
        Bytes z(n);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(compress(z.data(), &n, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
        z.resize(n);
        return chunk("IDAT", z);
    }
    RawPng& iend() { return chunk("IEND", {}); }
};

// Collects what load rows hands over; answers 0 at row `stop_at`.
struct Sink {
    std::vector<Bytes> rows;
    std::vector<uint16_t> indexes;
    // Length copied from each row. It has to be set before rows arrive; left at 0, rows are still
    // counted but hold no bytes, which suffices where a test expects none.
    size_t bytes = 0;
    // Row indexes are not negative, so -1 lets the load run to its end.
    long stop_at = -1;
    // Holds the address of this object, so a copied Sink would go on reporting to the one it was
    // copied from.
    InkmRowSink sink{&Sink::put, this};

    static uint16_t put(void* ctx, const uint8_t* row, uint16_t index) {
        auto* s = static_cast<Sink*>(ctx);
        s->indexes.push_back(index);
        s->rows.emplace_back(row, row + s->bytes);
        // The row is stored before the answer is given, so stopping at row 3 still leaves four
        // rows, 0 to 3.
        return static_cast<long>(index) == s->stop_at ? 0 : 1;
    }
};

class PngCodec : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Names of parameterised tests contain a slash, as in RowsAreThePicturesPixels/Grey13x5,
        // which would otherwise split the folder name in two.
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps test programs running side by side out of each other's folders.
        // Clearing the folder first removes what a run that died before TearDown may have left
        // under the same name.
        dir_ = fs::temp_directory_path() / ("inkm_png_test_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path file(const std::string& name) const { return dir_ / name; }
    fs::path write_bytes(const std::string& name, const Bytes& b) const {
        // The stream is a temporary that is closed at the end of this statement, so the bytes are
        // in the file before its path is handed out.
        std::ofstream(file(name), std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                          static_cast<std::streamsize>(b.size()));
        return file(name);
    }

    // Read header then load rows, as the program does.
    uint16_t load(const fs::path& path, Sink& sink) {
        // Relies on INKM_OK being 0: any other code ends the load here, and the caller sees the
        // header's error as the result.
        if (const uint16_t code = png_codec::read_header(info_, path.c_str())) return code;
        // The sink must know the row length before the first row comes, and the record just filled
        // is where the program would take it from too.
        sink.bytes = le::get16(info_, INKM_INFO_BYTES_PER_ROW).value_or(0);
        return png_codec::load_rows(info_, path.c_str(), &sink.sink, INKM_FLAGS_PICTURE);
    }
    uint16_t u16(size_t off) const { return le::get16(info_, off).value_or(0xFFFF); }

    // Shared by the two steps: read header fills it and load rows is then given the same record.
    uint8_t info_[INKM_INFO_SIZE] = {};
    fs::path dir_;
};

// The index sequence expected of rows delivered or asked for in order without gaps or repeats: n =
// 3 gives 0, 1, 2, and n = 0 gives an empty list.
std::vector<uint16_t> iota16(size_t n) {
    std::vector<uint16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint16_t>(i);
    return v;
}

// --- Reading two-colour layouts ------------------------------------------

struct LoadCase {
    const char* name;
    Layout layout;
    uint32_t width, height;
};
// Makes googletest print the case by name instead of dumping the bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadLayouts : public PngCodec, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadLayouts, RowsAreThePicturesPixels) {
    const LoadCase& c = GetParam();
    const Picture pic = pattern(c.width, c.height);
    write_png(file("in.png"), c.layout, pic);
    Sink sink;
    ASSERT_EQ(load(file("in.png"), sink), INKM_OK);
    EXPECT_EQ(u16(INKM_INFO_WIDTH), c.width);
    EXPECT_EQ(u16(INKM_INFO_HEIGHT), c.height);
    EXPECT_EQ(u16(INKM_INFO_BYTES_PER_ROW), (c.width + 7) / 8);
    EXPECT_EQ(u16(INKM_INFO_BITS_PER_PIXEL), 1);
    EXPECT_EQ(le::get32(info_, INKM_INFO_UNPACKED_SIZE), (c.width + 7) / 8 * c.height);
    // The record must give black then white whatever the file's own palette says, even for yellow
    // and navy or for a palette with white first, because the rows have already been turned into 1
    // for white.
    const Bytes program_palette{0, 0, 0, 255, 255, 255};
    EXPECT_TRUE(std::equal(program_palette.begin(), program_palette.end(), info_ + INKM_INFO_PALETTE));
    // Holds for interlaced files too: although their pixels are stored in passes, each finished
    // row must arrive once, from top to bottom.
    EXPECT_EQ(sink.indexes, iota16(c.height));
    EXPECT_EQ(sink.rows, pic.rows());
}

const Bytes kWhiteBlack{255, 255, 255, 0, 0, 0};
const Bytes kBlackWhite{0, 0, 0, 255, 255, 255};
const Bytes kYellowNavy{255, 255, 0, 0, 0, 128};
const Bytes kTwoGreys{120, 120, 120, 100, 100, 100};  // both dark: the lighter is white
Layout grey(bool interlace, bool trns = false) {
    return Layout{PNG_COLOR_TYPE_GRAY, 1, {}, 1, 0, interlace, trns};
}
// white and black are indexes into rgb. With kYellowNavy, white 0 and black 1 mean that yellow
// stands for the picture's white pixels and navy for its black ones.
Layout palette(uint8_t depth, Bytes rgb, unsigned white, unsigned black, bool interlace = false) {
    return Layout{PNG_COLOR_TYPE_PALETTE, depth, std::move(rgb), white, black, interlace, false};
}

// Width 13 leaves three padding bits, 1 leaves seven and 16 none. The small interlaced sizes leave
// Adam7 passes empty: 1x1 has pixels in the first pass alone, 3x2 has none in passes 2, 3 and 5.
// Two-colour palettes stored at 2 or 8 bits must still be reported and delivered as 1 bit per
// pixel.
INSTANTIATE_TEST_SUITE_P(
    Png, LoadLayouts,
    ::testing::Values(
        LoadCase{"Grey13x5", Layout{}, 13, 5}, LoadCase{"Grey1x7", Layout{}, 1, 7},
        LoadCase{"Grey16x3", Layout{}, 16, 3},
        LoadCase{"GreyTransparentWhite", grey(false, true), 13, 5},
        LoadCase{"GreyInterlaced", grey(true), 13, 19},
        LoadCase{"GreyInterlaced1x1", grey(true), 1, 1},
        LoadCase{"GreyInterlaced3x2", grey(true), 3, 2},
        LoadCase{"PaletteWhiteFirst", palette(1, kWhiteBlack, 0, 1), 13, 5},
        LoadCase{"PaletteBlackFirst", palette(1, kBlackWhite, 1, 0), 13, 5},
        LoadCase{"PaletteColoursByBrightness", palette(1, kYellowNavy, 0, 1), 9, 4},
        LoadCase{"PaletteDarkGreys", palette(1, kTwoGreys, 0, 1), 9, 4},
        LoadCase{"Palette8BitTwoColours", palette(8, kYellowNavy, 0, 1), 13, 5},
        LoadCase{"Palette2BitTwoColours", palette(2, kBlackWhite, 1, 0), 1, 6},
        LoadCase{"PaletteInterlaced", palette(1, kWhiteBlack, 0, 1, true), 13, 11}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PngCodec, OneColourPaletteGoesByBrightness) {
    Picture black = pattern(5, 2), white = pattern(5, 2);
    // pattern() supplies the size here; its pixels are overwritten to give one picture all black
    // and one all white.
    black.white.assign(black.white.size(), false);
    white.white.assign(white.white.size(), true);
    write_png(file("dark.png"), palette(1, {40, 0, 90}, 0, 0), black);
    // Both inks are index 0, so the picture passed in does not matter: every stored sample is 0,
    // and the palette's single light colour decides that all rows are white.
    write_png(file("light.png"), palette(1, {250, 250, 200}, 0, 0), black);
    // Here both indexes occur in the file but name the same light colour, so the pattern must
    // vanish and every pixel come out white.
    write_png(file("twice.png"), palette(1, {250, 250, 200, 250, 250, 200}, 1, 0), pattern(5, 2));
    Sink dark, light, twice;
    ASSERT_EQ(load(file("dark.png"), dark), INKM_OK);
    ASSERT_EQ(load(file("light.png"), light), INKM_OK);
    ASSERT_EQ(load(file("twice.png"), twice), INKM_OK);
    EXPECT_EQ(dark.rows, black.rows());
    EXPECT_EQ(light.rows, white.rows());
    EXPECT_EQ(twice.rows, white.rows());
}

// --- Deeper images: described, refused -----------------------------------

struct DeepCase {
    const char* name;
    Layout layout;
    // Expected bits per whole pixel, that is depth times channels: 8-bit grey with alpha gives 16,
    // 8-bit RGB gives 24. For palette files it is the index depth.
    uint16_t bits;
};
void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

class DeepImages : public PngCodec, public ::testing::WithParamInterface<DeepCase> {};

// Read header must succeed and tell the true depth, while load rows, called without the grey flag,
// must refuse before it hands over a row.
TEST_P(DeepImages, ReportRealDepthAndAreNotDecoded) {
    const DeepCase& c = GetParam();
    write_png(file("deep.png"), c.layout, pattern(13, 5));
    ASSERT_EQ(png_codec::read_header(info_, file("deep.png").c_str()), INKM_OK);
    EXPECT_EQ(u16(INKM_INFO_BITS_PER_PIXEL), c.bits);
    EXPECT_EQ(u16(INKM_INFO_WIDTH), 13);
    EXPECT_EQ(u16(INKM_INFO_HEIGHT), 5);
    Sink sink;
    EXPECT_EQ(png_codec::load_rows(info_, file("deep.png").c_str(), &sink.sink, INKM_FLAGS_PICTURE),
              INKM_ERR_TOO_MANY_COLOURS);
    EXPECT_TRUE(sink.rows.empty());
}

Layout deep(uint8_t colour_type, uint8_t depth) {
    return Layout{colour_type, depth, {}, 1, 0, false, false};
}

// An even ramp from black to white as RGB triples: n = 3 gives 0, 127 and 255. The division by n -
// 1 means n must not be 1.
Bytes greys(size_t n) {
    Bytes rgb;
    for (size_t i = 0; i < n; ++i) rgb.insert(rgb.end(), 3, static_cast<uint8_t>(i * 255 / (n - 1)));
    return rgb;
}

INSTANTIATE_TEST_SUITE_P(
    Png, DeepImages,
    ::testing::Values(DeepCase{"Grey2", deep(PNG_COLOR_TYPE_GRAY, 2), 2},
                      DeepCase{"Grey8", deep(PNG_COLOR_TYPE_GRAY, 8), 8},
                      DeepCase{"Grey16", deep(PNG_COLOR_TYPE_GRAY, 16), 16},
                      DeepCase{"GreyAlpha8", deep(PNG_COLOR_TYPE_GRAY_ALPHA, 8), 16},
                      DeepCase{"Rgb8", deep(PNG_COLOR_TYPE_RGB, 8), 24},
                      DeepCase{"Rgba8", deep(PNG_COLOR_TYPE_RGB_ALPHA, 8), 32},
                      DeepCase{"Palette2BitThreeColours", palette(2, greys(3), 2, 0), 2},
                      DeepCase{"Palette8Bit200Colours", palette(8, greys(200), 199, 0), 8},
                      // Interlaced rows are kept whole; at 8 bits that would be
                      // eight times the picture.
                      DeepCase{"Palette8BitTwoColoursInterlaced", palette(8, kBlackWhite, 1, 0, true), 8}),
    [](const auto& p) { return std::string(p.param.name); });

// A palette picture of more than two colours comes as grey rows: each
// index's colour weighed as ppmtopgm weighs it (red 77, green 149, blue 29
// of 255), and an index past the palette black, as libpng expands it; at
// every index depth, interlaced or not.
TEST_F(PngCodec, PalettePicturesComeAsTheGreyOfEachIndex) {
    // Pure red, green and blue, so each expected grey is simply the weight of one channel.
    const Bytes rgb{255, 0, 0, 0, 255, 0, 0, 0, 255};
    const Bytes indexes{0, 1, 2, 3, 0, 2, 1};  // 3 lies past the palette
    // Entry by entry the grey of indexes above: 0 gives 77, 1 gives 149, 2 gives 29 and 3, past
    // the palette, gives 0.
    const Bytes want{77, 149, 29, 0, 77, 29, 149};
    const uint32_t width = 7, height = 3;
    for (const uint8_t depth : {uint8_t{2}, uint8_t{4}, uint8_t{8}})
        for (const uint8_t interlace : {uint8_t{0}, uint8_t{1}}) {
            SCOPED_TRACE(::testing::Message() << int(depth) << " bits, interlace " << int(interlace));
            // Every row holds the same indexes, so each pass of an interlaced
            // file is made of whole rows of them too.
            Bytes raw;
            // Appends the rows of one pass, taking every step-th column from first_x. bit counts
            // the place in the packed row, apart from x, because the pixels of a pass are stored
            // side by side. A full row at depth 2 packs to 0x1B, 0x24.
            const auto add_rows = [&](uint32_t rows, uint32_t first_x, uint32_t step) {
                for (uint32_t y = 0; y < rows; ++y) {
                    Bytes packed;
                    size_t bit = 0;
                    for (uint32_t x = first_x; x < width; x += step, bit += depth) {
                        if (bit % 8 == 0) packed.push_back(0);
                        packed.back() |= static_cast<uint8_t>(indexes[x] << (8 - depth - bit % 8));
                    }
                    // A pass without columns has no rows in a PNG, not even their filter bytes.
                    if (packed.empty()) continue;
                    raw.push_back(0);  // filter: none
                    raw.insert(raw.end(), packed.begin(), packed.end());
                }
            };
            if (interlace) {
                // Adam7 passes over 7 x 3: (first x, x step, rows).
                const uint32_t passes[7][3] = {{0, 8, 1}, {4, 8, 1}, {0, 4, 0}, {2, 4, 1}, {0, 2, 1}, {1, 2, 2}, {0, 1, 1}};
                // The table's order is first x, step, rows, while add_rows takes the rows first.
                // Pass 6, {1, 2, 2}, thus adds two rows made of columns 1, 3 and 5, with indexes
                // 1, 3, 2.
                for (const auto& p : passes) add_rows(p[2], p[0], p[1]);
            } else {
                add_rows(height, 0, 1);
            }
            write_bytes("pal.png", RawPng().ihdr(width, height, depth, 3, interlace).chunk("PLTE", rgb).idat(raw).iend().bytes);
            ASSERT_EQ(png_codec::read_header(info_, file("pal.png").c_str()), INKM_OK);
            EXPECT_EQ(u16(INKM_INFO_BITS_PER_PIXEL), depth);
            Sink sink;
            // Grey rows hold one byte per pixel, so the length is the width and not a packed size.
            sink.bytes = width;
            // The grey flag is what lets these pictures through; with the picture flag alone the
            // three-colour palette in DeepImages is refused.
            ASSERT_EQ(png_codec::load_rows(info_, file("pal.png").c_str(), &sink.sink,
                                           INKM_FLAGS_PICTURE | INKM_FLAGS_GREY),
                      INKM_OK);
            EXPECT_EQ(sink.rows, std::vector<Bytes>(height, want));
        }
}

// --- Bad, truncated and lying files ---------------------------------------

Bytes grey_rows(uint32_t width, uint32_t rows, uint8_t fill = 0x5A) {
    // The uncompressed image data of a 1-bit picture: each row is one filter byte and then its
    // packed pixels, so 13x5 gives 5 x 3 = 15 bytes.
    Bytes raw;
    for (uint32_t y = 0; y < rows; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), (width + 7) / 8, fill);
    }
    return raw;
}

Bytes good_grey() { return RawPng().ihdr(13, 5, 1, 0).idat(grey_rows(13, 5)).iend().bytes; }

struct BadCase {
    const char* name;
    Bytes bytes;
    uint16_t header_code;  // read header
    // Not looked at when the header code is an error; those cases simply carry 0.
    uint16_t load_code;    // load rows, when the header was read
    // An upper limit, so the codec may notice the damage earlier and deliver fewer.
    size_t max_rows;       // rows the sink may see before the failure
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadFiles : public PngCodec, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadFiles, AnswerTheirErrorCode) {
    const BadCase& c = GetParam();
    const fs::path path = write_bytes("bad.png", c.bytes);
    Sink sink;
    const uint16_t header = png_codec::read_header(info_, path.c_str());
    ASSERT_EQ(header, c.header_code);
    if (header != INKM_OK) return;
    sink.bytes = u16(INKM_INFO_BYTES_PER_ROW);
    EXPECT_EQ(png_codec::load_rows(info_, path.c_str(), &sink.sink, INKM_FLAGS_PICTURE), c.load_code);
    EXPECT_LE(sink.rows.size(), c.max_rows);
    // Rows delivered before the failure must still start at 0 and follow one another.
    EXPECT_EQ(sink.indexes, iota16(sink.rows.size()));
}

Bytes cut(Bytes b, size_t n) {
    b.resize(n);
    return b;
}
// Changes one bit and leaves the chunk's CRC as it was, so the two no longer agree. at() throws if
// the position lies outside the file.
Bytes flip(Bytes b, size_t at) {
    b.at(at) ^= 0x40;
    return b;
}
// The signature takes 8 bytes and the IHDR chunk 25: 4 for length, 4 for type, 13 of data and 4 of
// CRC.
const size_t kAfterIhdr = 8 + 25;

// The chunks are whole and their CRCs right, so the fault is in the content and the answer is bad
// data, not a reading error. Unpacked, the claimed picture would need 4095 x 32760 bytes, about
// 134 million.
BadCase lying(const char* name, uint8_t interlace) {
    // Claims 32760 x 32760 but holds two rows (of pass 1 when interlaced).
    return {name,
            RawPng().ihdr(32760, 32760, 1, 0, interlace).idat(grey_rows(32760, 2)).iend().bytes,
            INKM_OK, INKM_ERR_BAD_DATA, 2};
}

// A file that ends too soon answers a reading error; bytes that are present but wrong answer bad
// data. Sides of 65536 and above do not fit the record's 16-bit fields. CutInIdat keeps the
// chunk's 8 leading bytes and 4 of its data. BadFilterType has a valid first row and then filter
// 9, where PNG defines 0 to 4, so one row may get out. In the two-colour palette, index 2 is an
// error, unlike in the grey path, where it turns black.
INSTANTIATE_TEST_SUITE_P(
    Png, BadFiles,
    ::testing::Values(
        BadCase{"Empty", {}, INKM_ERR_READING, 0, 0},
        BadCase{"HalfSignature", cut(good_grey(), 4), INKM_ERR_READING, 0, 0},
        BadCase{"NotPng", Bytes(64, 'P'), INKM_ERR_BAD_DATA, 0, 0},
        BadCase{"CutInIhdr", cut(good_grey(), 20), INKM_ERR_READING, 0, 0},
        BadCase{"IhdrCrc", flip(good_grey(), 8 + 8 + 2), INKM_ERR_BAD_DATA, 0, 0},
        BadCase{"ZeroWidth", RawPng().ihdr(0, 5, 1, 0).idat(grey_rows(1, 5)).iend().bytes,
                INKM_ERR_BAD_DATA, 0, 0},
        BadCase{"Width65536", RawPng().ihdr(65536, 1, 1, 0).idat(grey_rows(65536, 1)).iend().bytes,
                INKM_ERR_BAD_DATA, 0, 0},
        BadCase{"Height2e31", RawPng().ihdr(1, 0x7FFFFFFF, 1, 0).iend().bytes, INKM_ERR_BAD_DATA, 0, 0},
        BadCase{"BadColourType", RawPng().ihdr(8, 1, 1, 1).idat(grey_rows(8, 1)).iend().bytes,
                INKM_ERR_BAD_DATA, 0, 0},
        BadCase{"PaletteWithoutPlte", RawPng().ihdr(8, 1, 1, 3).idat(grey_rows(8, 1)).iend().bytes,
                INKM_ERR_BAD_DATA, 0, 0},
        BadCase{"UnknownCriticalChunk",
                RawPng().ihdr(8, 1, 1, 0).chunk("ABCD", {1, 2}).idat(grey_rows(8, 1)).iend().bytes,
                INKM_ERR_BAD_DATA, 0, 0},
        BadCase{"CutBeforeIdat", cut(good_grey(), kAfterIhdr), INKM_ERR_READING, 0, 0},
        BadCase{"CutInIdat", cut(good_grey(), kAfterIhdr + 12), INKM_OK, INKM_ERR_READING, 4},
        BadCase{"IdatCrc", flip(good_grey(), kAfterIhdr + 9), INKM_OK, INKM_ERR_BAD_DATA, 0},
        BadCase{"NotDeflate",
                RawPng().ihdr(13, 5, 1, 0).chunk("IDAT", Bytes(20, 0xEE)).iend().bytes, INKM_OK,
                INKM_ERR_BAD_DATA, 0},
        BadCase{"BadFilterType",
                RawPng().ihdr(8, 2, 1, 0).idat({0, 0xAA, 9, 0x55}).iend().bytes, INKM_OK,
                INKM_ERR_BAD_DATA, 1},
        BadCase{"PaletteIndexPastPalette",
                RawPng().ihdr(4, 1, 8, 3).chunk("PLTE", {0, 0, 0, 255, 255, 255}).idat({0, 0, 1, 2, 1})
                    .iend().bytes,
                INKM_OK, INKM_ERR_BAD_DATA, 0},
        lying("LyingHeight", 0), lying("LyingHeightInterlaced", 1)),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PngCodec, MissingFileCannotBeOpened) {
    EXPECT_EQ(png_codec::read_header(info_, file("none.png").c_str()), INKM_ERR_OPENING);
    Sink sink;
    // The record describes no picture at this point, yet the answer expected is still that the
    // file cannot be opened.
    EXPECT_EQ(png_codec::load_rows(info_, file("none.png").c_str(), &sink.sink, INKM_FLAGS_PICTURE),
              INKM_ERR_OPENING);
}

TEST_F(PngCodec, LargestSideIsReported) {
    const fs::path path =
        write_bytes("wide.png", RawPng().ihdr(65535, 1, 1, 0).idat(grey_rows(65535, 1, 0xFF)).iend().bytes);
    Sink sink;
    ASSERT_EQ(load(path, sink), INKM_OK);
    EXPECT_EQ(u16(INKM_INFO_WIDTH), 65535);
    // 65535 + 7 no longer fits in 16 bits, so the rounding has to be done in a wider type to
    // arrive at 8192.
    EXPECT_EQ(u16(INKM_INFO_BYTES_PER_ROW), 8192);
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0], Bytes(8192, 0xFF));
}

// --- The sink and the record ----------------------------------------------

TEST_F(PngCodec, SinkAnsweringZeroCancels) {
    for (const bool interlace : {false, true}) {
        write_png(file("in.png"), grey(interlace), pattern(13, 9));
        Sink sink;
        sink.stop_at = 3;
        EXPECT_EQ(load(file("in.png"), sink), INKM_ERR_CANCELLED) << interlace;
        // Exactly rows 0 to 3 arrive: the row answered with 0 is the last one, for interlaced
        // files as well.
        EXPECT_EQ(sink.indexes, iota16(4)) << interlace;
    }
}

TEST_F(PngCodec, RecordThatNoLongerMatchesTheFileIsRefused) {
    write_png(file("in.png"), Layout{}, pattern(13, 5));
    ASSERT_EQ(png_codec::read_header(info_, file("in.png").c_str()), INKM_OK);
    write_png(file("in.png"), Layout{}, pattern(12, 5));  // narrower rows than the record's
    Sink sink;
    // Widths 13 and 12 both take 2 bytes per row, so the row length alone would not reveal the
    // change; the refusal must come before the first row.
    EXPECT_EQ(png_codec::load_rows(info_, file("in.png").c_str(), &sink.sink, INKM_FLAGS_PICTURE),
              INKM_ERR_BAD_DATA);
    EXPECT_TRUE(sink.rows.empty());
}

// --- Saving -----------------------------------------------------------------

// Serves a picture's rows with the padding bits black, which the file must
// not keep, and records the order of the requests.
struct Source {
    std::vector<Bytes> rows;
    std::vector<uint16_t> asked;
    long null_at = -1;
    InkmRowSource source{&Source::get, this};

    explicit Source(const Picture& p) : rows(p.rows()) {
        // Clears the padding: for width 13, used is 5 and 0xFF00 >> 5 ends in 0xF8, which keeps
        // the five pixel bits. A width that is a multiple of 8 must skip this, since a shift by 0
        // would leave a mask of 0x00 and wipe eight real pixels.
        if (const uint32_t used = p.width % 8)
            for (auto& r : rows) r.back() = static_cast<uint8_t>(r.back() & (0xFF00u >> used));
    }
    static const uint8_t* get(void* ctx, uint16_t index) {
        auto* s = static_cast<Source*>(ctx);
        // Noted before the checks, so a request answered with null is on the list as well.
        s->asked.push_back(index);
        if (index >= s->rows.size() || static_cast<long>(index) == s->null_at) return nullptr;
        return s->rows[index].data();
    }
};

void fill_record(uint8_t* info, uint32_t width, uint32_t height, const char* creator) {
    std::fill(info, info + INKM_INFO_SIZE, uint8_t{0});
    const std::span<uint8_t> rec(info, INKM_INFO_SIZE);
    le::put16(rec, INKM_INFO_WIDTH, static_cast<uint16_t>(width));
    le::put16(rec, INKM_INFO_HEIGHT, static_cast<uint16_t>(height));
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, static_cast<uint16_t>((width + 7) / 8));
    le::put16(rec, INKM_INFO_BITS_PER_PIXEL, 1);
    le::put32(rec, INKM_INFO_UNPACKED_SIZE, (width + 7) / 8 * height);
    // The first palette entry stays 0, black; this sets the three bytes of the second one to
    // white.
    for (int i = 0; i < 3; ++i) rec[INKM_INFO_PALETTE + 3 + i] = 255;
    le::put_text(rec, INKM_INFO_CREATOR, INKM_INFO_CREATOR_SIZE, creator);
}

// What libpng's own reader makes of a file.
struct Decoded {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int depth = 0, colour_type = 0, interlace = 0;
    std::string software;
    std::vector<Bytes> rows;  // as stored, packed
};

int decode_steps(png_structp png, png_infop info, std::FILE* f, Decoded* d) {
    // libpng's default error handler jumps back here, and the function then returns 1. Keeping the
    // jump inside this function lets decode() clean up in the same way after success and failure.
    if (setjmp(png_jmpbuf(png))) return 1;
    png_init_io(png, f);
    png_read_info(png, info);
    d->width = png_get_image_width(png, info);
    d->height = png_get_image_height(png, info);
    d->depth = png_get_bit_depth(png, info);
    d->colour_type = png_get_color_type(png, info);
    d->interlace = png_get_interlace_type(png, info);
    // Stops before any rows are allocated if the sides are huge or the file is not 1-bit grey.
    // same_pixels counts on this, as it reads one bit per pixel.
    if (d->width > 100000 || d->height > 100000 || d->depth != 1 || d->colour_type != 0) return 2;
    d->rows.assign(d->height, Bytes(png_get_rowbytes(png, info)));
    for (auto& r : d->rows) png_read_row(png, r.data(), nullptr);
    // Reading up to the end also collects text chunks placed after the image data, so the text is
    // asked for afterwards.
    png_read_end(png, info);
    png_textp text = nullptr;
    int n = 0;
    png_get_text(png, info, &text, &n);
    for (int i = 0; i < n; ++i)
        if (std::string(text[i].key) == "Software") d->software = text[i].text;
    return 0;
}

Decoded decode(const fs::path& path) {
    Decoded d;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return d;
    // Null handlers select libpng's own error handling, which the setjmp in decode_steps depends
    // on.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    d.ok = decode_steps(png, info, f, &d) == 0;
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return d;
}

// The picture's pixels from a decoded file, ignoring bits past the width.
bool same_pixels(const Decoded& d, const Picture& p) {
    // Comparing the sizes first keeps the pixel loops inside both pictures.
    if (d.width != p.width || d.height != p.height || d.rows.size() != p.height) return false;
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            if (((d.rows[y][x / 8] >> (7 - x % 8)) & 1) != (p.at(x, y) ? 1 : 0)) return false;
    return true;
}

TEST_F(PngCodec, SavedFilesAreOneBitGreyWithThePicturesPixels) {
    for (const auto& [w, h] : {std::pair{1u, 1u}, {13u, 5u}, {1u, 9u}, {16u, 3u}, {4099u, 2u}}) {
        const Picture pic = pattern(w, h);
        Source source(pic);
        fill_record(info_, w, h, "Inkwellington v3.0a");
        ASSERT_EQ(png_codec::save_rows(info_, file("out.png").c_str(), &source.source, INKM_FLAGS_PICTURE),
                  INKM_OK);
        // Save rows must ask for each row once, from the top down.
        EXPECT_EQ(source.asked, iota16(h));
        const Decoded d = decode(file("out.png"));
        ASSERT_TRUE(d.ok) << w << "x" << h;
        EXPECT_EQ(d.depth, 1);
        EXPECT_EQ(d.colour_type, PNG_COLOR_TYPE_GRAY);
        EXPECT_EQ(d.interlace, PNG_INTERLACE_NONE);
        EXPECT_EQ(d.software, "Inkwellington v3.0a");
        EXPECT_TRUE(same_pixels(d, pic)) << w << "x" << h;
        // And back through the reader: padding white again.
        Sink sink;
        ASSERT_EQ(load(file("out.png"), sink), INKM_OK);
        // The source served black padding, so white padding here shows that the bits past the
        // width are not carried through the file.
        EXPECT_EQ(sink.rows, pic.rows());
    }
}

TEST_F(PngCodec, SaveFailuresLeaveNoFile) {
    const Picture pic = pattern(13, 5);
    struct Case {
        const char* name;
        uint32_t width, height, bytes_per_row;
        long null_at;
        const char* path;
        uint16_t code;
    };
    const std::string missing_dir = file("no/such/dir.png").string();
    // SourceFails gives rows 0 to 2 and then null, so the save breaks off midway and must not
    // leave a partial file. ShortRows claims 1 byte per row where 13 pixels need 2. A null path
    // selects the folder that does not exist.
    for (const Case& c : {Case{"SourceFails", 13, 5, 2, 3, "out.png", INKM_ERR_BAD_DATA},
                          Case{"ZeroWidth", 0, 5, 0, -1, "out.png", INKM_ERR_BAD_DATA},
                          Case{"ZeroHeight", 13, 0, 2, -1, "out.png", INKM_ERR_BAD_DATA},
                          Case{"ShortRows", 13, 5, 1, -1, "out.png", INKM_ERR_BAD_DATA},
                          Case{"NoDirectory", 13, 5, 2, -1, nullptr, INKM_ERR_CREATING}}) {
        Source source(pic);
        source.null_at = c.null_at;
        fill_record(info_, c.width, c.height, "");
        // Replaces the value fill_record worked out, so that a case can state a row length that
        // does not suit its width.
        le::put16(std::span<uint8_t>(info_, INKM_INFO_SIZE), INKM_INFO_BYTES_PER_ROW,
                  static_cast<uint16_t>(c.bytes_per_row));
        const std::string path = c.path ? file(c.path).string() : missing_dir;
        EXPECT_EQ(png_codec::save_rows(info_, path.c_str(), &source.source, INKM_FLAGS_PICTURE), c.code)
            << c.name;
        EXPECT_FALSE(fs::exists(path)) << c.name;
    }
}

TEST_F(PngCodec, WriteErrorLeavesNoFile) {
    // Noise does not compress: the file outgrows the size limit set here.
    Picture pic{2000, 40, std::vector<bool>(2000 * 40)};
    uint32_t seed = 12345;
    for (size_t i = 0; i < pic.white.size(); ++i) pic.white[i] = ((seed = seed * 1103515245u + 12345u) >> 16) & 1;
    Source source(pic);
    fill_record(info_, pic.width, pic.height, "");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1000;
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write fails with an error that save rows can report, so this has to come
    // before the limit is lowered.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const uint16_t code =
        png_codec::save_rows(info_, file("big.png").c_str(), &source.source, INKM_FLAGS_SCREEN);
    // The limit holds for the whole process, so it is lifted before the checks below print
    // anything or a later test writes files. The signal handler is restored after it, once the low
    // limit is gone.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(code, INKM_ERR_WRITING);
    EXPECT_FALSE(fs::exists(file("big.png")));
}

// --- The pure parts -----------------------------------------------------------

TEST(PngInks, BrighterOfTwoColoursIsWhite) {
    using png_codec::Ink;
    struct Case {
        Bytes rgb;
        Ink first, second;
    };
    // Two different colours give one white and one black however close they are: 10 against 20
    // still splits. Two equal colours get the same ink, chosen by their own brightness.
    for (const Case& c : {Case{{0, 0, 0, 255, 255, 255}, Ink::Black, Ink::White},
                          Case{{255, 255, 255, 0, 0, 0}, Ink::White, Ink::Black},
                          Case{{0, 0, 255, 255, 0, 0}, Ink::Black, Ink::White},  // blue darker than red
                          Case{{0, 255, 0, 255, 0, 0}, Ink::White, Ink::Black},  // green brighter
                          Case{{10, 10, 10, 20, 20, 20}, Ink::Black, Ink::White},
                          Case{{200, 0, 0, 0, 0, 200}, Ink::White, Ink::Black},
                          Case{{0, 0, 0, 0, 0, 0}, Ink::Black, Ink::Black},
                          Case{{255, 255, 255, 255, 255, 255}, Ink::White, Ink::White}}) {
        const auto inks = png_codec::palette_inks(c.rgb);
        EXPECT_EQ(inks.of[0], c.first);
        EXPECT_EQ(inks.of[1], c.second);
        // Index 2 lies past a two-entry palette and must be marked invalid; a file that uses such
        // an index is answered with bad data in PaletteIndexPastPalette.
        EXPECT_EQ(inks.of[2], Ink::Invalid);
    }
}

}  // namespace
