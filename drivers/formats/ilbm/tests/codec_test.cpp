// The ILBM codec: files assembled chunk by chunk and loaded, the files it
// refuses and why, and the files it saves, checked against the format.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "drivers/formats/ilbm/codec.h"
#include "drivers/support/test_support.h"

namespace {

using namespace driver_test;

// Goes through configure, the codec's own way in, so the word is set just as a configuration block
// would set it.
void set_option(uint16_t value) {
    const auto block = config_with(ilbm::kConfigIlbmOption, value);
    ilbm::configure(block.data(), block.size());
}

// Resets the option after each test: the codec keeps it between calls.
class Ilbm : public testing::Test {
  protected:
    void TearDown() override { set_option(0); }
    TempDir dir;
};

struct Colour {
    uint8_t r, g, b;
};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};

void put_be16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// The resize leaves four zero bytes behind the four-letter id for the length. The length is that
// of the data without its pad: three data bytes are stored as length 3 in a chunk of 12 bytes.
Bytes chunk(const std::string& id, const Bytes& data) {
    Bytes b(id.begin(), id.end());
    b.resize(8);
    put_be32(b, 4, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2) b.push_back(0);
    return b;
}

// Plane rows of a picture as a file stores them: 16-pixel units, `one`
// the bit value of black, padding 0.
std::vector<Bytes> plane_rows(const Picture& p, bool one_is_black) {
    std::vector<Bytes> rows;
    const size_t w = width_of(p);
    for (size_t y = 0; y < p.size(); ++y) {
        Bytes row((w + 15) / 16 * 2, 0);
        // A bit is set when the pixel has the colour that 1 stands for, so with `one_is_black`
        // false the white pixels set theirs. Pixel 9 is bit 0x40 of byte 1.
        for (size_t x = 0; x < w; ++x)
            if (black_at(p, x, y) == one_is_black)
                row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
        rows.push_back(row);
    }
    return rows;
}

// Every row as one literal packet.
Bytes literal_packets(const std::vector<Bytes>& rows) {
    Bytes out;
    for (const auto& r : rows) {
        // A literal packet starts with its byte count less one, so a two-byte row gets 0x01. That
        // form reaches to 128 bytes, which bounds the rows this helper can take.
        out.push_back(static_cast<uint8_t>(r.size() - 1));
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// The rows end to end, as an uncompressed BODY holds them.
Bytes stored(const std::vector<Bytes>& rows) {
    Bytes out;
    for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// An ILBM file assembled chunk by chunk.
struct IlbmFile {
    // The defaults describe a 13 x 3 one-plane file that lacks just its body, so a test case needs
    // to change no more than the field it is about.
    std::string form_type = "ILBM";
    uint16_t width = 13, height = 3;
    uint8_t planes = 1, masking = 0, compression = 0;
    // Without a value no CMAP chunk is written at all, which is a different file from one with too
    // few entries.
    std::optional<std::vector<Colour>> cmap = std::vector<Colour>{kBlack, kWhite};
    Bytes body;
    bool with_bmhd = true, with_body = true;
    // The finished header is cut or filled with zeros to this size: 12 drops the fields from the
    // aspect on, and 23 makes an odd chunk with a pad byte.
    size_t bmhd_size = 20;
    Bytes before_bmhd, before_body;  // other chunks
    long form_length = -1;           // as stored; -1 for the true one

    // Lays the chunks out in a fixed order: BMHD, CMAP, BODY, with the extra ones before BMHD and
    // before BODY. The form type comes first because the FORM length includes it.
    Bytes bytes() const {
        Bytes form(form_type.begin(), form_type.end());
        form.insert(form.end(), before_bmhd.begin(), before_bmhd.end());
        if (with_bmhd) {
            Bytes b;
            put_be16(b, width);
            put_be16(b, height);
            // Header bytes 4 to 15: the planes land at 8, the masking at 9, the compression at 10
            // and the 1:1 aspect at 14 and 15.
            b.insert(b.end(), {0, 0, 0, 0, planes, masking, compression, 0, 0, 0, 1, 1});
            put_be16(b, width);
            put_be16(b, height);
            b.resize(bmhd_size);
            const Bytes c = chunk("BMHD", b);
            form.insert(form.end(), c.begin(), c.end());
        }
        if (cmap) {
            Bytes b;
            for (const auto& c : *cmap) b.insert(b.end(), {c.r, c.g, c.b});
            const Bytes c = chunk("CMAP", b);
            form.insert(form.end(), c.begin(), c.end());
        }
        form.insert(form.end(), before_body.begin(), before_body.end());
        if (with_body) {
            const Bytes c = chunk("BODY", body);
            form.insert(form.end(), c.begin(), c.end());
        }
        Bytes out{'F', 'O', 'R', 'M', 0, 0, 0, 0};
        // The true length leaves out the eight bytes of tag and length. A given one is stored as
        // it is, even when it does not fit the file.
        put_be32(out, 4, form_length < 0 ? static_cast<uint32_t>(form.size()) : static_cast<uint32_t>(form_length));
        out.insert(out.end(), form.begin(), form.end());
        return out;
    }
};

// 13 x 3: both colours at both edges.
const Picture kPicture{"#...........#", ".#.#.#.#.#.#.", "######.######"};

// The base of the cases below. White is stored as 1, which agrees with the default map of black
// then white, so the picture loads without inversion. The body is 3 rows of 2 bytes.
IlbmFile plain() {
    IlbmFile f;
    f.body = stored(plane_rows(kPicture, false));
    return f;
}

// 0xFFFF stands for a call that was not made: after a refused header, `load` keeps it.
struct Loaded {
    uint16_t header = 0xFFFF, load = 0xFFFF;
    Record record{};
    std::vector<Bytes> rows;
};

// Runs the two reading calls in the order the codec needs, with one record between them:
// read_header fills it, and load_rows checks the file against it. A header error ends the run
// before any row is asked for.
Loaded load(const std::string& path, long stop_at = -1) {
    Loaded l;
    l.header = ilbm::read_header(l.record.data(), path.c_str());
    if (l.header != INKM_OK) return l;
    Collector c;
    c.row_size = *le::get16(l.record, INKM_INFO_BYTES_PER_ROW);
    c.stop_at = stop_at;
    const InkmRowSink sink = c.sink();
    // These flags do not ask for grey rows, so a deeper picture ends in INKM_ERR_TOO_MANY_COLOURS.
    l.load = ilbm::load_rows(l.record.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE);
    l.rows = c.rows;
    return l;
}

// ---- Loading --------------------------------------------------------------

struct LoadCase {
    const char* name;
    IlbmFile file;
    bool inverted;  // the picture comes out with black and white swapped
};
// GoogleTest finds this by its name and prints the case with it, instead of dumping the bytes of
// the struct.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// Works on its own copy, so edits do not leak from one case into another. The plain function
// pointer means that the lambdas passed in cannot capture anything.
IlbmFile edited(IlbmFile f, void (*edit)(IlbmFile&)) {
    edit(f);
    return f;
}

// Takes the temporary directory and the option reset from Ilbm and adds the parameter.
class IlbmLoad : public Ilbm, public testing::WithParamInterface<LoadCase> {};

// The expected sizes are fixed, so a new case has to keep the 13 x 3 picture: two bytes a row, and
// 2 * 3 = 6 unpacked.
TEST_P(IlbmLoad, LoadsThePicture) {
    const auto& c = GetParam();
    const std::string path = dir.path("PIC.LBM");
    write_file(path, c.file.bytes());
    const Loaded l = load(path);
    ASSERT_EQ(l.header, INKM_OK);
    EXPECT_EQ(le::get16(l.record, INKM_INFO_WIDTH), 13);
    EXPECT_EQ(le::get16(l.record, INKM_INFO_HEIGHT), 3);
    EXPECT_EQ(le::get16(l.record, INKM_INFO_BYTES_PER_ROW), 2);
    EXPECT_EQ(le::get16(l.record, INKM_INFO_BITS_PER_PIXEL), 1);
    EXPECT_EQ(le::get32(l.record, INKM_INFO_UNPACKED_SIZE), 6u);
    ASSERT_EQ(l.load, INKM_OK);
    Picture want = kPicture;
    if (c.inverted)
        for (auto& row : want)
            for (auto& px : row) px = px == '#' ? '.' : '#';
    // Compares whole bytes, so the padding bits of each row have to come out right as well, also
    // when the colours are swapped.
    EXPECT_EQ(l.rows, rows_of(want));
}

INSTANTIATE_TEST_SUITE_P(
    Files, IlbmLoad,
    testing::Values(
        LoadCase{"stored", plain(), false},
        LoadCase{"byterun1_literals", edited(plain(), [](IlbmFile& f) {
                     f.compression = 1;
                     f.body = literal_packets(plane_rows(kPicture, false));
                 }), false},
        // The whole body as one literal packet across the three rows.
        LoadCase{"byterun1_across_rows", edited(plain(), [](IlbmFile& f) {
                     f.compression = 1;
                     // 0x05 announces six literal bytes, three rows of two, so the reader has to
                     // carry the open packet from one row to the next.
                     f.body = {0x05};
                     const Bytes s = stored(plane_rows(kPicture, false));
                     f.body.insert(f.body.end(), s.begin(), s.end());
                 }), false},
        LoadCase{"byterun1_noop_packets", edited(plain(), [](IlbmFile& f) {
                     f.compression = 1;
                     // 0x80 is a packet without data; the reader has to step over it and still
                     // fill the first row.
                     f.body = {0x80};
                     const Bytes s = literal_packets(plane_rows(kPicture, false));
                     f.body.insert(f.body.end(), s.begin(), s.end());
                 }), false},
        LoadCase{"cmap_white_first", edited(plain(), [](IlbmFile& f) {
                     // The body still has 1 for white, but now entry 0 is the brighter, so 1 is
                     // read as black and the picture comes out swapped.
                     f.cmap = std::vector<Colour>{kWhite, kBlack};
                 }), true},
        // Navy and yellow: the brighter, yellow, is white.
        LoadCase{"cmap_colours", edited(plain(), [](IlbmFile& f) {
                     // Navy weighs 114 * 128 = 14592 and yellow (299 + 587) * 255 = 225930, so
                     // entry 1 is white and nothing is swapped.
                     f.cmap = std::vector<Colour>{{0, 0, 128}, {255, 255, 0}};
                 }), false},
        LoadCase{"cmap_four_entries", edited(plain(), [](IlbmFile& f) {
                     // Entries 0 and 1 alone decide; the white in entry 3 must not turn the
                     // picture back.
                     f.cmap = std::vector<Colour>{kWhite, kBlack, kBlack, kWhite};
                 }), true},
        // Without a CMAP (or with equal entries) 1 is black.
        LoadCase{"no_cmap", edited(plain(), [](IlbmFile& f) { f.cmap.reset(); }), true},
        LoadCase{"cmap_one_entry", edited(plain(), [](IlbmFile& f) {
                     // Three bytes are fewer than the six that two entries take, so this map is
                     // passed over as if it were absent.
                     f.cmap = std::vector<Colour>{kWhite};
                 }), true},
        LoadCase{"cmap_equal", edited(plain(), [](IlbmFile& f) {
                     f.cmap = std::vector<Colour>{kBlack, kBlack};
                 }), true},
        LoadCase{"unknown_chunks", edited(plain(), [](IlbmFile& f) {
                     // Three bytes make an odd chunk, so BMHD is found only if the pad byte is
                     // skipped.
                     f.before_bmhd = chunk("ANNO", {'h', 'i', '!'});
                     f.before_body = chunk("CAMG", {0, 0, 0x80, 0x04});
                     // A second odd chunk, this time right in front of BODY.
                     const Bytes odd = chunk("DPPV", {1});
                     f.before_body.insert(f.before_body.end(), odd.begin(), odd.end());
                 }), false},
        LoadCase{"long_bmhd", edited(plain(), [](IlbmFile& f) { f.bmhd_size = 23; }), false},
        LoadCase{"transparent_colour", edited(plain(), [](IlbmFile& f) { f.masking = 2; }), false},
        LoadCase{"lasso", edited(plain(), [](IlbmFile& f) { f.masking = 3; }), false},
        // Some writers store a FORM length that runs past the file.
        LoadCase{"form_length_lies", edited(plain(), [](IlbmFile& f) { f.form_length = 100000; }), false}),
    ByName{});

struct RefusedCase {
    const char* name;
    Bytes file;
    uint16_t header;  // read header's answer
    uint16_t depth;   // bits per pixel reported when the header was read
    uint16_t load;    // load rows' answer then
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Meant for lengths below the file's own; a larger one would add zeros instead of cutting.
Bytes cut(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

class IlbmRefuses : public Ilbm, public testing::WithParamInterface<RefusedCase> {};

// A case whose header is refused ends after the first check, so its depth and load values are not
// looked at.
TEST_P(IlbmRefuses, WithTheRightCode) {
    const auto& c = GetParam();
    const std::string path = dir.path("PIC.IFF");
    write_file(path, c.file);
    const Loaded l = load(path);
    EXPECT_EQ(l.header, c.header);
    if (c.header != INKM_OK) return;
    EXPECT_EQ(le::get16(l.record, INKM_INFO_BITS_PER_PIXEL), c.depth);
    EXPECT_EQ(l.load, c.load);
    // Too many colours has to be found before the first row goes out. A read error may come after
    // some rows, so nothing is said of them there.
    if (c.load == INKM_ERR_TOO_MANY_COLOURS) {
        EXPECT_TRUE(l.rows.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, IlbmRefuses,
    testing::Values(
        // Deeper pictures report their depth; the program refuses them.
        RefusedCase{"four_planes", edited(plain(), [](IlbmFile& f) { f.planes = 4; }).bytes(), INKM_OK, 4,
                    INKM_ERR_TOO_MANY_COLOURS},
        RefusedCase{"true_colour", edited(plain(), [](IlbmFile& f) { f.planes = 24; }).bytes(), INKM_OK,
                    24, INKM_ERR_TOO_MANY_COLOURS},
        RefusedCase{"mask_plane", edited(plain(), [](IlbmFile& f) { f.masking = 1; }).bytes(), INKM_OK, 2,
                    INKM_ERR_TOO_MANY_COLOURS},
        RefusedCase{"chunky_pbm", edited(plain(), [](IlbmFile& f) {
                        // The codec reports 8 for this form type whatever the plane count, so the
                        // next line just keeps the header plausible.
                        f.form_type = "PBM ";
                        f.planes = 8;
                    }).bytes(), INKM_OK, 8, INKM_ERR_TOO_MANY_COLOURS},
        // Files cut short.
        RefusedCase{"body_cut", cut(plain().bytes(), plain().bytes().size() - 1), INKM_OK, 1,
                    INKM_ERR_READING},
        RefusedCase{"packed_body_cut", cut(edited(plain(), [](IlbmFile& f) {
                        // The cut leaves 62 bytes up to the BODY data and 5 of its 9. Row 0 takes
                        // three of them, and row 1 lacks its last byte.
                        f.compression = 1;
                        f.body = literal_packets(plane_rows(kPicture, false));
                    }).bytes(), 8 + 4 + 28 + 14 + 8 + 5), INKM_OK, 1, INKM_ERR_READING},
        RefusedCase{"repeat_value_missing", edited(plain(), [](IlbmFile& f) {
                        f.compression = 1;
                        // 0xFB asks for the next byte six times, which would fill the whole
                        // picture. The only byte behind it is the chunk's pad, which lies outside
                        // the BODY length and must not be taken as the value.
                        f.body = {0xFB};
                    }).bytes(), INKM_OK, 1, INKM_ERR_READING},
        RefusedCase{"cut_before_body", cut(plain().bytes(), 8 + 4 + 28 + 14), INKM_ERR_READING, 0, 0},
        RefusedCase{"cut_in_bmhd", cut(plain().bytes(), 8 + 4 + 8 + 10), INKM_ERR_READING, 0, 0},
        RefusedCase{"empty", {}, INKM_ERR_READING, 0, 0},
        RefusedCase{"huge_and_empty", edited(plain(), [](IlbmFile& f) {
                        // One row takes 4096 bytes and the body has 6, so the first row already
                        // fails. The header is fine, and the size alone is no reason to refuse the
                        // file.
                        f.width = 32760;
                        f.height = 32760;
                    }).bytes(), INKM_OK, 1, INKM_ERR_READING},
        // Files that lie or are no ILBM.
        RefusedCase{"not_form", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'},
                    INKM_ERR_BAD_DATA, 0, 0},
        RefusedCase{"other_form", edited(plain(), [](IlbmFile& f) { f.form_type = "8SVX"; }).bytes(),
                    INKM_ERR_BAD_DATA, 0, 0},
        RefusedCase{"no_bmhd", edited(plain(), [](IlbmFile& f) { f.with_bmhd = false; }).bytes(),
                    INKM_ERR_BAD_DATA, 0, 0},
        RefusedCase{"no_body", edited(plain(), [](IlbmFile& f) { f.with_body = false; }).bytes(),
                    INKM_ERR_BAD_DATA, 0, 0},
        RefusedCase{"short_bmhd", edited(plain(), [](IlbmFile& f) { f.bmhd_size = 12; }).bytes(),
                    INKM_ERR_BAD_DATA, 0, 0},
        RefusedCase{"zero_width", edited(plain(), [](IlbmFile& f) { f.width = 0; }).bytes(),
                    INKM_ERR_BAD_DATA, 0, 0},
        RefusedCase{"zero_height", edited(plain(), [](IlbmFile& f) { f.height = 0; }).bytes(),
                    INKM_ERR_BAD_DATA, 0, 0},
        RefusedCase{"zero_planes", edited(plain(), [](IlbmFile& f) { f.planes = 0; }).bytes(),
                    INKM_ERR_BAD_DATA, 0, 0},
        RefusedCase{"unknown_compression", edited(plain(), [](IlbmFile& f) { f.compression = 2; }).bytes(),
                    INKM_ERR_BAD_DATA, 0, 0},
        RefusedCase{"unknown_masking", edited(plain(), [](IlbmFile& f) { f.masking = 4; }).bytes(),
                    INKM_ERR_BAD_DATA, 0, 0}),
    ByName{});

TEST_F(Ilbm, MissingFileCannotBeOpened) {
    Record r{};
    EXPECT_EQ(ilbm::read_header(r.data(), dir.path("NONE.LBM").c_str()), INKM_ERR_OPENING);
}

// The sink refuses at row 1, and the row it refuses has already been collected, hence two rows.
TEST_F(Ilbm, SinkStopsTheLoad) {
    const std::string path = dir.path("PIC.LBM");
    write_file(path, plain().bytes());
    const Loaded l = load(path, 1);
    EXPECT_EQ(l.load, INKM_ERR_CANCELLED);
    EXPECT_EQ(l.rows.size(), 2u);
}

TEST_F(Ilbm, LoadChecksTheRecordStillFits) {
    const std::string path = dir.path("PIC.LBM");
    write_file(path, plain().bytes());
    // The file is 13 wide. Widths 13 and 14 both take two bytes a row, so comparing the widths
    // themselves is what finds the difference.
    auto record = save_record(14, 3);
    Collector c;
    c.row_size = 2;
    const InkmRowSink sink = c.sink();
    EXPECT_EQ(ilbm::load_rows(record.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    EXPECT_TRUE(c.rows.empty());
}

// ---- Saving ---------------------------------------------------------------

// The chunks of a saved file, parsed here from the format's rules.
struct Parsed {
    // The data of each known chunk, without header or pad; a repeated chunk would overwrite the
    // earlier one.
    Bytes bmhd, cmap, body;
    // The ids of all the chunks as they come, so an extra or repeated one shows up here.
    std::vector<std::string> order;
};

// Shares no code with the codec's own walk, so an error there cannot hide itself. It is also
// stricter: the FORM length has to match the file exactly, and an odd chunk needs its pad byte.
std::optional<Parsed> parse(const Bytes& f) {
    if (f.size() < 12 || std::string(f.begin(), f.begin() + 4) != "FORM" ||
        std::string(f.begin() + 8, f.begin() + 12) != "ILBM" || be32(f, 4) != f.size() - 8)
        return std::nullopt;
    Parsed p;
    for (size_t at = 12; at < f.size();) {
        // Has to come first: the later test subtracts 8 from what is left, which would wrap on
        // fewer bytes.
        if (f.size() - at < 8) return std::nullopt;
        const std::string id(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + 4);
        const size_t n = be32(f, at + 4);
        if (f.size() - at - 8 < n + n % 2) return std::nullopt;
        const Bytes data(f.begin() + static_cast<long>(at + 8), f.begin() + static_cast<long>(at + 8 + n));
        if (id == "BMHD") p.bmhd = data;
        if (id == "CMAP") p.cmap = data;
        if (id == "BODY") p.body = data;
        p.order.push_back(id);
        at += 8 + n + n % 2;
    }
    return p;
}

// Takes the record's size from the picture. The -1 lets the feeder supply every row, where a row
// number makes it fail at that row.
uint16_t save(const std::string& path, const Picture& p) {
    auto record = save_record(width_of(p), static_cast<uint16_t>(p.size()));
    Feeder feeder{rows_of(p), {}, -1};
    const InkmRowSource source = feeder.source();
    return ilbm::save_rows(record.data(), path.c_str(), &source, INKM_FLAGS_PICTURE);
}

struct SaveCase {
    const char* name;
    uint16_t option;
    bool packed;
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class IlbmSave : public Ilbm, public testing::WithParamInterface<SaveCase> {};

TEST_P(IlbmSave, WritesTheFormat) {
    const auto& c = GetParam();
    set_option(c.option);
    // The pictures differ in their padding: 13 pixels leave three bits in the second byte, and 1
    // pixel leaves seven bits and a whole byte.
    for (const Picture& picture : {kPicture, Picture{"#", ".", ".", "#"}, speckled(70, 9, 4)}) {
        const std::string path = dir.path("PIC.LBM");
        ASSERT_EQ(save(path, picture), INKM_OK);
        const auto p = parse(read_file(path));
        ASSERT_TRUE(p) << "chunks with even lengths that fill the FORM";
        EXPECT_EQ(p->order, (std::vector<std::string>{"BMHD", "CMAP", "BODY"}));
        const uint16_t w = width_of(picture), h = static_cast<uint16_t>(picture.size());
        ASSERT_EQ(p->bmhd.size(), 20u);
        EXPECT_EQ(p->bmhd[0] << 8 | p->bmhd[1], w);
        EXPECT_EQ(p->bmhd[2] << 8 | p->bmhd[3], h);
        EXPECT_EQ(p->bmhd[8], 1) << "one plane";
        EXPECT_EQ(p->bmhd[9], 0) << "no mask";
        EXPECT_EQ(p->bmhd[10], c.packed ? 1 : 0);
        EXPECT_EQ(p->cmap, (Bytes{0, 0, 0, 255, 255, 255})) << "black, then white";
        // Index 1 is white: the body's rows are the picture's, padded white.
        std::vector<Bytes> want;
        for (auto row : rows_of(picture)) {
            // Adds the whole padding bytes in white; the padding bits next to the pixels already
            // come with the row.
            row.resize((w + 15) / 16 * 2, 0xFF);
            want.push_back(row);
        }
        std::vector<Bytes> got;
        size_t at = 0;
        for (size_t y = 0; y < h; ++y) {
            if (c.packed) {
                // Moves `at` past the packets it used. A row whose packets do not end exactly with
                // the row gives no value.
                auto row = unpack_line(p->body, at, want[0].size());
                ASSERT_TRUE(row) << "row " << y << " packed on its own";
                got.push_back(*row);
            } else {
                ASSERT_LE(at + want[0].size(), p->body.size());
                got.emplace_back(p->body.begin() + static_cast<long>(at),
                                 p->body.begin() + static_cast<long>(at + want[0].size()));
                at += want[0].size();
            }
        }
        // Nothing may be left over behind the last row.
        EXPECT_EQ(at, p->body.size());
        EXPECT_EQ(got, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, IlbmSave,
                         testing::Values(SaveCase{"default", 0, true}, SaveCase{"no_compression", 1, false},
                                         SaveCase{"other_bits", 0xFFFE, true},
                                         SaveCase{"all_bits", 0xFFFF, false},
                                         SaveCase{"bit_8", 0x0100, true}),
                         ByName{});

// Only bit 0 of the option word may change the file.
TEST_F(Ilbm, OtherOptionBitsChangeNothing) {
    const Picture picture = speckled(40, 6, 9);
    // Saves to the same path each time and returns the bytes, so two options can be compared over
    // the whole file.
    auto saved_with = [&](uint16_t option) {
        set_option(option);
        const std::string path = dir.path("PIC.IFF");
        EXPECT_EQ(save(path, picture), INKM_OK);
        return read_file(path);
    };
    EXPECT_EQ(saved_with(0), saved_with(0xFFFE));
    EXPECT_EQ(saved_with(0), saved_with(0x8000));
    EXPECT_EQ(saved_with(1), saved_with(0xFFFF));
    EXPECT_EQ(saved_with(1), saved_with(0x0003));
    // Without this, the equalities above would also hold for a codec that ignored the option
    // altogether.
    EXPECT_NE(saved_with(0), saved_with(1));
}

TEST_F(Ilbm, ShortConfigurationBlockRestoresTheDefault) {
    // Starts away from the default, so that the short block has something to undo. Its ten bytes
    // end before the option's offset of 32.
    set_option(1);
    const uint8_t block[10] = {};
    ilbm::configure(block, sizeof block);
    const std::string path = dir.path("PIC.LBM");
    ASSERT_EQ(save(path, kPicture), INKM_OK);
    // Byte 10 of the BMHD is the compression, and 1 is ByteRun1.
    EXPECT_EQ(parse(read_file(path))->bmhd.at(10), 1) << "packed again";
}

// Runs each picture through both ways of storing it. Checking `load` is enough, since it keeps
// 0xFFFF when the header is refused.
TEST_F(Ilbm, SavedPicturesLoadBack) {
    for (const uint16_t option : std::array<uint16_t, 2>{0, 1}) {
        set_option(option);
        for (const Picture& picture : {kPicture, Picture{"#", ".", "#"}, speckled(300, 40, 2)}) {
            const std::string path = dir.path("PIC.LBM");
            ASSERT_EQ(save(path, picture), INKM_OK);
            const Loaded l = load(path);
            ASSERT_EQ(l.load, INKM_OK);
            EXPECT_EQ(l.rows, rows_of(picture)) << "option " << option;
        }
    }
}

TEST_F(Ilbm, FailedSaveLeavesNoFile) {
    const std::string path = dir.path("PIC.LBM");
    auto record = save_record(13, 3);
    // The feeder fails at row 2, when the file already exists and holds two rows, so the save has
    // to remove it again.
    Feeder feeder{rows_of(kPicture), {}, 2};
    const InkmRowSource source = feeder.source();
    EXPECT_EQ(ilbm::save_rows(record.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The directory NO is not there, so the file cannot be created and the source is not asked for
    // a row.
    EXPECT_EQ(ilbm::save_rows(record.data(), dir.path("NO/PIC.LBM").c_str(), &source, INKM_FLAGS_PICTURE),
              INKM_ERR_CREATING);
    // A height of 0 is refused from the record, before the path or the source is touched.
    auto empty = save_record(13, 0);
    EXPECT_EQ(ilbm::save_rows(empty.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_ERR_BAD_DATA);
}

}  // namespace
