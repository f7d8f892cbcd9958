// Cross-checks with programs written elsewhere: files the driver saves decode
// in netpbm (pcxtoppm) and ImageMagick to exactly the picture, and files they
// make load with exactly their pixels. Every expectation is the picture the
// test drew. A missing tool skips the check.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>

#include "drivers/formats/pcx/codec.h"
#include "drivers/formats/pcx/test_support.h"

namespace {

using namespace pcx_test;

// ImageMagick by its own path: the first convert on PATH may be another program.
const std::string kConvert = "/usr/bin/convert";

// Only exit status 0 counts as success. The error redirection is appended last, so a command may
// already carry its own "> file" for standard output.
bool run(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// The shell's "command -v" accepts a bare name looked up on PATH as well as a full path such as
// kConvert.
bool have(const std::string& tool) {
    return run("command -v " + tool + " >/dev/null");
}

// Single quotes keep spaces and shell characters in the path literal; the path itself must not
// contain a single quote.
std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// PBM as the peers read it: raw bits, 1 black.
void write_pbm(const std::string& path, const Picture& p) {
    const size_t w = width_of(p);
    Bytes out;
    // The newline after the height is the single whitespace the format wants before the raster, so
    // nothing may be added after it.
    const std::string head = "P4\n" + std::to_string(w) + " " + std::to_string(p.size()) + "\n";
    out.insert(out.end(), head.begin(), head.end());
    for (const auto& text : p) {
        // Starts all white, as 0 is white here, the reverse of the program's rows. "#.#" becomes
        // A0, with the five spare bits left 0.
        Bytes row((w + 7) / 8, 0);
        for (size_t x = 0; x < w; ++x)
            if (text[x] == '#') row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
        out.insert(out.end(), row.begin(), row.end());
    }
    write_file(path, out);
}

// Reads P4, P5 or P6: black '#', white '.', anything else '?'.
std::optional<Picture> read_pnm(const std::string& path) {
    // A file that could not be opened comes back empty and is turned away by the size check below.
    const Bytes b = read_file(path);
    size_t pos = 0;
    // Reads the next decimal number of the header, first passing over whitespace and comments that
    // run from '#' to the end of the line. No digit at that point, or the end of the file, gives
    // nullopt.
    auto token = [&]() -> std::optional<unsigned long> {
        while (pos < b.size() && (std::isspace(b[pos]) || b[pos] == '#')) {
            if (b[pos] == '#')
                while (pos < b.size() && b[pos] != '\n') ++pos;
            else
                ++pos;
        }
        size_t start = pos;
        unsigned long v = 0;
        while (pos < b.size() && std::isdigit(b[pos])) v = v * 10 + (b[pos++] - '0');
        if (pos == start) return std::nullopt;
        return v;
    };
    if (b.size() < 2 || b[0] != 'P') return std::nullopt;
    const char kind = static_cast<char>(b[1]);
    pos = 2;
    // The two initialisers run left to right, which is what makes the first number the width.
    const auto w = token(), h = token();
    if (!w || !h) return std::nullopt;
    unsigned long maxval = 1;
    // P4 has no maximum value in its header. Asking for a token there would skip or consume raster
    // bytes that happen to look like whitespace or digits.
    if (kind != '4') {
        const auto m = token();
        if (!m) return std::nullopt;
        maxval = *m;
    }
    ++pos;  // the one whitespace before the raster
    const size_t channels = kind == '6' ? 3 : 1;
    // Samples take two bytes, high byte first, once the maximum exceeds 255.
    const size_t sample = maxval > 255 ? 2 : 1;
    Picture p(*h, std::string(*w, '?'));
    for (size_t y = 0; y < *h; ++y) {
        for (size_t x = 0; x < *w; ++x) {
            if (kind == '4') {
                // Bitmap rows are padded to whole bytes. At width 13 a row takes 2 bytes, so pixel
                // x = 9, y = 1 is in byte pos + 2 + 1, at bit 6.
                const size_t at = pos + y * ((*w + 7) / 8) + x / 8;
                if (at >= b.size()) return std::nullopt;
                p[y][x] = (b[at] >> (7 - x % 8)) & 1 ? '#' : '.';
                continue;
            }
            bool black = true, white = true;
            for (size_t c = 0; c < channels; ++c) {
                const size_t at = pos + ((y * *w + x) * channels + c) * sample;
                if (at + sample > b.size()) return std::nullopt;
                const unsigned long v = sample == 2 ? (b[at] << 8 | b[at + 1]) : b[at];
                // A pixel is black or white only if all its channels agree. Red, 255 0 0, is
                // neither and becomes '?', which no drawn picture contains, so a wrong colour
                // shows up as a mismatch.
                black = black && v == 0;
                white = white && v == maxval;
            }
            p[y][x] = black ? '#' : white ? '.' : '?';
        }
    }
    return p;
}

// The picture a load delivered, as text.
std::optional<Picture> load_picture(const std::string& path, uint16_t* depth = nullptr) {
    std::array<uint8_t, INKM_INFO_SIZE> info{};
    if (pcx::read_header(info.data(), path.c_str()) != INKM_OK) return std::nullopt;
    // Stored before the one-bit check, so a caller learns the depth of a file that is then
    // refused. If the header cannot be read, the caller's value stays as it was.
    if (depth) *depth = le::get16(info, INKM_INFO_BITS_PER_PIXEL).value_or(0);
    if (le::get16(info, INKM_INFO_BITS_PER_PIXEL) != 1) return std::nullopt;
    const uint16_t w = le::get16(info, INKM_INFO_WIDTH).value_or(0);
    Collector rows;
    // The collector copies this many bytes per row, so it has to be the length the driver delivers
    // for this width.
    rows.row_size = (w + 7u) / 8u;
    const InkmRowSink sink = rows.sink();
    if (pcx::load_rows(info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE) != INKM_OK)
        return std::nullopt;
    Picture p;
    for (const auto& row : rows.rows) {
        // In the program's rows a clear bit is black. Only the first w bits are looked at, so the
        // padding bits are not checked here.
        std::string text(w, '.');
        for (size_t x = 0; x < w; ++x)
            if (!((row[x / 8] >> (7 - x % 8)) & 1)) text[x] = '#';
        p.push_back(text);
    }
    return p;
}

// The source points at the local feeder, which therefore has to outlive the save. The driver's
// result code is passed straight back.
uint16_t save_picture(const std::string& path, const Picture& p) {
    auto info = save_record(width_of(p), static_cast<uint16_t>(p.size()));
    Feeder feeder{rows_of(p), {}, -1};
    const InkmRowSource source = feeder.source();
    return pcx::save_rows(info.data(), path.c_str(), &source, INKM_FLAGS_PICTURE);
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits.
struct PictureCase {
    const char* name;
    Picture picture;
};
// GoogleTest finds this by argument type and prints the name rather than the raw bytes of the
// case.
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

// At 25 bytes a row, the first two rows are one repeated byte each. The third changes colour
// inside a byte: 12 black bytes, then 0F, then 12 white ones.
Picture long_runs() {
    return {std::string(200, '#'), std::string(200, '.'),
            std::string(100, '#') + std::string(100, '.')};
}

// Widths 1, 5, 13 and 37 leave spare bits in the last byte, while 16 and 200 fill it. Row lengths
// are both odd (1, 5, 25 bytes) and even (2).
const PictureCase kPictures[] = {
    {"Width13", {"#...........#", ".#.#.#.#.#.#.", "#############"}},
    {"OneWide", {"#", ".", "#", "#", "."}},
    {"Width16", {"################", "#..............#"}},
    {"Speckled37x9", speckled(37, 9, 1)},
    {"LongRuns", long_runs()},
    {"AllWhite", Picture(2, std::string(5, '.'))},
    {"AllBlack", Picture(2, std::string(5, '#'))},
};

// GoogleTest builds a new fixture for each test, so each one gets its own folder, removed when the
// fixture is destroyed.
class PcxPeer : public testing::TestWithParam<PictureCase> {
  protected:
    void need(const std::string& tool) {
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    const Picture& picture() const { return GetParam().picture; }
    TempDir dir_;
};

TEST_P(PcxPeer, SavedFileDecodesInNetpbm) {
    need("pcxtoppm");
    const std::string pcx = dir_.path("OUT.PCX"), ppm = dir_.path("out.ppm");
    ASSERT_EQ(save_picture(pcx, picture()), INKM_OK);
    ASSERT_TRUE(run("pcxtoppm " + quoted(pcx) + " > " + quoted(ppm)));
    // read_pnm answers nullopt for output it cannot parse, and that never equals a picture, so
    // broken output fails here as well.
    EXPECT_EQ(read_pnm(ppm), picture());
}

TEST_P(PcxPeer, SavedFileDecodesInImageMagick) {
    need(kConvert);
    const std::string pcx = dir_.path("OUT.PCX"), ppm = dir_.path("out.ppm");
    ASSERT_EQ(save_picture(pcx, picture()), INKM_OK);
    // The ppm: prefix fixes the output format whatever the file is called, and -depth 8 asks for
    // one-byte samples.
    ASSERT_TRUE(run(kConvert + " " + quoted(pcx) + " -depth 8 ppm:" + quoted(ppm)));
    EXPECT_EQ(read_pnm(ppm), picture());
}

// The input is drawn by write_pbm and encoded by the tool, so the driver's own save plays no part
// and cannot hide a matching mistake in its load.
TEST_P(PcxPeer, NetpbmFileLoads) {
    need("ppmtopcx");
    const std::string pbm = dir_.path("in.pbm"), pcx = dir_.path("IN.PCX");
    write_pbm(pbm, picture());
    ASSERT_TRUE(run("ppmtopcx " + quoted(pbm) + " > " + quoted(pcx)));
    EXPECT_EQ(load_picture(pcx), picture());
}

// Four planes are requested for a picture of two colours. load_picture yields a picture only when
// the header is reported as one bit per pixel, so the test expects that here, whereas
// PcxPeerColour expects a four-colour picture made with the same option to be refused.
TEST_P(PcxPeer, NetpbmSixteenColourFileLoads) {
    need("ppmtopcx");
    const std::string pbm = dir_.path("in.pbm"), pcx = dir_.path("IN.PCX");
    write_pbm(pbm, picture());
    ASSERT_TRUE(run("ppmtopcx -planes 4 " + quoted(pbm) + " > " + quoted(pcx)));
    EXPECT_EQ(load_picture(pcx), picture());
}

// ImageMagick writes 1-bit files only for a two-colour palette image, such
// as a GIF; its palette order follows the GIF's. Both orders load right.
TEST_P(PcxPeer, ImageMagickFileLoads) {
    need("pamtogif");
    need(kConvert);
    const std::string pbm = dir_.path("in.pbm"), gif = dir_.path("in.gif"),
                      pcx = dir_.path("IN.PCX");
    write_pbm(pbm, picture());
    ASSERT_TRUE(run("pamtogif " + quoted(pbm) + " > " + quoted(gif)));
    ASSERT_TRUE(run(kConvert + " " + quoted(gif) + " " + quoted(pcx)));
    // Byte 3 of the header is the bits per pixel of a plane. Checking it first separates a tool
    // that chose another format from a driver that failed to load; at() throws if the file is too
    // short.
    ASSERT_EQ(read_file(pcx).at(3), 1) << "not a 1-bit file";
    EXPECT_EQ(load_picture(pcx), picture());
}

TEST_P(PcxPeer, ImageMagickFileWithWhiteFirstLoads) {
    need(kConvert);
    const std::string pbm = dir_.path("in.pbm"), gif = dir_.path("in.gif"),
                      pcx = dir_.path("IN.PCX");
    write_pbm(pbm, picture());
    // The picture is inverted on the way into the GIF and again on the way out, so the pixels end
    // up as drawn and the expected picture is unchanged.
    ASSERT_TRUE(run(kConvert + " " + quoted(pbm) + " -negate " + quoted(gif)));
    ASSERT_TRUE(run(kConvert + " " + quoted(gif) + " -negate " + quoted(pcx)));
    ASSERT_EQ(read_file(pcx).at(3), 1) << "not a 1-bit file";
    EXPECT_EQ(load_picture(pcx), picture());
}

// Test names end in the case's name, as in Pictures/PcxPeer.NetpbmFileLoads/Width13.
INSTANTIATE_TEST_SUITE_P(Pictures, PcxPeer, testing::ValuesIn(kPictures), ByName{});

// Colour files are reported with their depth, and load rows refuses them too.
struct ColourCase {
    const char* name;
    const char* tool;
    std::string command;  // IN and OUT stand for the input and output files
};
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxPeerColour : public testing::TestWithParam<ColourCase> {};

TEST_P(PcxPeerColour, IsTooManyColours) {
    const ColourCase& c = GetParam();
    if (!have(c.tool)) GTEST_SKIP() << c.tool << " is not installed";
    TempDir dir;
    const std::string in = dir.path("in.ppm"), out = dir.path("OUT.PCX");
    // Red, black, white, blue: four colours.
    const std::string head = "P6\n4 1\n255\n";
    Bytes ppm(head.begin(), head.end());
    for (int v : {255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 255})
        ppm.push_back(static_cast<uint8_t>(v));
    write_file(in, ppm);
    std::string command = c.command;
    // IN has to be the first "IN" in the command. Its path then stands before OUT, so that path,
    // which includes the case's name through TempDir, must not contain "OUT" in capitals. A
    // command lacking either word makes replace throw.
    command.replace(command.find("IN"), 2, quoted(in));
    command.replace(command.find("OUT"), 3, quoted(out));
    ASSERT_TRUE(run(command));
    // The depth the file's header states: bits per pixel times planes.
    const Bytes file = read_file(out);
    // Covers the fixed 128-byte header, so the reads at 3 and 65 are in range.
    ASSERT_GE(file.size(), 128u);
    // Three planes of 8 bits give 24. The check that follows makes sure the tool really wrote a
    // colour file, without which a refusal would prove nothing.
    const unsigned depth = file[3] * file[65];
    ASSERT_GT(depth, 1u);
    std::array<uint8_t, INKM_INFO_SIZE> info{};
    ASSERT_EQ(pcx::read_header(info.data(), out.c_str()), INKM_OK);
    EXPECT_EQ(le::get16(info, INKM_INFO_BITS_PER_PIXEL), depth);
    // The row size stays 0 because no row should come. A stray call would still append an empty
    // row, so the final check notices it.
    Collector rows;
    const InkmRowSink sink = rows.sink();
    EXPECT_EQ(pcx::load_rows(info.data(), out.c_str(), &sink, INKM_FLAGS_PICTURE),
              INKM_ERR_TOO_MANY_COLOURS);
    EXPECT_TRUE(rows.rows.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, PcxPeerColour,
    testing::Values(ColourCase{"NetpbmTwoPlanes", "ppmtopcx", "ppmtopcx IN > OUT"},
                    ColourCase{"NetpbmSixteenColours", "ppmtopcx", "ppmtopcx -planes 4 IN > OUT"},
                    ColourCase{"NetpbmTrueColour", "ppmtopcx", "ppmtopcx -24bit IN > OUT"},
                    ColourCase{"ImageMagick", "/usr/bin/convert", "/usr/bin/convert IN OUT"}),
    ByName{});

// A black-and-white picture that ImageMagick stores as true colour (what it
// does for a grey image such as a PBM) is refused, not turned into one bit.
TEST(PcxPeerTrueColour, ImageMagickGreyPictureIsTrueColour) {
    if (!have(kConvert)) GTEST_SKIP() << kConvert << " is not installed";
    TempDir dir;
    const std::string pbm = dir.path("in.pbm"), pcx = dir.path("IN.PCX");
    write_pbm(pbm, {"#.#", ".#."});
    ASSERT_TRUE(run(kConvert + " " + quoted(pbm) + " " + quoted(pcx)));
    // Starts at 0 so that an unreadable header, which also gives nullopt, cannot pass for a
    // refusal at depth 24.
    uint16_t depth = 0;
    EXPECT_EQ(load_picture(pcx, &depth), std::nullopt);
    EXPECT_EQ(depth, 24);
}

}  // namespace
