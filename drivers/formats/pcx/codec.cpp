#include "drivers/formats/pcx/codec.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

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

// The file's pixel data as a stream of bytes, run-length decoded line by
// line. A run that goes past the end of a line carries into the next (some
// writers let runs cross plane and even line boundaries).
class LineDecoder {
  public:
    LineDecoder(std::FILE* f, uint8_t encoding) : file_(f), raw_(encoding == 0) {}

    // Fills `line`; false when the data ends first or the file cannot be read.
    bool line(std::span<uint8_t> out) {
        size_t i = 0;
        while (i < out.size()) {
            if (run_left_ > 0) {
                const size_t n = std::min<size_t>(run_left_, out.size() - i);
                std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), n, run_value_);
                i += n;
                run_left_ -= static_cast<uint8_t>(n);
                continue;
            }
            const auto b = next();
            if (!b) return false;
            if (raw_ || (*b & kRunFlag) != kRunFlag) {
                out[i++] = *b;
                continue;
            }
            const auto v = next();
            if (!v) return false;
            run_left_ = *b & kMaxRun;
            run_value_ = *v;
        }
        return true;
    }

    // Bytes of pixel data consumed so far.
    size_t consumed() const { return consumed_; }

  private:
    std::optional<uint8_t> next() {
        if (pos_ == filled_) {
            filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
            pos_ = 0;
            if (filled_ == 0) return std::nullopt;
        }
        ++consumed_;
        return buffer_[pos_++];
    }

    std::FILE* file_;
    bool raw_;
    std::array<uint8_t, 4096> buffer_{};
    size_t pos_ = 0, filled_ = 0, consumed_ = 0;
    uint8_t run_left_ = 0, run_value_ = 0;
};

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
        const uint8_t flip = sense == Sense::OneIsBlack ? 0xFF : 0x00;
        for (size_t i = 0; i < n; ++i) row[i] = line[i] ^ flip;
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

// What one pass over the pixel data finds out before any row is delivered.
struct Survey {
    bool complete = false;        // every line present
    bool black_and_white = true;  // no EGA pixel of another colour
    Sense sense = Sense::OneIsWhite;
};

// Decodes every line once, holding one line at a time. For a 1-bit file it
// decides the bit sense, which depends on what follows the data.
Survey survey(Opened& f) {
    const Header& h = f.header;
    Survey s;
    std::FILE* file = f.file.get();
    if (std::fseek(file, static_cast<long>(kHeaderSize), SEEK_SET) != 0) return s;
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
    if (is_mono(h)) {
        const size_t data_end = kHeaderSize + decoder.consumed();
        bool vga = false;
        uint8_t marker = 0;
        if (std::fseek(file, 0, SEEK_END) == 0) {
            const long size = std::ftell(file);
            vga = size >= 0 && static_cast<size_t>(size) == data_end + kVgaPaletteSize &&
                  std::fseek(file, static_cast<long>(data_end), SEEK_SET) == 0 &&
                  std::fread(&marker, 1, 1, file) == 1 && marker == kVgaPaletteMarker;
        }
        s.sense = mono_sense(h, vga);
    }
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
    std::vector<uint8_t> out;
    out.reserve(line.size() + line.size() / 2 + 1);
    for (size_t i = 0; i < line.size();) {
        const uint8_t v = line[i];
        size_t run = 1;
        while (run < kMaxRun && i + run < line.size() && line[i + run] == v) ++run;
        // A lone byte is stored as itself unless it would read as a count.
        if (run > 1 || (v & kRunFlag) == kRunFlag)
            out.push_back(static_cast<uint8_t>(kRunFlag | run));
        out.push_back(v);
        i += run;
    }
    return out;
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
    // Rows reach the program in its own convention, whatever the file's.
    for (size_t i = 0; i < 3; ++i) le::put8(r, INKM_INFO_PALETTE + 3 + i, 0xFF);
    return INKM_OK;
}

uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t /*flags*/) {
    Opened f;
    if (const uint16_t code = open_pcx(path, f)) return code;
    const Header& h = f.header;
    if (!decodable(h)) return INKM_ERR_TOO_MANY_COLOURS;
    // The record must still describe this file (it may have changed since).
    const auto r = record(info);
    if (le::get16(r, INKM_INFO_WIDTH) != h.width || le::get16(r, INKM_INFO_HEIGHT) != h.height)
        return INKM_ERR_BAD_DATA;

    const Survey s = survey(f);
    if (!s.black_and_white) return INKM_ERR_TOO_MANY_COLOURS;
    if (!s.complete) return INKM_ERR_READING;

    if (std::fseek(f.file.get(), static_cast<long>(kHeaderSize), SEEK_SET) != 0)
        return INKM_ERR_READING;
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

    std::vector<uint8_t> line(bytes_per_line);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = source->get(source->context, static_cast<uint16_t>(y));
        if (!row) return fail(INKM_ERR_BAD_DATA);
        for (size_t i = 0; i < n; ++i) line[i] = static_cast<uint8_t>(~row[i]);
        // Padding is white, which is 0 in the file.
        line[n - 1] = static_cast<uint8_t>(line[n - 1] & ~padding_mask(width));
        std::fill(line.begin() + static_cast<std::ptrdiff_t>(n), line.end(), uint8_t{0});
        const auto packed = encode_line(line);
        if (std::fwrite(packed.data(), 1, packed.size(), file.get()) != packed.size())
            return fail(INKM_ERR_WRITING);
    }
    if (std::fclose(file.release()) != 0) return fail(INKM_ERR_WRITING);
    return INKM_OK;
}

}  // namespace pcx
