// The MacPaint codec: PackBits, MacBinary recognition, the files it saves
// (checked byte by byte against the format) and the files it loads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/formats/macpaint/codec.h"
#include "drivers/support/packbits.h"
#include "drivers/support/test_support.h"
#include "state/tables.h"

namespace {

using namespace driver_test;
using macpaint::kHeight;
using macpaint::kLineBytes;
using macpaint::kWidth;

// Serves both as the length of the MacBinary header and as the unit to which the forks behind it
// are padded.
constexpr size_t kMb = macpaint::kMacBinarySize;

// Goes through configure with a block holding the word at its real offset, as the program would.
// The codec keeps the value for later saves, so it outlasts the call and the test unless it is
// reset.
void set_option(uint16_t value) {
    const auto block = config_with(macpaint::kConfigMacbinaryOption, value);
    macpaint::configure(block.data(), block.size());
}

// Resets the option after each test: the codec keeps it between calls.
class MacPaint : public testing::Test {
  protected:
    void TearDown() override { set_option(0); }
    TempDir dir;
};

// ---- PackBits ------------------------------------------------------------

struct PackCase {
    const char* name;
    Bytes line;
    Bytes packed;
};
// GoogleTest finds this by argument type and prints the case's name in messages in place of the
// raw bytes of the struct.
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

Bytes repeat(size_t n, uint8_t v) {
    return Bytes(n, v);
}

// Takes `a` by value, so the caller's bytes stay as they were.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PackLine : public testing::TestWithParam<PackCase> {};

// Calls the packer directly, so a line may have a length other than the 72 bytes of a MacPaint
// line.
TEST_P(PackLine, PacksAsPackBitsDoes) {
    EXPECT_EQ(driver_support::pack_bits(GetParam().line), GetParam().packed);
}

// A packet's first byte n up to 127 announces n + 1 literal bytes; for a run of n equal bytes it
// is 257 - n. So 72 zeros give 257 - 72 = 0xB9, and a run of 130 splits into 128 (0x81) and 2
// (0xFF). A pair inside a literal stays there: {1, 2, 2, 3} takes 5 bytes as one literal but 6
// when split around the pair. A run of three is worth its own packet.
INSTANTIATE_TEST_SUITE_P(
    Lines, PackLine,
    testing::Values(PackCase{"white_line", repeat(72, 0), {0xB9, 0x00}},
                    PackCase{"literal", {1, 2, 3}, {0x02, 1, 2, 3}},
                    PackCase{"pair", {0xAA, 0xAA}, {0xFF, 0xAA}},
                    PackCase{"literal_then_run", {1, 2, 2, 2}, {0x00, 1, 0xFE, 2}},
                    PackCase{"pair_inside_literal", {1, 2, 2, 3}, {0x03, 1, 2, 2, 3}},
                    // A run longer than one packet holds (128).
                    PackCase{"long_run", repeat(130, 0x55), {0x81, 0x55, 0xFF, 0x55}},
                    PackCase{"long_literal",
                             [] {
                                 // The values 0 to 129 all differ, so no run can form and only the
                                 // length limit splits the line.
                                 Bytes b;
                                 for (int i = 0; i < 130; ++i) b.push_back(static_cast<uint8_t>(i));
                                 return b;
                             }(),
                             [] {
                                 // 0x7F announces the 128 literals that fill a packet; the two
                                 // bytes left over, 128 and 129, follow behind 0x01.
                                 Bytes b{0x7F};
                                 for (int i = 0; i < 128; ++i) b.push_back(static_cast<uint8_t>(i));
                                 b.insert(b.end(), {0x01, 128, 129});
                                 return b;
                             }()}),
    ByName{});

TEST(MacPaintCrc, IsCrc16Xmodem) {
    // The catalogued check value of CRC-16/XMODEM.
    const std::string check = "123456789";
    // The other tests build and check headers with this same function, so an error in it would
    // cancel out there. This fixed value is what ties it to the standard.
    EXPECT_EQ(macpaint::crc16_xmodem({reinterpret_cast<const uint8_t*>(check.data()), check.size()}),
              0x31C3);
}

// ---- MacBinary recognition -------------------------------------------------

struct ForkCase {
    const char* name;
    Bytes head;
    uint64_t file_size;
    uint64_t begin, end;
};
void PrintTo(const ForkCase& c, std::ostream* os) { *os << c.name; }

// Builds a header for a file named PIC.MAC: name length at 1, name from 2, type at 65, big-endian
// data length at 83. `type` needs at least four characters, as four are copied. The length is
// stored as given, so a case can let it lie.
Bytes macbinary_head(const std::string& type, uint32_t data_length, bool crc) {
    Bytes h(kMb, 0);
    h[1] = 7;
    std::memcpy(h.data() + 2, "PIC.MAC", 7);
    std::memcpy(h.data() + 65, type.data(), 4);
    put_be32(h, 83, data_length);
    // Comes last because the CRC covers bytes 0 to 123; a byte changed there afterwards makes it
    // stale. It is stored high byte first. Without `crc` the two bytes stay zero.
    if (crc) {
        const uint16_t c = macpaint::crc16_xmodem({h.data(), 124});
        h[124] = static_cast<uint8_t>(c >> 8);
        h[125] = static_cast<uint8_t>(c);
    }
    return h;
}

// The version is a big-endian long, so a small value sits in byte 3 and bytes 0 to 2 are zero. The
// zero in byte 1 would be an empty MacBinary name, which the recognition rule refuses.
Bytes bare_head(uint8_t version) {
    Bytes h(kMb, 0);
    h[3] = version;
    // The first patterns of a real header: nonzero bytes where MacBinary
    // keeps its type and lengths.
    for (size_t i = 4; i < kMb; ++i) h[i] = static_cast<uint8_t>(i * 37);
    h[1] = 0;
    return h;
}

// Changes one byte of a copy, so a case can break a single condition of an otherwise good header.
// `at` must lie within the bytes.
Bytes with(Bytes b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
}

class LocateFork : public testing::TestWithParam<ForkCase> {};

// The file size is passed as a number beside the head, so no file is needed and the two can be
// combined freely.
TEST_P(LocateFork, FindsTheDataFork) {
    const auto& c = GetParam();
    const auto fork = macpaint::locate_fork(c.head, c.file_size);
    EXPECT_EQ(fork.begin, c.begin);
    EXPECT_EQ(fork.end, c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, LocateFork,
    testing::Values(
        // Bare files, whatever their patterns look like.
        ForkCase{"bare_version_0", bare_head(0), 4000, 0, 4000},
        ForkCase{"bare_version_2", bare_head(2), 4000, 0, 4000},
        ForkCase{"bare_version_2_with_pntg_pattern",
                 [] {
                     // Type and zero bytes all look like MacBinary here, so only the zero name
                     // length in byte 1 keeps the file bare.
                     Bytes h = bare_head(2);
                     std::memcpy(h.data() + 65, "PNTG", 4);
                     h[74] = h[82] = 0;
                     return h;
                 }(),
                 4000, 0, 4000},
        // MacBinary, by type, by CRC or by a plausible length.
        ForkCase{"pntg_length_fits", macbinary_head("PNTG", 1000, false), 1200, kMb, kMb + 1000},
        ForkCase{"pntg_length_lies", macbinary_head("PNTG", 999999, false), 1200, kMb, 1200},
        ForkCase{"other_type_crc", macbinary_head("????", 999999, true), 1200, kMb, 1200},
        ForkCase{"other_type_length_fits", macbinary_head("????", 1000, false), 1200, kMb,
                 kMb + 1000},
        ForkCase{"other_type_nothing_fits", macbinary_head("????", 100, false), 1200, 0, 1200},
        // Headers that cannot be MacBinary.
        ForkCase{"byte_0_set", with(macbinary_head("PNTG", 1000, true), 0, 1), 1200, 0, 1200},
        ForkCase{"name_too_long", with(macbinary_head("PNTG", 1000, false), 1, 64), 1200, 0, 1200},
        ForkCase{"byte_74_set", with(macbinary_head("PNTG", 1000, false), 74, 1), 1200, 0, 1200},
        ForkCase{"byte_82_set", with(macbinary_head("PNTG", 1000, false), 82, 1), 1200, 0, 1200},
        ForkCase{"too_short_for_both", macbinary_head("PNTG", 512, false), kMb + 511, 0, kMb + 511},
        ForkCase{"head_cut", Bytes(10, 0), 10, 0, 10}),
    ByName{});

// ---- Saving ---------------------------------------------------------------

// A picture 13 x 5 whose pixels touch every edge.
const Picture kSmall{"#...........#", ".#.#.#.#.#.#.", "######.######", "#...........#",
                     "..#.......#.."};

// Returns save_rows' own code so that callers can check it. `source` refers back to `feeder`,
// which must therefore live through the call; the -1 means that no row is made to fail.
uint16_t save(const std::string& path, const Picture& p, uint16_t width, uint16_t height) {
    auto record = save_record(width, height);
    Feeder feeder{rows_of(p, width, height), {}, -1};
    const InkmRowSource source = feeder.source();
    return macpaint::save_rows(record.data(), path.c_str(), &source, INKM_FLAGS_PICTURE);
}

// The 720 lines of a data fork, each decoded on its own, as rows of the
// program (1 white); empty if a line's packets do not end with it.
std::vector<Bytes> lines_of_fork(const Bytes& fork) {
    // unpack_line moves `at` past the packets it read, so each line starts where the previous one
    // ended. The fork must hold at least the 512 header bytes that are skipped first.
    std::vector<Bytes> rows;
    size_t at = macpaint::kHeaderSize;
    for (size_t y = 0; y < kHeight; ++y) {
        auto line = unpack_line(fork, at, kLineBytes);
        if (!line) return {};
        // The file stores black as 1 and the program stores white as 1, so the bits are inverted
        // before rows are compared.
        for (auto& b : *line) b = static_cast<uint8_t>(~b);
        rows.push_back(*line);
    }
    return rows;
}

// `macbinary` tells whether a file saved under `option` should begin with the 128-byte header.
struct OptionCase {
    const char* name;
    uint16_t option;
    bool macbinary;
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class MacPaintSave : public MacPaint, public testing::WithParamInterface<OptionCase> {};

// Checks the file from the outside in: the MacBinary header if one is due, then the fork's own
// header, then the lines. `fork` starts as the whole file and is cut down to the data fork only
// when a header precedes it.
TEST_P(MacPaintSave, WritesTheFormat) {
    set_option(GetParam().option);
    const std::string path = dir.path("PIC.MAC");
    ASSERT_EQ(save(path, kSmall, 13, 5), INKM_OK);
    const Bytes file = read_file(path);
    Bytes fork = file;
    if (GetParam().macbinary) {
        ASSERT_GE(file.size(), kMb + macpaint::kHeaderSize);
        EXPECT_EQ(file.size() % kMb, 0u) << "forks are padded to 128 bytes";
        EXPECT_EQ(file[0], 0);
        EXPECT_EQ(file[1], 7);
        EXPECT_EQ(std::string(file.begin() + 2, file.begin() + 9), "PIC.MAC");
        EXPECT_EQ(std::string(file.begin() + 65, file.begin() + 69), "PNTG");
        EXPECT_EQ(std::string(file.begin() + 69, file.begin() + 73), "MPNT");
        EXPECT_EQ(file[74], 0);
        EXPECT_EQ(file[82], 0);
        EXPECT_EQ(be32(file, 87), 0u) << "no resource fork";
        EXPECT_EQ(file[122], 129);
        EXPECT_EQ(file[123], 129);
        const uint16_t crc = macpaint::crc16_xmodem({file.data(), 124});
        EXPECT_EQ(file[124], crc >> 8);
        EXPECT_EQ(file[125], crc & 0xFF);
        const uint32_t length = be32(file, 83);
        ASSERT_LE(kMb + length, file.size());
        // Together with the check above, this allows less than 128 bytes of padding. A fork of
        // 3000 bytes ends at 3128 and the file at 3200, which is below 3128 + 128; a needless
        // extra block would fail.
        EXPECT_GT(kMb + length + kMb, file.size());
        fork.assign(file.begin() + kMb, file.begin() + kMb + length);
    }
    ASSERT_GE(fork.size(), macpaint::kHeaderSize);
    EXPECT_EQ(be32(fork, 0), 2u) << "version 2: the header's patterns count";
    const auto& patterns = app::default_patterns();
    EXPECT_TRUE(std::equal(patterns.begin(), patterns.end(), fork.begin() + 4));
    // The patterns end at 4 + 38 * 8 = 308, so the 204 bytes up to 512 must be zero.
    EXPECT_TRUE(std::all_of(fork.begin() + 4 + 38 * 8, fork.begin() + 512, [](uint8_t b) { return b == 0; }));
    const auto lines = lines_of_fork(fork);
    ASSERT_EQ(lines.size(), kHeight) << "every line packed on its own";
    EXPECT_EQ(lines, rows_of(kSmall, kWidth, kHeight));
    // lines_of_fork does not tell where it stopped, so the lines are walked once more just to find
    // the end of the last one.
    size_t at = macpaint::kHeaderSize;
    for (size_t y = 0; y < kHeight; ++y) unpack_line(fork, at, kLineBytes);
    EXPECT_EQ(at, fork.size()) << "nothing after the last line";
}

// 0xFFFD has every bit but bit 1 set and still gets a header; 0xFFFF adds bit 1 and gets none.
INSTANTIATE_TEST_SUITE_P(Options, MacPaintSave,
                         testing::Values(OptionCase{"default", 0, true},
                                         OptionCase{"mbh_switch", 1, true},
                                         OptionCase{"mbn_switch", 2, false},
                                         OptionCase{"other_bits", 0xFFFD, true},
                                         OptionCase{"all_bits", 0xFFFF, false}),
                         ByName{});

// Only bit 1 of the option word may change the file: the same picture
// saved under option words that agree in bit 1 gives the same bytes, but
// for the dates (91..98) and the CRC that covers them.
TEST_F(MacPaint, OtherOptionBitsChangeNothing) {
    // The file name carries the option, so saves under different options do not overwrite each
    // other. The lambda returns a value, which rules out ASSERT_EQ inside it; an EXPECT is used
    // instead.
    auto saved_with = [&](uint16_t option) {
        set_option(option);
        const std::string path = dir.path("PIC" + std::to_string(option) + ".MAC");
        EXPECT_EQ(save(path, kSmall, 13, 5), INKM_OK);
        Bytes b = read_file(path);
        // The name differs by design; blank it with the dates and the CRC.
        if (option % 4 < 2 && b.size() > kMb) {
            // Reached only with bit 1 clear, when the file has a MacBinary header: 0xFFFD % 4 is
            // 1, while 0x0102 % 4 is 2. A bare fork holds no name or dates, so it is compared as
            // it is. The first range covers the length byte and the 63 name bytes after it.
            std::fill(b.begin() + 1, b.begin() + 65, 0);
            std::fill(b.begin() + 91, b.begin() + 99, 0);
            std::fill(b.begin() + 124, b.begin() + 126, 0);
        }
        return b;
    };
    EXPECT_EQ(saved_with(0), saved_with(0xFFFD));
    EXPECT_EQ(saved_with(0), saved_with(0x0001));
    EXPECT_EQ(saved_with(2), saved_with(0xFFFF));
    EXPECT_EQ(saved_with(2), saved_with(0x0102));
    // Without this the equalities above would also hold for a codec that ignored the option
    // altogether.
    EXPECT_NE(saved_with(0), saved_with(2));
}

// The option is first moved away from its default, so that the header seen at the end can only
// come from the empty block having restored it.
TEST_F(MacPaint, ShortConfigurationBlockRestoresTheDefault) {
    set_option(2);
    macpaint::configure(nullptr, 0);
    const std::string path = dir.path("PIC.MAC");
    ASSERT_EQ(save(path, kSmall, 13, 5), INKM_OK);
    EXPECT_EQ(read_file(path)[65], 'P') << "a MacBinary header again";
}

// Both dimensions are too large: 24 columns and 10 rows must be dropped. The source records the
// rows it is asked for, which shows that rows 720 to 729 are not requested and that the others
// come once each, in ascending order. Option 2 leaves the fork at the start of the file, where
// lines_of_fork expects it.
TEST_F(MacPaint, SaveAsksOnlyForTheRowsThatFit) {
    set_option(2);
    const Picture big = speckled(600, 730, 7);
    auto record = save_record(600, 730);
    Feeder feeder{rows_of(big), {}, -1};
    const InkmRowSource source = feeder.source();
    const std::string path = dir.path("BIG.MAC");
    ASSERT_EQ(macpaint::save_rows(record.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_OK);
    ASSERT_EQ(feeder.asked.size(), kHeight);
    for (size_t y = 0; y < kHeight; ++y) EXPECT_EQ(feeder.asked[y], y);
    EXPECT_EQ(lines_of_fork(read_file(path)), rows_of(big, kWidth, kHeight));
}

TEST_F(MacPaint, FailedSaveLeavesNoFile) {
    const std::string path = dir.path("PIC.MAC");
    auto record = save_record(13, 5);
    // The source fails at row 3, after the save has begun, so a partly written file would be left
    // behind if the codec did not remove it.
    Feeder feeder{rows_of(kSmall), {}, 3};
    const InkmRowSource source = feeder.source();
    EXPECT_EQ(macpaint::save_rows(record.data(), path.c_str(), &source, INKM_FLAGS_PICTURE),
              INKM_ERR_BAD_DATA);
    EXPECT_FALSE(std::filesystem::exists(path));
    // A source that does not fail, so that the missing directory NO is the only reason for the
    // error.
    Feeder whole{rows_of(kSmall), {}, -1};
    const InkmRowSource all = whole.source();
    EXPECT_EQ(macpaint::save_rows(record.data(), dir.path("NO/PIC.MAC").c_str(), &all,
                                  INKM_FLAGS_PICTURE),
              INKM_ERR_CREATING);
    auto empty = save_record(0, 5);
    EXPECT_EQ(macpaint::save_rows(empty.data(), path.c_str(), &source, INKM_FLAGS_PICTURE),
              INKM_ERR_BAD_DATA);
}

// ---- Loading --------------------------------------------------------------

struct Loaded {
    // 0xFFFF marks a step that did not run, so a load skipped after a bad header cannot be
    // mistaken for INKM_OK.
    uint16_t header = 0xFFFF, load = 0xFFFF;
    Record record{};
    std::vector<Bytes> rows;
};

// Runs the two entries in the order they need: load_rows takes the record that read_header filled,
// so a refused header ends the attempt. Rows delivered before a failed or stopped load are still
// returned. A `stop_at` of -1 lets the sink take every row.
Loaded load(const std::string& path, long stop_at = -1) {
    Loaded l;
    l.header = macpaint::read_header(l.record.data(), path.c_str());
    if (l.header != INKM_OK) return l;
    Collector c;
    c.row_size = kLineBytes;
    c.stop_at = stop_at;
    const InkmRowSink sink = c.sink();
    l.load = macpaint::load_rows(l.record.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE);
    l.rows = c.rows;
    return l;
}

// A data fork made by hand: a version, zero patterns, and every line as
// one literal packet (the "no compression" form some writers use).
Bytes literal_fork(const Picture& p, uint8_t version) {
    Bytes f(macpaint::kHeaderSize, 0);
    f[3] = version;
    for (const auto& row : rows_of(p, kWidth, kHeight)) {
        // A first byte of 71 announces 72 literals, so a line takes 73 bytes and the fork 512 +
        // 720 * 73 = 53072. The cases that cut files count on this fixed size.
        f.push_back(static_cast<uint8_t>(kLineBytes - 1));
        for (const uint8_t b : row) f.push_back(static_cast<uint8_t>(~b));
    }
    return f;
}

TEST_F(MacPaint, HeaderDescribesTheOneSize) {
    const std::string path = dir.path("PIC.MAC");
    write_file(path, literal_fork(kSmall, 0));
    Record r;
    // Filled with a nonzero value so that bytes the codec leaves alone show up in the check of the
    // record's last byte.
    r.fill(0xAA);
    ASSERT_EQ(macpaint::read_header(r.data(), path.c_str()), INKM_OK);
    EXPECT_EQ(le::get16(r, INKM_INFO_WIDTH), 576);
    EXPECT_EQ(le::get16(r, INKM_INFO_HEIGHT), 720);
    EXPECT_EQ(le::get16(r, INKM_INFO_BYTES_PER_ROW), 72);
    EXPECT_EQ(le::get16(r, INKM_INFO_BITS_PER_PIXEL), 1);
    EXPECT_EQ(le::get32(r, INKM_INFO_UNPACKED_SIZE), 72u * 720u);
    // Black comes first and white second, in line with rows where a 1 bit is white.
    const Bytes palette(r.begin() + INKM_INFO_PALETTE, r.begin() + INKM_INFO_PALETTE + 6);
    EXPECT_EQ(palette, (Bytes{0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(r[INKM_INFO_SIZE - 1], 0) << "the rest of the record is cleared";
}

struct LoadCase {
    const char* name;
    // The rows as drawn; `width` and `height` repeat their size because the save record needs it
    // as numbers.
    Picture picture;
    uint16_t width, height;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class MacPaintRoundTrip : public MacPaint, public testing::WithParamInterface<LoadCase> {};

// Saved, with and without MacBinary, and loaded back: the picture cropped
// or padded with white to 576 x 720.
TEST_P(MacPaintRoundTrip, LoadsWhatWasSaved) {
    const auto& c = GetParam();
    for (const uint16_t option : std::array<uint16_t, 2>{0, 2}) {
        set_option(option);
        const std::string path = dir.path("PIC.MAC");
        ASSERT_EQ(save(path, c.picture, c.width, c.height), INKM_OK);
        const Loaded l = load(path);
        ASSERT_EQ(l.header, INKM_OK);
        ASSERT_EQ(l.load, INKM_OK) << "option " << option;
        EXPECT_EQ(l.rows, rows_of(c.picture, kWidth, kHeight)) << "option " << option;
    }
}

// The widths reach different edges: 1 leaves seven bits of the first byte to be padded white, 576
// fills a row exactly, and 601 needs 76 bytes, of which 72 are kept.
INSTANTIATE_TEST_SUITE_P(Pictures, MacPaintRoundTrip,
                         testing::Values(LoadCase{"small_13x5", kSmall, 13, 5},
                                         LoadCase{"one_wide", {"#", ".", "#", "#"}, 1, 4},
                                         LoadCase{"full_size", speckled(576, 720, 3), 576, 720},
                                         LoadCase{"cropped", speckled(601, 733, 5), 601, 733}),
                         ByName{});

struct FileCase {
    const char* name;
    Bytes file;
    uint16_t header;  // read header's answer
    uint16_t load;    // load rows' answer when the header was read
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// For shortening: an `n` beyond the end would append zeros instead.
Bytes cut(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

Bytes macbinary(const Bytes& fork) {
    Bytes f = concat(macbinary_head("PNTG", static_cast<uint32_t>(fork.size()), true), fork);
    // Rounds the whole file up to 128 bytes. A literal fork gives 128 + 53072 = 53200, which
    // becomes 53248; the stored length stays 53072, so the 48 zeros are not part of the fork.
    f.resize((f.size() + kMb - 1) / kMb * kMb, 0);
    return f;
}

// One repeat packet of 128 black bytes across lines 0 and 1, then the rest
// white, packed across line ends as well.
Bytes runs_across_lines() {
    Bytes f(macpaint::kHeaderSize, 0);
    f[3] = 2;
    f.insert(f.end(), {0x81, 0xFF});
    // 72 * 720 - 128 = 51712 bytes remain, exactly 404 runs of 128, so the stream ends with the
    // last line although most packets ignore the line ends.
    size_t left = kLineBytes * kHeight - 128;
    while (left > 0) {
        const size_t n = std::min<size_t>(left, 128);
        f.push_back(static_cast<uint8_t>(257 - n));
        f.push_back(0);
        left -= n;
    }
    return f;
}

// The picture runs_across_lines should give: 576 black pixels, then 56 * 8 = 448 on the second
// line. rows_of fills in the rest as white.
const Picture kTwoLines{std::string(576, '#'), std::string(56 * 8, '#')};

class MacPaintFiles : public MacPaint, public testing::WithParamInterface<FileCase> {};

TEST_P(MacPaintFiles, LoadsOrRefuses) {
    const auto& c = GetParam();
    const std::string path = dir.path("PIC.MAC");
    write_file(path, c.file);
    const Loaded l = load(path);
    EXPECT_EQ(l.header, c.header);
    // load_rows was not called in this case, so the `load` value of the table means nothing here.
    if (c.header != INKM_OK) return;
    EXPECT_EQ(l.load, c.load);
    if (c.load == INKM_OK) {
        EXPECT_EQ(l.rows.size(), kHeight);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, MacPaintFiles,
    testing::Values(FileCase{"bare_version_0", literal_fork(kSmall, 0), INKM_OK, INKM_OK},
                    FileCase{"bare_version_3", literal_fork(kSmall, 3), INKM_OK, INKM_OK},
                    FileCase{"macbinary", macbinary(literal_fork(kSmall, 2)), INKM_OK, INKM_OK},
                    FileCase{"packets_across_lines", runs_across_lines(), INKM_OK, INKM_OK},
                    FileCase{"empty", {}, INKM_ERR_READING, 0},
                    FileCase{"header_cut", cut(literal_fork(kSmall, 0), 300), INKM_ERR_READING, 0},
                    FileCase{"no_lines", cut(literal_fork(kSmall, 0), 512), INKM_OK, INKM_ERR_READING},
                    FileCase{"lines_cut", cut(literal_fork(kSmall, 0), 512 + 400 * 73 + 10), INKM_OK,
                             INKM_ERR_READING},
                    FileCase{"macbinary_lines_cut", cut(macbinary(literal_fork(kSmall, 2)), 5000),
                             INKM_OK, INKM_ERR_READING},
                    FileCase{"version_256", with(literal_fork(kSmall, 0), 2, 1), INKM_ERR_BAD_DATA, 0},
                    FileCase{"version_4", literal_fork(kSmall, 4), INKM_ERR_BAD_DATA, 0},
                    FileCase{"text_file", Bytes(2000, 'a'), INKM_ERR_BAD_DATA, 0}),
    ByName{});

// Compares pixels where the table above only counts rows, once for a fork that starts behind a
// MacBinary header and once for packets that cross line ends.
TEST_F(MacPaint, LoadsTheRightPixels) {
    const std::string path = dir.path("PIC.MAC");
    write_file(path, macbinary(literal_fork(kSmall, 2)));
    EXPECT_EQ(load(path).rows, rows_of(kSmall, kWidth, kHeight));
    write_file(path, runs_across_lines());
    EXPECT_EQ(load(path).rows, rows_of(kTwoLines, kWidth, kHeight));
}

// A missing file gets a different code from an empty one, which opens but cannot be read.
TEST_F(MacPaint, MissingFileCannotBeOpened) {
    Record r{};
    EXPECT_EQ(macpaint::read_header(r.data(), dir.path("NONE.MAC").c_str()), INKM_ERR_OPENING);
}

TEST_F(MacPaint, SinkStopsTheLoad) {
    const std::string path = dir.path("PIC.MAC");
    write_file(path, literal_fork(kSmall, 0));
    const Loaded l = load(path, 9);
    EXPECT_EQ(l.load, INKM_ERR_CANCELLED);
    // The sink keeps row 9 before it asks to stop, so rows 0 to 9 make ten.
    EXPECT_EQ(l.rows.size(), 10u);
}

}  // namespace
