// What each printer kind sends, read back as a printer would: LaserJet
// through a decoder of the PCL escape sequences, PostScript through
// Ghostscript and against the program's text, the driver kind through the
// band calls a test driver records.
#include "printing/output.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/test_machine.h"
#include "printing/printer_driver.h"
#include "state/config_block.h"
#include "tests/support/printer_decoders.h"

namespace {

namespace fs = std::filesystem;

// A picture: rows of bytes, 1 = white, and the rule that made it.
struct Picture {
    uint16_t width = 0, height = 0;
    std::vector<std::vector<uint8_t>> rows;
    bool black(int x, int y) const { return !((rows[y][x / 8] >> (7 - x % 8)) & 1); }
};
Picture make_picture(uint16_t width, uint16_t height, bool (*black)(int x, int y)) {
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row((width + 7) / 8, 0xFF);
        for (int x = 0; x < width; ++x)
            if (black(x, y)) row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        p.rows.push_back(row);
    }
    return p;
}
bool pattern(int x, int y) { return (x * 3 + y * 5) % 7 == 0 || (x > 10 && x < 20 && y > 3 && y < 9); }

struct OutputFixture : ::testing::Test {
    platform::TestMachine tm;
    fs::path dir = fs::temp_directory_path() / ("inkm_print_out_" + std::to_string(getpid()));
    fs::path file = dir / "lpt1.prn";
    std::vector<char> text = std::vector<char>(printing::kTextBufferBytes);

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        tm.machine().printers[0].destination = file.string();
        app::config() = app::shipped_config();
        printing::unload_printer_driver();
    }
    void TearDown() override {
        printing::unload_printer_driver();
        fs::remove_all(dir);
    }

    // Runs begin, every row and end as the job does; the bytes the port got.
    std::string print(const Picture& p, int kind, int copies = 1, uint16_t result = 0) {
        printing::Output o;
        o.kind = kind;
        o.width = p.width;
        o.height = p.height;
        o.bytes_per_row = static_cast<uint16_t>((p.width + 7) / 8);
        o.text = text;
        o.title = "PICTURE.PCX";
        EXPECT_EQ(printing::begin_output(o), 0);
        for (int i = 0; i < p.height; ++i) printing::send_row(o, p.rows[i], i);
        printing::end_output(o, copies, result);
        EXPECT_TRUE(platform::end_printer_job(0)) << tm.machine().printers[0].failure;
        return read(file);
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

using Cmd = test_print::PclCommand;

TEST_F(OutputFixture, LaserJetRasterAtEachResolution) {
    const Picture pic = make_picture(24, 10, pattern);
    const int resolution[] = {75, 100, 150, 300};
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        fs::remove(file);
        const auto commands = test_print::parse_pcl(print(pic, kind, 3));
        ASSERT_TRUE(commands);
        const std::vector<Cmd> head(commands->begin(), commands->begin() + 5);
        EXPECT_EQ(head, (std::vector<Cmd>{{"E", 0, {}}, {"*tR", resolution[kind], {}}, {"*pX", 20, {}},
                                          {"*pY", 20, {}}, {"*rA", 1, {}}}));
        const std::vector<Cmd> tail(commands->end() - 3, commands->end());
        EXPECT_EQ(tail, (std::vector<Cmd>{{"*rB", 0, {}}, {"&lX", 3, {}}, {"", 0x0C, {}}}));
        const test_print::Dots dots = test_print::pcl_raster(*commands);
        ASSERT_EQ(dots.height, pic.height);
        ASSERT_EQ(dots.width, pic.width);
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x) ASSERT_EQ(dots.at(x, y), pic.black(x, y)) << x << "," << y;
        for (const Cmd& c : *commands)
            if (c.name == "*bW") {
                EXPECT_EQ(c.value, 3);
            }
    }
}

TEST_F(OutputFixture, LaserJetWhiteRowIsZeroBytesAndAStoppedJobResets) {
    const Picture white = make_picture(16, 3, [](int, int) { return false; });
    const auto commands = test_print::parse_pcl(print(white, 3, 1, 6));
    ASSERT_TRUE(commands);
    int rows = 0;
    for (const Cmd& c : *commands) {
        if (c.name != "*bW") continue;
        ++rows;
        EXPECT_EQ(c.data, std::vector<uint8_t>(2, 0x00));
    }
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(commands->back(), (Cmd{"E", 0, {}}));  // the reset drops the page: no end of raster, no form feed
    for (const Cmd& c : *commands) EXPECT_NE(c.name, "*rB");
    // The rows the job sent from are still white.
    for (const auto& row : white.rows) EXPECT_EQ(row, std::vector<uint8_t>(2, 0xFF));
}

// The program text, line by line as the printer language prescribes it.
TEST_F(OutputFixture, PostScriptProgramFor640By480At300Dpi) {
    Picture pic = make_picture(640, 480, [](int x, int y) { return x == y; });
    const std::string out = print(pic, 7, 2);
    // The comments first: the picture spans 153.85 x 115.38 points from (25, 50).
    const std::string header =
        "%!PS-Adobe-3.0\r\n%%Creator: Inkwellington\r\n%%Title: PICTURE.PCX\r\n"
        "%%BoundingBox: 25 50 179 166\r\n%%Pages: 1\r\n%%EndComments\r\n"
        "/bytes 80 def\r\n/width 640 def\r\n/height 480 def\r\n"
        "/pixwidth 153.846154 def\r\n/pixheight 115.384615 def\r\n"
        "/picstr bytes string def\r\n/dopic {\r\ngsave width height 1\r\n[width 0 0 height neg 0 height]\r\n"
        "{currentfile picstr readhexstring pop}\r\nimage grestore } def\r\n/showname {\r\n"
        "/Courier findfont 12 scalefont setfont\r\n20 20 moveto () show\r\n} def\r\nshowname\r\n"
        "25 50 translate pixwidth pixheight scale\r\ndopic\r\n";
    ASSERT_EQ(out.substr(0, header.size()), header);
    const std::string end = "/#copies 2 def\r\nshowpage\r\n/#copies 1 def\r\n";
    ASSERT_GT(out.size(), header.size() + end.size());
    EXPECT_EQ(out.substr(out.size() - end.size()), end);
    // Every row: three lines of 64, 64 and 32 hex digits, upper case, the
    // picture's bytes as they are (1 white).
    std::string data = out.substr(header.size(), out.size() - header.size() - end.size());
    for (int y = 0; y < 480; ++y) {
        std::string want_row;
        char hex[3];
        for (uint8_t b : pic.rows[y]) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            want_row += hex;
        }
        const std::string want = want_row.substr(0, 64) + "\r\n" + want_row.substr(64, 64) + "\r\n" +
                                 want_row.substr(128, 32) + "\r\n";
        ASSERT_EQ(data.substr(static_cast<size_t>(y) * want.size(), want.size()), want) << "row " << y;
    }
    EXPECT_EQ(data.size(), 480u * (64 + 64 + 32 + 6));
}

TEST_F(OutputFixture, PostScriptRowOf64BytesEndsInAnEmptyLine) {
    const Picture pic = make_picture(512, 1, [](int, int) { return false; });
    const std::string out = print(pic, 4);
    const std::string row = std::string(64, 'F') + "\r\n" + std::string(64, 'F') + "\r\n\r\n";
    EXPECT_NE(out.find("dopic\r\n" + row + "/#copies 1 def"), std::string::npos);
}

TEST_F(OutputFixture, PostScriptStoppedJobSendsTwoInterruptsASecondApart) {
    const Picture pic = make_picture(8, 2, pattern);
    const uint32_t before = platform::clock_ms();
    const std::string out = print(pic, 5, 1, 6);
    EXPECT_GE(platform::clock_ms() - before, 3000u);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.substr(out.size() - 2), "\x03\x03");
    EXPECT_EQ(out.find("showpage"), std::string::npos);
}

// Ghostscript, a peer no one here wrote, renders the program at 72 x D dpi,
// where one picture pixel is one device pixel (the image is scaled to
// width / D points). The divisors make the resolutions fractional (74.88,
// 100.08, 149.76, 299.52), which Ghostscript takes as they are; the page
// offset of the translate (25 D, 50 D device pixels) is then fractional
// too, so the picture is looked for within a pixel of where it must be,
// and must match there exactly, with nothing else inked on the page.
TEST_F(OutputFixture, GhostscriptRendersEachPostScriptKindPixelForPixel) {
    if (std::system("gs --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript (gs) is not installed";
    const Picture pic = make_picture(48, 30, pattern);
    int black = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) black += pic.black(x, y);
    for (int kind = 4; kind < 8; ++kind) {
        SCOPED_TRACE(kind);
        fs::remove(file);
        print(pic, kind);
        const double d = printing::postscript_divisor(kind);
        char resolution[32];
        std::snprintf(resolution, sizeof resolution, "%.2f", 72 * d);
        const fs::path pbm = dir / "page.pbm";
        const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pbmraw -r" + std::string(resolution) +
                                    " -sOutputFile=" + pbm.string() + " " + file.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const auto page = test_print::parse_pbm(read(pbm));
        ASSERT_TRUE(page);
        const int inked = static_cast<int>(std::count(page->ink.begin(), page->ink.end(), 1));
        EXPECT_EQ(inked, black);
        // Where the translate puts the picture's top-left corner (PostScript's y runs up).
        const double left = 25 * d, top = page->height - (50 * d + pic.height);
        bool found = false;
        for (int oy = static_cast<int>(std::floor(top)) - 1; oy <= static_cast<int>(std::ceil(top)) + 1 && !found; ++oy)
            for (int ox = static_cast<int>(std::floor(left)) - 1; ox <= static_cast<int>(std::ceil(left)) + 1 && !found; ++ox) {
                bool same = true;
                for (int y = 0; y < pic.height && same; ++y)
                    for (int x = 0; x < pic.width && same; ++x) same = page->at(ox + x, oy + y) == pic.black(x, y);
                found = same;
            }
        EXPECT_TRUE(found) << "the picture is not on the page near (" << left << ", " << top << ")";
    }
}

// A test driver that records its calls.
struct Recorded {
    uint16_t width = 0, height = 0, bytes_per_row = 0;
    const uint8_t* config = nullptr;
    std::vector<std::vector<uint8_t>> bands;
    int finishes = 0;
};
Recorded g_recorded;
constexpr uint16_t kTestBand = 8;

TEST_F(OutputFixture, DriverGetsBandsAndTheLastOneFilledUpWithWhite) {
    g_recorded = {};
    printing::set_printer_driver_for_test(
        {[](uint16_t w, uint16_t h, uint16_t bpr, const uint8_t* config, const char* empty) {
             g_recorded.width = w;
             g_recorded.height = h;
             g_recorded.bytes_per_row = bpr;
             g_recorded.config = config;
             EXPECT_STREQ(empty, "");
         },
         [](const uint8_t* band) { g_recorded.bands.emplace_back(band, band + kTestBand * 2); },
         [] { ++g_recorded.finishes; }, kTestBand, "Recorder"});
    const Picture pic = make_picture(16, 20, pattern);
    print(pic, printing::kDriverKind);
    EXPECT_EQ(g_recorded.width, 16);
    EXPECT_EQ(g_recorded.height, 20);
    EXPECT_EQ(g_recorded.bytes_per_row, 2);
    EXPECT_EQ(g_recorded.config, app::config().bytes.data());
    EXPECT_EQ(g_recorded.finishes, 1);
    ASSERT_EQ(g_recorded.bands.size(), 3u);
    for (int band = 0; band < 3; ++band)
        for (int r = 0; r < kTestBand; ++r) {
            const int y = band * kTestBand + r;
            const std::vector<uint8_t> got(g_recorded.bands[band].begin() + 2 * r,
                                           g_recorded.bands[band].begin() + 2 * r + 2);
            EXPECT_EQ(got, y < 20 ? pic.rows[y] : std::vector<uint8_t>(2, 0xFF)) << "row " << y;
        }
}

TEST_F(OutputFixture, DriverKindWithoutDriverOrBandBufferSendsNothing) {
    printing::Output o;
    o.kind = printing::kDriverKind;
    o.width = 16;
    o.height = 4;
    o.bytes_per_row = 2;
    o.text = text;
    EXPECT_EQ(printing::begin_output(o), 12);  // "Bad driver"
    printing::set_printer_driver_for_test({[](uint16_t, uint16_t, uint16_t, const uint8_t*, const char*) { FAIL(); },
                                           [](const uint8_t*) { FAIL(); }, [] {}, 255, "Big"});
    tm.machine().heap.set_size(64 * 1024);  // less than the band's 255 rows of 1000 bytes
    o.bytes_per_row = 1000;
    EXPECT_EQ(printing::begin_output(o), 7);  // "Error allocating memory"
    EXPECT_TRUE(platform::end_printer_job(0));
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
