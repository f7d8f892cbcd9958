#include "drivers/formats/pcx/codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "drivers/support/row_bits.h"
#include "platform/bytes.h"

namespace pcx {
namespace {

// Header offsets.
constexpr size_t kVersion = 1;
constexpr size_t kEncoding = 2;
constexpr size_t kBitsPerPixel = 3;
constexpr size_t kXMin = 4;
constexpr size_t kYMin = 6;
constexpr size_t kXMax = 8;
constexpr size_t kYMax = 10;
constexpr size_t kHDpi = 12;
constexpr size_t kVDpi = 14;
constexpr size_t kPalette = 16;
constexpr size_t kPlanes = 65;
constexpr size_t kBytesPerLine = 66;
constexpr size_t kPaletteInfo = 68;

constexpr uint8_t kVersionNoPalette = 3;
constexpr uint8_t kVersionWritten = 5;
constexpr uint16_t kDpiWritten = 72;
constexpr uint16_t kPaletteInfoMono = 1;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// The EGA's power-on palette, for 16-colour files of version 3.
// clang-format off
constexpr std::array<Rgb, 16> kEgaDefault{{
    {0, 0, 0},      {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},    {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},   {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},  {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};
// clang-format on

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePtr open_file(const char* path, const char* mode) {
    return FilePtr(std::fopen(path, mode), &std::fclose);
}

std::span<uint8_t> record(uint8_t* info) {
    return {info, INKM_INFO_SIZE};
}

unsigned luma(const Rgb& c) {
    return 299u * c.r + 587u * c.g + 114u * c.b;
}

size_t row_bytes(uint16_t width) {
    return (size_t{width} + 7) / 8;
}

// The bits of the last byte of a row that lie right of the width.
uint8_t padding_mask(uint16_t width) {
    const unsigned used = width % 8;
    return static_cast<uint8_t>(used == 0 ? 0 : 0xFF >> used);
}

// The file's pixel data from the end of the header on, read in large blocks
// and walked through a pointer: the decoder's inner loops stay inline.
class DataReader {
  public:
    explicit DataReader(std::FILE* f) : file_(f) {
        ok_ = std::fseek(f, static_cast<long>(kHeaderSize), SEEK_SET) == 0;
    }

    // More bytes between `pos` and `end`; false when the file has no more.
    bool refill() {
        if (!ok_) return false;
        const size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        read_ += n;
        pos = buffer_.data();
        end = pos + n;
        return n > 0;
    }
    // Bytes of pixel data consumed so far.
    uint64_t consumed() const { return read_ - static_cast<uint64_t>(end - pos); }

    const uint8_t* pos = nullptr;
    const uint8_t* end = nullptr;

  private:
    std::FILE* file_;
    bool ok_ = false;
    uint64_t read_ = 0;
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(size_t{1} << 16);
};

// `n` bytes of `value` at `o`, `room` bytes being free there: most runs are
// short, and one eight-byte store (the bytes past the run are overwritten
// later in the line) costs less than a call.
inline void fill(uint8_t* o, size_t room, uint8_t value, size_t n) {
    if (n <= 8 && room >= 8) {
        const uint64_t word = value * uint64_t{0x0101010101010101u};
        std::memcpy(o, &word, 8);
    } else {
        std::memset(o, value, n);
    }
}

// The pixel data run-length decoded line by line. A run that goes past the
// end of a line carries into the next (some writers let runs cross plane and
// even line boundaries).
class LineDecoder {
  public:
    LineDecoder(std::FILE* f, uint8_t encoding) : in_(f), raw_(encoding == 0) {}

    // Fills `out`; false when the data ends first or the file cannot be read.
    bool line(std::span<uint8_t> out) {
        uint8_t* o = out.data();
        uint8_t* const stop = o + out.size();
        for (;;) {
            if (run_left_ > 0) {
                const size_t n = std::min<size_t>(run_left_, static_cast<size_t>(stop - o));
                fill(o, static_cast<size_t>(stop - o), run_value_, n);
                o += n;
                run_left_ = static_cast<uint8_t>(run_left_ - n);
            }
            if (o == stop) return true;
            if (in_.pos == in_.end && !in_.refill()) return false;
            if (raw_) {
                const size_t n = std::min(static_cast<size_t>(stop - o), static_cast<size_t>(in_.end - in_.pos));
                std::memcpy(o, in_.pos, n);
                o += n;
                in_.pos += n;
                continue;
            }
            // Every byte and run the block holds whole, one at a time: on a
            // drawing, literal bytes and runs alternate every byte or two.
            const uint8_t* p = in_.pos;
            const uint8_t* const end = in_.end;
            while (o < stop && p < end) {
                const uint8_t b = *p;
                if ((b & kRunFlag) != kRunFlag) {
                    *o++ = b;
                    ++p;
                    continue;
                }
                if (end - p < 2) break;  // its value opens the next block
                const uint8_t value = p[1];
                p += 2;
                const size_t count = b & kMaxRun, room = static_cast<size_t>(stop - o);
                const size_t n = std::min(count, room);
                fill(o, room, value, n);
                o += n;
                if (n < count) {
                    run_left_ = static_cast<uint8_t>(count - n);
                    run_value_ = value;
                }
            }
            in_.pos = p;
            if (o < stop && p < end) {
                const uint8_t count = *in_.pos++;
                if (!in_.refill()) return false;
                run_left_ = count & kMaxRun;
                run_value_ = *in_.pos++;
            }
        }
    }

  private:
    DataReader in_;
    bool raw_;
    uint8_t run_left_ = 0, run_value_ = 0;
};

// The length of the pixel data of `h`, found by adding up what each byte or
// run stands for without decoding it; nothing when the lines end early.
// A byte or run at a step, read in place in the block: a drawing's data is
// mostly runs, a byte or two apart, so no wider step pays (runs of white
// and of grey are two bytes for 63).
std::optional<uint64_t> data_length(std::FILE* f, const Header& h) {
    const uint64_t wanted = uint64_t{h.height} * h.line_size();
    DataReader in(f);
    uint64_t have = 0;
    bool value_next = false;  // a run's count ended the last block; its value opens this one
    while (have < wanted || value_next) {
        if (in.pos == in.end && !in.refill()) return std::nullopt;
        if (value_next) {
            ++in.pos;
            value_next = false;
            continue;
        }
        if (h.encoding == 0) {
            const uint64_t n = std::min<uint64_t>(wanted - have, static_cast<uint64_t>(in.end - in.pos));
            have += n;
            in.pos += n;
            continue;
        }
        const uint8_t* p = in.pos;
        const uint8_t* const end = in.end;
        while (p < end && have < wanted) {
            const uint8_t b = *p;
            if ((b & kRunFlag) != kRunFlag) {
                ++have;
                ++p;
            } else {
                have += b & kMaxRun;
                p += 2;
            }
        }
        if (p > end) {
            value_next = true;
            p = end;
        }
        in.pos = p;
    }
    return in.consumed();
}

bool is_mono(const Header& h) {
    return h.bits_per_pixel == 1 && h.planes == 1;
}
bool is_ega(const Header& h) {
    return h.bits_per_pixel == 1 && h.planes == 4;
}

const std::array<Rgb, 16>& ega_palette(const Header& h) {
    return h.version == kVersionNoPalette ? kEgaDefault : h.palette;
}

// Turns one decoded line into a row of the program (1 white); false when an
// EGA pixel is neither black nor white.
bool convert_line(const Header& h, Sense sense, std::span<const uint8_t> line,
                  std::span<uint8_t> row) {
    const size_t n = row.size();
    if (is_mono(h)) {
        driver_support::xor_bytes(row.data(), line.data(), n, sense == Sense::OneIsBlack ? 0xFF : 0x00);
    } else {
        const auto& pal = ega_palette(h);
        std::fill(row.begin(), row.end(), uint8_t{0});
        for (size_t x = 0; x < h.width; ++x) {
            const size_t byte = x / 8;
            const unsigned bit = 7 - x % 8;
            unsigned index = 0;
            for (unsigned p = 0; p < 4; ++p)
                index |= ((line[p * size_t{h.bytes_per_line} + byte] >> bit) & 1u) << p;
            if (pal[index] == kWhite)
                row[byte] = static_cast<uint8_t>(row[byte] | (1u << bit));
            else if (!(pal[index] == kBlack))
                return false;
        }
    }
    row[n - 1] = static_cast<uint8_t>(row[n - 1] | padding_mask(h.width));
    return true;
}

// An open file with its parsed header.
struct Opened {
    FilePtr file{nullptr, &std::fclose};
    Header header;
};

uint16_t open_pcx(const char* path, Opened& out) {
    out.file = open_file(path, "rb");
    if (!out.file) return INKM_ERR_OPENING;
    std::array<uint8_t, kHeaderSize> bytes{};
    if (std::fread(bytes.data(), 1, bytes.size(), out.file.get()) != bytes.size())
        return INKM_ERR_READING;
    return parse_header(bytes, out.header);
}

// What the pixel data says before any row is delivered.
struct Survey {
    bool complete = false;        // every line present
    bool black_and_white = true;  // no EGA pixel of another colour
    Sense sense = Sense::OneIsWhite;
};

// For a 1-bit file, where the data ends decides the bit sense; a skim that
// only adds up the runs finds it, so the one decoding pass can deliver rows
// in their final sense. An EGA file is decoded once here to check its
// colours, holding one line at a time.
Survey survey(Opened& f) {
    const Header& h = f.header;
    Survey s;
    std::FILE* file = f.file.get();
    if (is_mono(h)) {
        const auto length = data_length(file, h);
        if (!length) return s;
        s.complete = true;
        const uint64_t data_end = kHeaderSize + *length;
        bool vga = false;
        uint8_t marker = 0;
        if (std::fseek(file, 0, SEEK_END) == 0) {
            const long size = std::ftell(file);
            vga = size >= 0 && static_cast<uint64_t>(size) == data_end + kVgaPaletteSize &&
                  std::fseek(file, static_cast<long>(data_end), SEEK_SET) == 0 &&
                  std::fread(&marker, 1, 1, file) == 1 && marker == kVgaPaletteMarker;
        }
        s.sense = mono_sense(h, vga);
        return s;
    }
    LineDecoder decoder(file, h.encoding);
    std::vector<uint8_t> line(h.line_size());
    std::vector<uint8_t> row(row_bytes(h.width));
    for (uint32_t y = 0; y < h.height; ++y) {
        if (!decoder.line(line)) return s;
        if (is_ega(h) && !convert_line(h, Sense::OneIsWhite, line, row)) {
            s.black_and_white = false;
            return s;
        }
    }
    s.complete = true;
    return s;
}

// The depth the program is told: 1 for what this codec decodes into rows.
uint16_t reported_depth(Opened& f) {
    const Header& h = f.header;
    if (is_mono(h)) return 1;
    if (is_ega(h)) return survey(f).black_and_white ? 1 : 4;
    return static_cast<uint16_t>(h.depth());
}

bool decodable(const Header& h) {
    return is_mono(h) || is_ega(h);
}

// The colours of a deeper file's indexes: the 256-colour block that ends
// an 8-bit file, else the header's 16 (the EGA's own for version 3).
std::array<Rgb, 256> index_colours(std::FILE* file, const Header& h) {
    std::array<Rgb, 256> c{};
    if (h.depth() <= 4) {
        std::copy(ega_palette(h).begin(), ega_palette(h).end(), c.begin());
        return c;
    }
    std::array<uint8_t, kVgaPaletteSize> block{};
    if (std::fseek(file, -static_cast<long>(kVgaPaletteSize), SEEK_END) == 0 &&
        std::fread(block.data(), 1, block.size(), file) == block.size() && block[0] == kVgaPaletteMarker) {
        for (size_t i = 0; i < 256; ++i) c[i] = {block[1 + 3 * i], block[2 + 3 * i], block[3 + 3 * i]};
        return c;
    }
    // No palette block: the indexes are grey levels.
    for (size_t i = 0; i < 256; ++i) c[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    return c;
}

// One decoded line of a deeper file as grey: three or four 8-bit planes
// are red, green and blue (and alpha); otherwise the planes' bits make an
// index, plane 0 the lowest.
void grey_line(const Header& h, const std::array<uint8_t, 256>& grey, std::span<const uint8_t> line,
               std::span<uint8_t> out) {
    const size_t bpl = h.bytes_per_line;
    if (h.bits_per_pixel == 8 && h.planes >= 3) {
        for (size_t x = 0; x < h.width; ++x) out[x] = inkm_grey(line[x], line[bpl + x], line[2 * bpl + x]);
        return;
    }
    if (h.bits_per_pixel == 8 && h.planes == 1) {  // the 256-colour palette: an index a byte
        driver_support::look_up_bytes(out.data(), line.data(), h.width, grey.data());
        return;
    }
    const unsigned bits = h.bits_per_pixel, mask = (1u << bits) - 1;
    for (size_t x = 0; x < h.width; ++x) {
        const size_t bit = x * bits;
        unsigned index = 0;
        for (unsigned p = 0; p < h.planes; ++p)
            index |= ((line[p * bpl + bit / 8] >> (8 - bits - bit % 8)) & mask) << (p * bits);
        out[x] = grey[index & 0xFF];
    }
}

uint16_t load_grey(Opened& f, const InkmRowSink* sink) {
    const Header& h = f.header;
    std::array<uint8_t, 256> grey{};
    const std::array<Rgb, 256> colours = index_colours(f.file.get(), h);
    for (size_t i = 0; i < 256; ++i) grey[i] = inkm_grey(colours[i].r, colours[i].g, colours[i].b);
    LineDecoder decoder(f.file.get(), h.encoding);
    std::vector<uint8_t> line(h.line_size());
    std::vector<uint8_t> row(h.width);
    for (uint32_t y = 0; y < h.height; ++y) {
        if (!decoder.line(line)) return INKM_ERR_READING;
        grey_line(h, grey, line, row);
        if (sink->put(sink->context, row.data(), static_cast<uint16_t>(y)) == 0) return INKM_ERR_CANCELLED;
    }
    return INKM_OK;
}

}  // namespace

uint16_t parse_header(std::span<const uint8_t> b, Header& out) {
    if (b.size() < kHeaderSize) return INKM_ERR_READING;
    if (b[0] != kManufacturer) return INKM_ERR_BAD_DATA;
    Header h;
    h.version = b[kVersion];
    h.encoding = b[kEncoding];
    h.bits_per_pixel = b[kBitsPerPixel];
    h.planes = b[kPlanes];
    if (h.encoding > 1) return INKM_ERR_BAD_DATA;
    const uint8_t bits = h.bits_per_pixel;
    if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || h.planes < 1 || h.planes > 4)
        return INKM_ERR_BAD_DATA;

    const uint16_t xmin = *le::get16(b, kXMin), ymin = *le::get16(b, kYMin);
    const uint16_t xmax = *le::get16(b, kXMax), ymax = *le::get16(b, kYMax);
    if (xmax < xmin || ymax < ymin) return INKM_ERR_BAD_DATA;
    const uint32_t width = uint32_t{xmax} - xmin + 1, height = uint32_t{ymax} - ymin + 1;
    if (width > 0xFFFF || height > 0xFFFF) return INKM_ERR_BAD_DATA;
    h.width = static_cast<uint16_t>(width);
    h.height = static_cast<uint16_t>(height);

    h.bytes_per_line = *le::get16(b, kBytesPerLine);
    if (h.bytes_per_line < (width * bits + 7) / 8) return INKM_ERR_BAD_DATA;

    for (size_t i = 0; i < h.palette.size(); ++i)
        h.palette[i] = {b[kPalette + 3 * i], b[kPalette + 3 * i + 1], b[kPalette + 3 * i + 2]};
    out = h;
    return INKM_OK;
}

Sense mono_sense(const Header& h, bool vga_palette_follows) {
    if (vga_palette_follows) return Sense::OneIsBlack;
    if (h.version == kVersionNoPalette) return Sense::OneIsWhite;
    return luma(h.palette[0]) > luma(h.palette[1]) ? Sense::OneIsBlack : Sense::OneIsWhite;
}

std::vector<uint8_t> encode_line(std::span<const uint8_t> line) {
    std::vector<uint8_t> out(line.size() * 2);
    out.resize(encode_line_into(line, out.data()));
    return out;
}

size_t encode_line_into(std::span<const uint8_t> line, uint8_t* out) {
    uint8_t* o = out;
    const uint8_t* p = line.data();
    const uint8_t* const end = p + line.size();
    while (p < end) {
        const uint8_t v = *p;
        const uint8_t* const limit = p + std::min<size_t>(kMaxRun, static_cast<size_t>(end - p));
        const uint8_t* q = p + 1;
        while (q < limit && *q == v) ++q;
        const auto run = static_cast<size_t>(q - p);
        // A lone byte is stored as itself unless it would read as a count.
        if (run > 1 || (v & kRunFlag) == kRunFlag) *o++ = static_cast<uint8_t>(kRunFlag | run);
        *o++ = v;
        p = q;
    }
    return static_cast<size_t>(o - out);
}

uint16_t read_header(uint8_t* info, const char* path) {
    Opened f;
    if (const uint16_t code = open_pcx(path, f)) return code;
    const Header& h = f.header;
    const uint16_t depth = reported_depth(f);
    const auto r = record(info);
    std::fill(r.begin(), r.end(), uint8_t{0});
    const auto bytes_per_row = static_cast<uint16_t>(row_bytes(h.width));
    le::put16(r, INKM_INFO_WIDTH, h.width);
    le::put16(r, INKM_INFO_HEIGHT, h.height);
    le::put16(r, INKM_INFO_BYTES_PER_ROW, bytes_per_row);
    le::put16(r, INKM_INFO_BITS_PER_PIXEL, depth);
    le::put32(r, INKM_INFO_UNPACKED_SIZE, uint32_t{bytes_per_row} * h.height);
    le::put8(r, INKM_INFO_GREY_ROWS, depth != 1);
    // Rows reach the program in its own convention, whatever the file's.
    for (size_t i = 0; i < 3; ++i) le::put8(r, INKM_INFO_PALETTE + 3 + i, 0xFF);
    return INKM_OK;
}

uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags) {
    Opened f;
    if (const uint16_t code = open_pcx(path, f)) return code;
    const Header& h = f.header;
    const bool grey_wanted = (flags & INKM_FLAGS_GREY) != 0;
    if (!decodable(h) && !grey_wanted) return INKM_ERR_TOO_MANY_COLOURS;
    // The record must still describe this file (it may have changed since).
    const auto r = record(info);
    if (le::get16(r, INKM_INFO_WIDTH) != h.width || le::get16(r, INKM_INFO_HEIGHT) != h.height)
        return INKM_ERR_BAD_DATA;
    // What the header reported as more than one bit comes as grey rows.
    if (grey_wanted && le::get16(r, INKM_INFO_BITS_PER_PIXEL).value_or(0) > 1) return load_grey(f, sink);
    if (!decodable(h)) return INKM_ERR_TOO_MANY_COLOURS;

    const Survey s = survey(f);
    if (!s.black_and_white) return INKM_ERR_TOO_MANY_COLOURS;
    if (!s.complete) return INKM_ERR_READING;

    LineDecoder decoder(f.file.get(), h.encoding);
    std::vector<uint8_t> line(h.line_size());
    std::vector<uint8_t> row(row_bytes(h.width));
    for (uint32_t y = 0; y < h.height; ++y) {
        if (!decoder.line(line)) return INKM_ERR_READING;
        if (!convert_line(h, s.sense, line, row)) return INKM_ERR_TOO_MANY_COLOURS;
        if (sink->put(sink->context, row.data(), static_cast<uint16_t>(y)) == 0)
            return INKM_ERR_CANCELLED;
    }
    return INKM_OK;
}

uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source,
                   uint16_t /*flags*/) {
    const auto r = record(info);
    const uint16_t width = le::get16(r, INKM_INFO_WIDTH).value_or(0);
    const uint16_t height = le::get16(r, INKM_INFO_HEIGHT).value_or(0);
    if (width == 0 || height == 0) return INKM_ERR_BAD_DATA;
    const size_t n = row_bytes(width);
    const uint16_t bytes_per_line = static_cast<uint16_t>((size_t{width} + 15) / 16 * 2);

    std::array<uint8_t, kHeaderSize> header{};
    header[0] = kManufacturer;
    header[kVersion] = kVersionWritten;
    header[kEncoding] = 1;
    header[kBitsPerPixel] = 1;
    le::put16(header, kXMax, static_cast<uint16_t>(width - 1));
    le::put16(header, kYMax, static_cast<uint16_t>(height - 1));
    le::put16(header, kHDpi, kDpiWritten);
    le::put16(header, kVDpi, kDpiWritten);
    // Entry 0 white, entry 1 black: 1 bits are black (see codec.h).
    for (size_t i = 0; i < 3; ++i) header[kPalette + i] = 0xFF;
    header[kPlanes] = 1;
    le::put16(header, kBytesPerLine, bytes_per_line);
    le::put16(header, kPaletteInfo, kPaletteInfoMono);

    FilePtr file = open_file(path, "wb");
    if (!file) return INKM_ERR_CREATING;
    // A failed save leaves no half-written picture behind.
    auto fail = [&](uint16_t code) {
        file.reset();
        std::remove(path);
        return code;
    };
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size())
        return fail(INKM_ERR_WRITING);

    std::vector<uint8_t> line(bytes_per_line, 0);
    std::vector<uint8_t> packed(2 * size_t{bytes_per_line});
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = source->get(source->context, static_cast<uint16_t>(y));
        if (!row) return fail(INKM_ERR_BAD_DATA);
        driver_support::xor_bytes(line.data(), row, n, 0xFF);
        // Padding is white, which is 0 in the file.
        line[n - 1] = static_cast<uint8_t>(line[n - 1] & ~padding_mask(width));
        const size_t size = encode_line_into(line, packed.data());
        if (std::fwrite(packed.data(), 1, size, file.get()) != size) return fail(INKM_ERR_WRITING);
    }
    if (std::fclose(file.release()) != 0) return fail(INKM_ERR_WRITING);
    return INKM_OK;
}

}  // namespace pcx
