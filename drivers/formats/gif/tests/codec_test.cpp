// The GIF codec against files giflib writes itself, in the two-colour forms
// a reader meets, and against files that lie or end early.
#include "drivers/formats/gif/codec.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Each line must be exactly `width` characters long, since `black` indexes it without a check.
    uint32_t width;
    std::vector<std::string> lines;
    uint32_t height() const { return static_cast<uint32_t>(lines.size()); }
    bool black(uint32_t x, uint32_t y) const { return lines[y][x] == '#'; }
    // The program's rows: 1 white, padding bits white.
    Rows rows() const {
        // Starts from all ones and clears one bit per black pixel, highest bit first, so unused
        // bits stay white by themselves. For x = 9 the pixel is in byte 1 and the mask is 0x80 >>
        // 1 = 0x40; at width 13 the low three bits of byte 1 are never touched.
        Rows r(height(), std::vector<uint8_t>((width + 7) / 8, 0xFF));
        for (uint32_t y = 0; y < height(); ++y)
            for (uint32_t x = 0; x < width; ++x)
                if (black(x, y)) r[y][x / 8] = static_cast<uint8_t>(r[y][x / 8] & ~(0x80u >> (x % 8)));
        return r;
    }
};

// 21 x 19: every interlace pass and a row count no pass divides.
Picture odd_picture() {
    // Interlaced, the 19 rows split into passes of 3, 2, 5 and 9. Width 21 needs three bytes a row
    // with three padding bits.
    Picture p{21, {}};
    for (uint32_t y = 0; y < 19; ++y) {
        std::string line(21, '.');
        // A black top row and right column mark the edges. The slanted term puts a pixel at a
        // different x in successive rows (y = 3 gives x = 15), so rows stored in the wrong order
        // do not compare equal.
        for (uint32_t x = 0; x < 21; ++x)
            if (y == 0 || x == 20 || x == (y * 5) % 21 || (x ^ y) % 7 == 0) line[x] = '#';
        p.lines.push_back(line);
    }
    return p;
}

// Five rows are too few to give the first interlace pass a second row: the stored order is 0, 4,
// 2, 1, 3.
const Picture kFrame13{13, {"#############", "#...........#", "#.##..##..#.#", "#...........#", "#############"}};
// One pixel a row leaves seven padding bits in the only byte: a black row is 0x7F and a white one
// 0xFF.
const Picture kColumn1{1, {"#", ".", ".", "#", "#", ".", "#"}};

class TempDir {
public:
    // The process id keeps test programs running at the same time apart. Within one process the
    // name is the same every time, so only one TempDir may be alive at once: the first to be
    // destroyed removes the directory for both.
    TempDir() : dir_(fs::temp_directory_path() / ("inkm_gif_test_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    ~TempDir() { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

private:
    fs::path dir_;
};

using Colour = std::array<uint8_t, 3>;

// How giflib itself is asked to write a test file.
struct Form {
    // The tests fill this struct by position, so a field moved or inserted here changes what their
    // brace lists mean.
    std::vector<Colour> global;  // empty: no global map
    std::vector<Colour> local;   // empty: no local map
    // These are written as they are, without a check against the map size; the test for an index
    // past the map relies on that.
    uint8_t black = 0;           // index written where the picture is black
    uint8_t white = 1;
    bool interlace = false;
    bool comment_first = false;    // an extension before the image
    bool second_image = false;     // a second image, all black, after the first
};

// giflib accepts only a power of two as the colour count, so callers pass 2, 4, 16 or 256 colours.
// It copies the table, which lets the local vector go, and the caller has to free the returned
// map.
ColorMapObject* make_map(const std::vector<Colour>& colours) {
    std::vector<GifColorType> c;
    for (const Colour& k : colours) c.push_back({k[0], k[1], k[2]});
    return GifMakeMapObject(static_cast<int>(c.size()), c.data());
}

// The calls follow the order of the file: screen, optional comment, image descriptor, rows,
// trailer. A failing ASSERT leaves this helper only, and the calling test carries on with whatever
// was written.
void write_with_giflib(const std::string& path, const Picture& p, const Form& f) {
    int error = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(g, nullptr);
    ColorMapObject* global = f.global.empty() ? nullptr : make_map(f.global);
    ColorMapObject* local = f.local.empty() ? nullptr : make_map(f.local);
    const auto w = static_cast<int>(p.width), h = static_cast<int>(p.height());
    // The version has to be chosen before the screen descriptor, because that call writes the
    // signature.
    EGifSetGifVersion(g, true);
    ASSERT_NE(EGifPutScreenDesc(g, w, h, 8, 0, global), GIF_ERROR);
    if (f.comment_first) {
        ASSERT_NE(EGifPutComment(g, "a comment before the image"), GIF_ERROR);
    }
    ASSERT_NE(EGifPutImageDesc(g, 0, 0, w, h, f.interlace, local), GIF_ERROR);
    std::vector<std::vector<GifPixelType>> lines(p.height(), std::vector<GifPixelType>(p.width));
    // Turns the picture into one map index per byte, the form giflib takes its rows in.
    for (uint32_t y = 0; y < p.height(); ++y)
        for (uint32_t x = 0; x < p.width; ++x) lines[y][x] = p.black(x, y) ? f.black : f.white;
    // giflib sets the interlace flag but does not reorder rows, so they must be handed over in
    // stored order: for 19 rows the second one written is row 8. The order comes from the codec's
    // own function, which InterlacedRowsComeInPassOrder checks against a written-out list.
    for (uint32_t n = 0; n < p.height(); ++n) {
        const uint32_t y = f.interlace ? gif_codec::interlaced_row(n, p.height()) : n;
        ASSERT_NE(EGifPutLine(g, lines[y].data(), w), GIF_ERROR);
    }
    // This image is black all over, so a reader that takes it instead of the first, or lets it
    // overwrite the first, returns rows that differ from the picture.
    if (f.second_image) {
        ASSERT_NE(EGifPutImageDesc(g, 0, 0, w, h, false, nullptr), GIF_ERROR);
        std::vector<GifPixelType> line(p.width, f.black);
        for (uint32_t y = 0; y < p.height(); ++y) ASSERT_NE(EGifPutLine(g, line.data(), w), GIF_ERROR);
    }
    // Closing writes the trailer and frees `g`, so `g` must not be used after this.
    ASSERT_NE(EGifCloseFile(g, &error), GIF_ERROR);
    // giflib took copies of both maps, so these are still ours to free. A null map is accepted
    // here.
    GifFreeMapObject(global);
    GifFreeMapObject(local);
}

struct Loaded {
    // A code still at 0xFFFF means the call was not reached: `load` keeps it when the header is
    // refused.
    uint16_t header = 0xFFFF;
    uint16_t load = 0xFFFF;
    uint16_t width = 0, height = 0, bits = 0;
    Rows rows;
};

// Runs the two reading calls the way the program does, header first and then rows with the same
// record. `stop_after` is the number of rows after which the sink says stop; the default never
// does.
Loaded load(const std::string& path, size_t stop_after = SIZE_MAX) {
    Loaded l;
    uint8_t info[INKM_INFO_SIZE];
    // Filled with a pattern rather than zeros, so a field that read_header leaves alone shows up:
    // an unwritten width would read as 0xCCCC, not as a harmless 0.
    std::fill(std::begin(info), std::end(info), uint8_t{0xCC});
    l.header = gif_codec::read_header(info, path.c_str());
    if (l.header != INKM_OK) return l;
    const std::span<const uint8_t> rec(info);
    l.width = le::get16(rec, INKM_INFO_WIDTH).value_or(0);
    l.height = le::get16(rec, INKM_INFO_HEIGHT).value_or(0);
    l.bits = le::get16(rec, INKM_INFO_BITS_PER_PIXEL).value_or(0);
    // The derived fields must agree with the size: 21 x 19 gives 3 bytes a row and 57 bytes
    // unpacked.
    EXPECT_EQ(le::get16(rec, INKM_INFO_BYTES_PER_ROW), (l.width + 7) / 8);
    EXPECT_EQ(le::get32(rec, INKM_INFO_UNPACKED_SIZE), (l.width + 7) / 8 * l.height);
    // The record's palette is black then white whatever colours the file's map holds, because rows
    // are delivered in the program's convention.
    EXPECT_EQ(le::get8(rec, INKM_INFO_PALETTE), 0);
    EXPECT_EQ(le::get8(rec, INKM_INFO_PALETTE + 3), 255);
    struct Ctx {
        Loaded* l;
        size_t stop_after;
    } ctx{&l, stop_after};
    // The lambda has to be captureless to become a plain function pointer, so its state travels
    // through the context. Each index must equal the number of rows already received, which proves
    // that rows arrive from top to bottom even from an interlaced file. The row that reaches the
    // limit is stored before 0 is returned.
    InkmRowSink sink{[](void* c, const uint8_t* row, uint16_t index) -> uint16_t {
                         auto* x = static_cast<Ctx*>(c);
                         EXPECT_EQ(index, x->l->rows.size());
                         x->l->rows.emplace_back(row, row + (x->l->width + 7) / 8);
                         return x->l->rows.size() >= x->stop_after ? 0 : 1;
                     },
                     &ctx};
    l.load = gif_codec::load_rows(info, path.c_str(), &sink, INKM_FLAGS_PICTURE);
    return l;
}

// Sets the option as the program would, in a block that is zero but for the one word. The codec
// keeps the value between calls, so it affects every later save in the process.
void configure_option(uint16_t option) {
    std::array<uint8_t, 239> config{};
    le::put16(config, gif_codec::kOptionOffset, option);
    gif_codec::configure(config.data(), config.size());
}

// Builds the record the program would pass for this picture and saves it. The rows live in a local
// that the source reads through its context, so they must last until save_rows returns.
uint16_t save(const std::string& path, const Picture& p) {
    Rows rows = p.rows();
    uint8_t info[INKM_INFO_SIZE] = {};
    const std::span<uint8_t> rec(info);
    le::put16(rec, INKM_INFO_WIDTH, static_cast<uint16_t>(p.width));
    le::put16(rec, INKM_INFO_HEIGHT, static_cast<uint16_t>(p.height()));
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, static_cast<uint16_t>((p.width + 7) / 8));
    le::put16(rec, INKM_INFO_BITS_PER_PIXEL, 1);
    // Gives the codec a creator name it could store; SaveObeysOnlyBitTwelveOfTheOption expects no
    // extension block before the image all the same.
    le::put_text(rec, INKM_INFO_CREATOR, INKM_INFO_CREATOR_SIZE, "Inkwellington v3.0i");
    // Past the last row the source answers null, so a codec that asks for too many rows fails
    // instead of reading beyond the vector.
    InkmRowSource source{[](void* c, uint16_t i) -> const uint8_t* {
                             auto* r = static_cast<Rows*>(c);
                             return i < r->size() ? (*r)[i].data() : nullptr;
                         },
                         &rows};
    return gif_codec::save_rows(info, path.c_str(), &source, INKM_FLAGS_PICTURE);
}

// A file that cannot be opened gives an empty vector, which the callers catch by checking the size
// first.
std::vector<uint8_t> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Opening for output cuts the file to nothing first, so a path can be reused for a shorter file
// without old bytes left at the end.
void write_bytes(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const Colour kBlack{0, 0, 0}, kWhite{255, 255, 255}, kNavy{0, 0, 128}, kYellow{255, 255, 0}, kRed{255, 0, 0};

TEST(GifCodec, LoadsTwoColourImagesInEveryForm) {
    struct Case {
        const char* what;
        Form form;
    };
    // The two numbers in each form are the indices written for black and white. They are swapped
    // along with the map, so the same rows are expected from every case.
    const Case cases[] = {
        {"black, white", {{kBlack, kWhite}, {}, 0, 1}},
        {"white, black", {{kWhite, kBlack}, {}, 1, 0}},
        {"navy, yellow: yellow is white", {{kNavy, kYellow}, {}, 0, 1}},
        {"yellow, navy: yellow is white", {{kYellow, kNavy}, {}, 1, 0}},
        {"interlaced", {{kBlack, kWhite}, {}, 0, 1, true}},
        {"interlaced, white first", {{kWhite, kBlack}, {}, 1, 0, true}},
        {"local map over a deeper global one", {{kRed, kRed, kRed, kRed}, {kWhite, kBlack}, 1, 0}},
        {"local map only", {{}, {kBlack, kWhite}, 0, 1}},
        {"local map over a reversed global one", {{kBlack, kWhite}, {kWhite, kBlack}, 1, 0}},
        {"an extension first", {{kBlack, kWhite}, {}, 0, 1, false, true}},
        {"the first of two images", {{kBlack, kWhite}, {}, 0, 1, false, false, true}},
    };
    TempDir dir;
    for (const Picture& p : {kFrame13, kColumn1, odd_picture()})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << p.width << "x" << p.height() << ": " << c.what);
            // One path serves all 33 combinations; giflib replaces the file each time.
            const std::string path = dir.path("form.gif");
            write_with_giflib(path, p, c.form);
            const Loaded l = load(path);
            ASSERT_EQ(l.header, INKM_OK);
            EXPECT_EQ(l.width, p.width);
            EXPECT_EQ(l.height, p.height());
            EXPECT_EQ(l.bits, 1);
            EXPECT_EQ(l.load, INKM_OK);
            // Compares whole bytes, so this covers the padding bits as well as the pixels.
            EXPECT_EQ(l.rows, p.rows());
        }
}

TEST(GifCodec, LargerMapsReportTheirDepthAndAreRefused) {
    TempDir dir;
    struct Case {
        size_t colours;
        uint16_t bits;
    };
    // The depth is the number of bits needed for an index: 4 colours give 2, 16 give 4 and 256
    // give 8.
    for (const Case c : {Case{4, 2}, Case{16, 4}, Case{256, 8}}) {
        Form f;
        // The picture itself uses only indices 0 and 1, black and white. It is still refused,
        // because the size of the map decides and not the colours in use.
        f.global.assign(c.colours, kNavy);
        f.global[0] = kBlack;
        f.global[1] = kWhite;
        const std::string path = dir.path("deep.gif");
        write_with_giflib(path, kFrame13, f);
        const Loaded l = load(path);
        ASSERT_EQ(l.header, INKM_OK);
        EXPECT_EQ(l.bits, c.bits);
        EXPECT_EQ(l.load, INKM_ERR_TOO_MANY_COLOURS);
        // The refusal has to come before the first row reaches the sink.
        EXPECT_TRUE(l.rows.empty());
    }
}

TEST(GifCodec, AnIndexPastATwoColourMapIsBadData) {
    TempDir dir;
    // GIF never uses an LZW code size below 2, so even with a two-colour map the stream can carry
    // indices 0 to 3 and giflib writes the 3 unchanged.
    Form f{{kBlack, kWhite}, {}, 0, 3};  // index 3 where the picture is white
    write_with_giflib(dir.path("past.gif"), kFrame13, f);
    EXPECT_EQ(load(dir.path("past.gif")).load, INKM_ERR_BAD_DATA);
}

// What save rows writes, read back by giflib itself: the signature the
// option word asks for, a black-and-white map and the picture's pixels.
// Only bit 12 of the word counts, and it changes the signature alone.
TEST(GifCodec, SaveObeysOnlyBitTwelveOfTheOption) {
    struct Case {
        uint16_t option;
        const char* signature;
    };
    // 0xEFFF sets every bit except bit 12 and must act like 0, while 0xFFFF differs from it in bit
    // 12 alone. The last two words each set a single other bit.
    const Case cases[] = {{0x0000, "GIF89a"}, {0x1000, "GIF87a"}, {0xEFFF, "GIF89a"},
                          {0xFFFF, "GIF87a"}, {0x0010, "GIF89a"}, {0x0800, "GIF89a"}};
    TempDir dir;
    for (const Picture& p : {kFrame13, kColumn1, odd_picture()}) {
        // The first file saved under each signature becomes the reference for the later ones of
        // this picture; any other option bit that leaked into the file would break the comparison.
        std::vector<uint8_t> first89, first87;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << p.width << " wide, option " << c.option);
            configure_option(c.option);
            EXPECT_EQ(gif_codec::option(), c.option);
            const std::string path = dir.path("saved.gif");
            ASSERT_EQ(save(path, p), INKM_OK);
            const std::vector<uint8_t> bytes = bytes_of(path);
            ASSERT_GE(bytes.size(), 6u);
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), c.signature);
            // Character 4 is where the signatures part: '9' in GIF89a, '7' in GIF87a.
            std::vector<uint8_t>& first = c.signature[4] == '9' ? first89 : first87;
            if (first.empty())
                first = bytes;
            else
                EXPECT_EQ(bytes, first);

            int error = 0;
            GifFileType* g = DGifOpenFileName(path.c_str(), &error);
            ASSERT_NE(g, nullptr);
            // Decodes the whole file into memory, one index byte per pixel, so the pixels are
            // checked by a reader independent of the codec.
            ASSERT_EQ(DGifSlurp(g), GIF_OK);
            ASSERT_EQ(g->ImageCount, 1);
            const SavedImage& image = g->SavedImages[0];
            // A local map would take precedence over the global one, as in any GIF reader.
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : g->SColorMap;
            ASSERT_NE(map, nullptr);
            ASSERT_EQ(map->ColorCount, 2);
            // A sum of 0 is possible only when all three channels are 0, and a sum of 765 only
            // when all three are 255, so one comparison settles each colour.
            EXPECT_EQ(map->Colors[0].Red + map->Colors[0].Green + map->Colors[0].Blue, 0);
            EXPECT_EQ(map->Colors[1].Red + map->Colors[1].Green + map->Colors[1].Blue, 3 * 255);
            EXPECT_EQ(image.ImageDesc.Width, static_cast<int>(p.width));
            EXPECT_EQ(image.ImageDesc.Height, static_cast<int>(p.height()));
            EXPECT_FALSE(image.ImageDesc.Interlace);
            EXPECT_EQ(image.ExtensionBlockCount, 0);
            for (uint32_t y = 0; y < p.height(); ++y)
                for (uint32_t x = 0; x < p.width; ++x)
                    EXPECT_EQ(image.RasterBits[y * p.width + x], p.black(x, y) ? 0 : 1) << x << "," << y;
            DGifCloseFile(g, &error);
        }
        // 87a and 89a: the same file but for the signature.
        ASSERT_EQ(first87.size(), first89.size());
        // Byte 4 holds the differing digit and is the only one left out.
        for (size_t i = 0; i < first87.size(); ++i)
            if (i != 4) {
                EXPECT_EQ(first87[i], first89[i]) << "byte " << i;
            }
    }
    // The option outlives the test, so it is put back to the default for the tests that follow.
    configure_option(0);
}

TEST(GifCodec, ConfigureTakesTheWordAtItsOffsetOnly) {
    configure_option(0x1000);
    EXPECT_EQ(gif_codec::option(), 0x1000);
    // The word takes bytes 36 and 37, so a block of 37 bytes ends in the middle of it and counts
    // as too short.
    const std::array<uint8_t, 37> short_block{};
    gif_codec::configure(short_block.data(), short_block.size());
    EXPECT_EQ(gif_codec::option(), 0);
    // Sets a non-zero value again; without it the null block could not be seen to reset anything.
    configure_option(0x1000);
    gif_codec::configure(nullptr, 0);
    EXPECT_EQ(gif_codec::option(), 0);
}

TEST(GifCodec, InterlacedRowsComeInPassOrder) {
    // Rows of a 10-row image in storage order, by the four passes.
    const uint32_t want[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    // The ten rows fall into passes of 0 and 8, then 4, then 2 and 6, then the odd rows.
    for (uint32_t n = 0; n < 10; ++n) EXPECT_EQ(gif_codec::interlaced_row(n, 10), want[n]) << n;
    // Small images leave some passes empty, and those must be skipped: with two rows the passes
    // from 4 and from 2 have nothing, so the second stored row is row 1.
    EXPECT_EQ(gif_codec::interlaced_row(0, 1), 0u);
    EXPECT_EQ(gif_codec::interlaced_row(1, 2), 1u);
}

TEST(GifCodec, SinkStopsTheLoad) {
    TempDir dir;
    // In the interlaced file the second stored row is row 8, yet the sink must be given rows 0 and
    // 1 before it stops.
    for (const bool interlace : {false, true}) {
        write_with_giflib(dir.path("stop.gif"), odd_picture(), Form{{kBlack, kWhite}, {}, 0, 1, interlace});
        const Loaded l = load(dir.path("stop.gif"), 2);
        EXPECT_EQ(l.load, INKM_ERR_CANCELLED);
        EXPECT_EQ(l.rows.size(), 2u);
    }
}

TEST(GifCodec, LoadRefusesARecordThatNoLongerMatchesTheFile) {
    TempDir dir;
    write_with_giflib(dir.path("a.gif"), kFrame13, Form{{kBlack, kWhite}, {}});
    uint8_t info[INKM_INFO_SIZE];
    ASSERT_EQ(gif_codec::read_header(info, dir.path("a.gif").c_str()), INKM_OK);
    // The file has five rows and the record now claims six, as if the file had been replaced
    // between the two calls.
    le::put16(std::span<uint8_t>(info), INKM_INFO_HEIGHT, 6);
    size_t rows = 0;
    InkmRowSink sink{[](void* c, const uint8_t*, uint16_t) -> uint16_t {
                         ++*static_cast<size_t*>(c);
                         return 1;
                     },
                     &rows};
    EXPECT_EQ(gif_codec::load_rows(info, dir.path("a.gif").c_str(), &sink, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    // The mismatch has to be found before the first row is delivered.
    EXPECT_EQ(rows, 0u);
}

// A GIF89a of one image: screen and image of the given size, a two-colour
// global map, and `data` as its LZW stream (minimum code size 2).
std::vector<uint8_t> handmade_gif(uint16_t width, uint16_t height, bool interlace, std::span<const uint8_t> data) {
    // Written byte by byte, so the size can promise far more than the data holds, which giflib
    // would not produce.
    std::vector<uint8_t> out;
    le::Writer w(out);
    w.tag("GIF89a");
    w.u16(width);
    w.u16(height);
    w.u8(0x80);  // global map of two entries
    w.u8(0);
    w.u8(0);
    const uint8_t map[] = {0, 0, 0, 255, 255, 255};
    w.bytes(map);
    // Image descriptor: the separator, the position 0, 0, the size, and flags with no local map.
    w.u8(0x2C);
    w.u16(0);
    w.u16(0);
    w.u16(width);
    w.u16(height);
    w.u8(interlace ? 0x40 : 0);
    w.u8(2);
    // `data` goes in unchanged, so it has to bring its own sub-block length bytes. No trailer is
    // added, and the file ends where `data` does.
    w.bytes(data);
    return out;
}

TEST(GifCodec, BadAndShortFilesAnswerTheirCodes) {
    TempDir dir;
    write_with_giflib(dir.path("good.gif"), odd_picture(), Form{{kBlack, kWhite}, {}});
    const std::vector<uint8_t> good = bytes_of(dir.path("good.gif"));
    ASSERT_GT(good.size(), 40u);
    const std::vector<uint8_t> cut_signature(good.begin(), good.begin() + 4);
    // The screen takes 13 bytes and the map 6, so 16 bytes stop after the first of the two
    // colours.
    const std::vector<uint8_t> cut_map(good.begin(), good.begin() + 16);
    // The last 8 bytes hold the trailer, the block terminator and the end of the pixel data. The
    // header is whole, so only loading fails.
    const std::vector<uint8_t> cut_data(good.begin(), good.end() - 8);
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'G', 'I', 'F', '!', '!', '!', '!', '!'};
    // 32760 x 32760 promised, one short block of data given and the file ends.
    const uint8_t block[] = {3, 0x44, 0x01, 0x00};
    // At one bit a pixel this size means 134,152,200 bytes of rows. The header is still accepted,
    // since reading it does not look at the pixel data; the load runs out of input.
    const std::vector<uint8_t> lying = handmade_gif(32760, 32760, false, block);
    const std::vector<uint8_t> lying_interlaced = handmade_gif(32760, 32760, true, block);
    // The trailer straight after the screen: no image at all.
    std::vector<uint8_t> no_image(good.begin(), good.begin() + 13 + 6);
    // 0x3B is the GIF trailer.
    no_image.push_back(0x3B);

    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;
        uint16_t header, load;
    };
    const std::vector<uint8_t> empty;
    // Where the header code is an error, the load code is a filler that the loop does not compare.
    const Case cases[] = {
        {"empty", &empty, INKM_ERR_READING, 0},
        {"cut in the signature", &cut_signature, INKM_ERR_READING, 0},
        {"cut in the map", &cut_map, INKM_ERR_READING, 0},
        {"cut in the data", &cut_data, INKM_OK, INKM_ERR_READING},
        {"not a GIF", &text, INKM_ERR_BAD_DATA, 0},
        {"no image", &no_image, INKM_ERR_BAD_DATA, 0},
        {"lying", &lying, INKM_OK, INKM_ERR_READING},
        {"lying, interlaced", &lying_interlaced, INKM_OK, INKM_ERR_READING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.path("bad.gif");
        write_bytes(path, *c.bytes);
        const Loaded l = load(path);
        EXPECT_EQ(l.header, c.header);
        if (c.header == INKM_OK) {
            EXPECT_EQ(l.load, c.load);
        }
    }
    // Nothing in this test writes this name, so opening it fails.
    EXPECT_EQ(load(dir.path("missing.gif")).header, INKM_ERR_OPENING);
}

// A saved picture is an ordinary file: readable by all the umask allows.
TEST(GifCodec, SavedFileHasOrdinaryPermissions) {
    TempDir dir;
    // The umask belongs to the whole process, so it is fixed here for a known result and restored
    // before the first assertion can leave the test.
    const mode_t old = ::umask(022);
    const std::string path = dir.path("perms.gif");
    const uint16_t code = save(path, kFrame13);
    ::umask(old);
    ASSERT_EQ(code, INKM_OK);
    // 0666 with 022 taken away gives 0644. The whole mode is compared, so a file made private to
    // its owner, as temporary files usually are, would fail.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(GifCodec, FailedSaveLeavesNoFile) {
    TempDir dir;
    uint8_t info[INKM_INFO_SIZE] = {};
    const std::span<uint8_t> rec(info);
    le::put16(rec, INKM_INFO_WIDTH, 13);
    le::put16(rec, INKM_INFO_HEIGHT, 5);
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, 2);
    // The source runs dry after two rows.
    const std::array<uint8_t, 2> row{0xAA, 0xFF};
    // Rows 0 and 1 share the same two bytes; from row 2 on the source answers null, although the
    // record promises five.
    InkmRowSource source{[](void* c, uint16_t i) -> const uint8_t* {
                             return i < 2 ? static_cast<const uint8_t*>(c) : nullptr;
                         },
                         const_cast<uint8_t*>(row.data())};
    const std::string path = dir.path("dry.gif");
    EXPECT_EQ(gif_codec::save_rows(info, path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    // The save had already begun, so the codec must have cleaned up after itself.
    EXPECT_FALSE(fs::exists(path));
    // The parent directory does not exist, so the file cannot be created at all, and that has its
    // own code.
    EXPECT_EQ(gif_codec::save_rows(info, dir.path("no/such/dir.gif").c_str(), &source, INKM_FLAGS_PICTURE),
              INKM_ERR_CREATING);
    // 13 pixels take 2 bytes, so a row size of 3 contradicts the width.
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, 3);
    EXPECT_EQ(gif_codec::save_rows(info, path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
}

}  // namespace
