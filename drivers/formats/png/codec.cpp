#include "drivers/formats/png/codec.h"

#include <png.h>
#include <sys/stat.h>
#include <zlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "drivers/support/row_bits.h"
#include "platform/bytes.h"

namespace png_codec {
namespace {

// libpng reports every failure by a longjmp back to the setjmp of the
// function that called it. The functions named run_* below, and the Idat
// writer run_save drives, are the only ones that call libpng: their locals
// are trivial and everything they use lives in plain records owned by their
// callers, so a jump never skips a destructor.
// The value of the jump tells a short file from bad data.
enum Jump : int { kBadData = 1, kShortRead = 2, kShortWrite = 3 };

void on_error(png_structp png, png_const_charp) { png_longjmp(png, kBadData); }
void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, file) != length) png_longjmp(png, kShortRead);
}

void write_bytes(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, file) != length) png_longjmp(png, kShortWrite);
}

void flush_bytes(png_structp png) {
    if (std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png))) != 0)
        png_longjmp(png, kShortWrite);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// What IHDR and PLTE say, as far as the driver cares.
struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t colour_type = 0;
    uint8_t bit_depth = 0;
    bool interlaced = false;
    size_t palette_colours = 0;        // usable entries: at most 2^depth
    std::array<uint8_t, 6> palette{};  // the first two of them
    // The grey of every index; past the palette black, as libpng expands them.
    std::array<uint8_t, 256> index_grey{};

    uint16_t bits_per_pixel() const {
        return png_codec::bits_per_pixel(colour_type, bit_depth, interlaced, palette_colours);
    }
    Inks inks() const {
        if (colour_type == kGrey) return grey_inks();
        return palette_inks(std::span<const uint8_t>(palette).first(3 * std::min<size_t>(palette_colours, 2)));
    }
};

class ReadStruct {
public:
    ReadStruct() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
        if (png) info = png_create_info_struct(png);
    }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;
    ~ReadStruct() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    bool ok() const { return png && info; }

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// Any other failure of libpng answers `otherwise`.
#define INKM_PNG_GUARD(png, otherwise)         \
    switch (setjmp(png_jmpbuf(png))) {         \
    case 0: break;                             \
    case kShortRead: return INKM_ERR_READING;  \
    case kShortWrite: return INKM_ERR_WRITING; \
    default: return otherwise;                 \
    }

// Reads up to the first image data.
uint16_t run_header(png_structp png, png_infop info, std::FILE* file, Header* h) {
    INKM_PNG_GUARD(png, INKM_ERR_BAD_DATA)
    png_set_read_fn(png, file, read_bytes);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // Text, colour profiles and the like mean nothing to a two-colour
    // picture; skipping them unread keeps libpng from inflating or storing them.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    h->width = png_get_image_width(png, info);
    h->height = png_get_image_height(png, info);
    h->colour_type = png_get_color_type(png, info);
    h->bit_depth = png_get_bit_depth(png, info);
    h->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_colorp entries = nullptr;
    int count = 0;
    if (h->colour_type == kPalette && png_get_PLTE(png, info, &entries, &count) && count > 0) {
        h->palette_colours = std::min<size_t>(static_cast<size_t>(count), size_t{1} << h->bit_depth);
        for (size_t i = 0; i < std::min<size_t>(h->palette_colours, 2); ++i) {
            h->palette[3 * i] = entries[i].red;
            h->palette[3 * i + 1] = entries[i].green;
            h->palette[3 * i + 2] = entries[i].blue;
        }
        for (size_t i = 0; i < h->palette_colours; ++i)
            h->index_grey[i] = inkm_grey(entries[i].red, entries[i].green, entries[i].blue);
    }
    return INKM_OK;
}

// The rows of an interlaced image, each allocated when the first pass that
// holds it arrives, so a header that lies about the height costs no more
// memory than the data that is really there.
struct Frame {
    size_t stored_size = 0;
    std::vector<std::vector<uint8_t>> rows;

    png_bytep row(uint32_t y, bool create) {
        if (rows.size() <= y) {
            if (!create) return nullptr;
            rows.resize(size_t{y} + 1);
        }
        std::vector<uint8_t>& r = rows[y];
        if (r.empty() && create) r.assign(stored_size, 0);
        return r.empty() ? nullptr : r.data();
    }
};

struct LoadJob {
    const Header* header;
    bool grey;                  // grey rows for a picture of more than two colours
    Inks inks;
    std::span<uint8_t> stored;  // one stored row (not interlaced)
    Frame* frame;               // every stored row (interlaced)
    std::span<uint8_t> row;     // one program row
    const InkmRowSink* sink;
};

uint16_t deliver(LoadJob* job, std::span<const uint8_t> stored, uint32_t y) {
    const Header& h = *job->header;
    if (job->grey && h.colour_type == kPalette)
        driver_support::look_up_bytes(job->row.data(), stored.data(), h.width, h.index_grey.data());
    else if (job->grey)
        grey_row(stored, h.colour_type, h.width, job->row);
    else if (!convert_row(stored, job->header->bit_depth, job->header->width, job->inks, job->row))
        return INKM_ERR_BAD_DATA;
    if (!job->sink->put(job->sink->context, job->row.data(), static_cast<uint16_t>(y)))
        return INKM_ERR_CANCELLED;
    return INKM_OK;
}

// Samples become 8 bits, and alpha is dropped: what is left is grey or
// RGB, one byte a channel, or a palette index a byte (its grey a table
// lookup, not three samples to weigh).
void set_grey_transforms(png_structp png, uint8_t colour_type) {
    if (colour_type == kPalette) {
        png_set_packing(png);
        return;
    }
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_strip_alpha(png);
}

uint16_t run_rows(png_structp png, png_infop info, LoadJob* job) {
    INKM_PNG_GUARD(png, INKM_ERR_BAD_DATA)
    if (job->grey) set_grey_transforms(png, job->header->colour_type);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // libpng writes rows as long as its transformations make them: they
    // must be the rows the buffers were sized for.
    const size_t expected = job->frame ? job->frame->stored_size : job->stored.size();
    if (png_get_rowbytes(png, info) != expected) return INKM_ERR_BAD_DATA;
    const uint32_t height = job->header->height;
    if (!job->frame) {
        for (uint32_t y = 0; y < height; ++y) {
            png_read_row(png, job->stored.data(), nullptr);
            if (const uint16_t code = deliver(job, job->stored, y)) return code;
        }
        return INKM_OK;
    }
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < height; ++y)
            png_read_row(png, job->frame->row(y, PNG_ROW_IN_INTERLACE_PASS(y, pass)), nullptr);
    for (uint32_t y = 0; y < height; ++y) {
        const png_bytep stored = job->frame->row(y, true);
        if (const uint16_t code = deliver(job, {stored, job->frame->stored_size}, y)) return code;
    }
    return INKM_OK;
}

size_t program_row_bytes(uint32_t width) { return (size_t{width} + 7) / 8; }

// The most an interlaced colour picture may take while its passes arrive.
constexpr size_t kMaxInterlacedGrey = size_t{64} << 20;

// Rows are compressed a band at a time.
constexpr uint32_t kBandRows = 32;
// Some bands are also compressed on their own both ways, to choose how the
// bands from them on are compressed: every band of a small picture, about
// 32 spread over a larger one, and at least one in 32, which keeps the
// trials near a thirtieth of the work.
constexpr uint32_t kTrials = 32;
uint32_t trial_interval(uint32_t height) {
    const uint32_t bands = (height + kBandRows - 1) / kBandRows;
    return std::clamp<uint32_t>(bands / kTrials, 1, kTrials);
}

struct Deflater {
    z_stream z{};
    bool ok = false;
    explicit Deflater(int strategy) {
        ok = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, strategy) == Z_OK;
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (ok) deflateEnd(&z);
    }
};

// What deflate alone makes of a band, with zlib's default level.
size_t deflated_size(std::span<const uint8_t> band, int strategy) {
    Deflater d(strategy);
    if (!d.ok) return SIZE_MAX;
    std::array<uint8_t, 1 << 14> out{};
    d.z.next_in = const_cast<Bytef*>(band.data());  // zlib's input is read only
    d.z.avail_in = static_cast<uInt>(band.size());
    do {
        d.z.next_out = out.data();
        d.z.avail_out = static_cast<uInt>(out.size());
    } while (deflate(&d.z, Z_FINISH) == Z_OK);
    return d.z.total_out;
}

// Paper, solid black and the byte-wide fill patterns make rows of long runs
// of one byte, which run-length matching codes nearly as well as deflate's
// full search, and several times faster where the search finds little
// (dithered grey). Repeats further apart (text pasted many times, patterns
// whose width does not divide 8) need the search, which is quick on them.
int strategy_for(std::span<const uint8_t> band) {
    const size_t runs = deflated_size(band, Z_RLE);
    const size_t full = deflated_size(band, Z_DEFAULT_STRATEGY);
    // Runs may cost a tenth more than the search, no more.
    return runs <= full + full / 10 ? Z_RLE : Z_DEFAULT_STRATEGY;
}

// The image data as one zlib stream, whose strategy may change between bands,
// cut into IDAT chunks. libpng's own stream keeps one strategy throughout.
class Idat {
public:
    Idat() : deflater_(Z_RLE) {}
    bool ok() const { return deflater_.ok; }

    // Only trivial locals below: png_write_chunk may jump out of them.
    void set_strategy(png_structp png, int strategy) {
        if (strategy == strategy_) return;
        strategy_ = strategy;
        int rc;
        do {
            drain(png);
            // Compresses what it holds the old way first; answers a buffer
            // error while the output is too short for that.
            rc = deflateParams(&deflater_.z, Z_DEFAULT_COMPRESSION, strategy);
        } while (rc == Z_BUF_ERROR && deflater_.z.avail_out == 0);
        if (rc != Z_OK) png_error(png, "deflateParams");
    }
    void add(png_structp png, std::span<const uint8_t> data, bool last) {
        z_stream& z = deflater_.z;
        z.next_in = const_cast<Bytef*>(data.data());  // zlib's input is read only
        z.avail_in = static_cast<uInt>(data.size());
        for (;;) {
            drain(png);
            const int rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_END) break;
            if (rc != Z_OK && rc != Z_BUF_ERROR) png_error(png, "deflate");
            if (!last && z.avail_in == 0 && z.avail_out != 0) return;
        }
        flush(png);
    }

private:
    // Writes the chunk once the buffer is full, and makes room.
    void drain(png_structp png) {
        if (deflater_.z.avail_out == 0) flush(png);
        if (deflater_.z.next_out == nullptr) {
            deflater_.z.next_out = out_.data();
            deflater_.z.avail_out = static_cast<uInt>(out_.size());
        }
    }
    void flush(png_structp png) {
        const size_t used = out_.size() - deflater_.z.avail_out;
        if (deflater_.z.next_out && used)
            png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), out_.data(), used);
        deflater_.z.next_out = out_.data();
        deflater_.z.avail_out = static_cast<uInt>(out_.size());
    }

    Deflater deflater_;
    int strategy_ = Z_RLE;
    std::array<uint8_t, 1 << 16> out_{};
};

struct SaveJob {
    uint32_t width;
    uint32_t height;
    std::span<uint8_t> band;  // kBandRows rows, each behind its filter byte
    const InkmRowSource* source;
    png_text* text;  // the creator as the Software text, or null
    Idat* idat;
};

uint16_t run_save(png_structp png, png_infop info, std::FILE* file, SaveJob* job) {
    INKM_PNG_GUARD(png, INKM_ERR_WRITING)
    png_set_write_fn(png, file, write_bytes, flush_bytes);
    png_set_IHDR(png, info, job->width, job->height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job->text) png_set_text(png, info, job->text, 1);
    png_write_info(png, info);
    // Every row has filter 0, none: on one-bit rows a filter mixes
    // neighbouring pixels and hides the runs, so it only costs time.
    const size_t bytes = program_row_bytes(job->width);
    const uint32_t interval = trial_interval(job->height);
    for (uint32_t y0 = 0, band = 0; y0 < job->height; y0 += kBandRows, ++band) {
        const uint32_t rows = std::min(kBandRows, job->height - y0);
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* src = job->source->get(job->source->context, static_cast<uint16_t>(y0 + r));
            if (!src) return INKM_ERR_BAD_DATA;
            uint8_t* row = job->band.data() + r * (1 + bytes);
            row[0] = 0;
            std::memcpy(row + 1, src, bytes);
            // Bits past the width are white in the program's rows; keep them so.
            if (const uint32_t used = job->width % 8)
                row[bytes] = static_cast<uint8_t>(row[bytes] | (0xFFu >> used));
        }
        const std::span<const uint8_t> data = job->band.first(rows * (1 + bytes));
        if (band % interval == 0) job->idat->set_strategy(png, strategy_for(data));
        job->idat->add(png, data, y0 + rows == job->height);
    }
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    return INKM_OK;
}

#undef INKM_PNG_GUARD

uint16_t open_header(const char* path, File& file, ReadStruct& reader, Header& header) {
    if (!path) return INKM_ERR_OPENING;
    file.reset(std::fopen(path, "rb"));
    if (!file) return INKM_ERR_OPENING;
    if (!reader.ok()) return INKM_ERR_MEMORY;
    return run_header(reader.png, reader.info, file.get(), &header);
}

}  // namespace

uint16_t bits_per_pixel(uint8_t colour_type, uint8_t bit_depth, bool interlaced,
                        size_t palette_colours) {
    switch (colour_type) {
    case kGrey:
        return bit_depth;
    case kPalette:
        // Interlaced rows are kept whole until the last pass; only at one bit
        // per index is that no more than the picture itself.
        return palette_colours <= 2 && (bit_depth == 1 || !interlaced) ? 1 : bit_depth;
    case kGreyAlpha:
        return static_cast<uint16_t>(2 * bit_depth);
    case kRgb:
        return static_cast<uint16_t>(3 * bit_depth);
    case kRgba:
        return static_cast<uint16_t>(4 * bit_depth);
    default:
        return 0;
    }
}

Inks grey_inks() {
    Inks k;
    k.of.fill(Ink::Invalid);
    k.of[0] = Ink::Black;
    k.of[1] = Ink::White;
    return k;
}

Inks palette_inks(std::span<const uint8_t> rgb) {
    Inks k;
    k.of.fill(Ink::Invalid);
    const size_t n = rgb.size() / 3;
    auto brightness = [&](size_t i) {
        return 299u * rgb[3 * i] + 587u * rgb[3 * i + 1] + 114u * rgb[3 * i + 2];
    };
    auto by_level = [](uint32_t b) { return b >= 127500u ? Ink::White : Ink::Black; };
    if (n == 1) {
        k.of[0] = by_level(brightness(0));
    } else if (n == 2) {
        if (std::equal(rgb.begin(), rgb.begin() + 3, rgb.begin() + 3)) {
            k.of[0] = k.of[1] = by_level(brightness(0));
        } else {
            const bool first_brighter = brightness(0) > brightness(1);
            k.of[0] = first_brighter ? Ink::White : Ink::Black;
            k.of[1] = first_brighter ? Ink::Black : Ink::White;
        }
    }
    return k;
}

bool convert_row(std::span<const uint8_t> stored, uint8_t bit_depth, uint32_t width,
                 const Inks& inks, std::span<uint8_t> row) {
    const size_t bytes = program_row_bytes(width);
    if (bit_depth == 0 || bit_depth > 8 || (bit_depth & (bit_depth - 1)) ||
        row.size() < bytes || stored.size() < (size_t{width} * bit_depth + 7) / 8)
        return false;
    const Ink i0 = inks.of[0];
    const Ink i1 = inks.of[1];
    if (bit_depth == 1 && i0 != Ink::Invalid && i1 != Ink::Invalid) {
        // Whole bytes at once: a copy, an inversion or a solid fill, as one
        // mask and one flip the compiler turns into wide operations.
        const auto keep = static_cast<uint8_t>(i0 == i1 ? 0x00 : 0xFF);
        const auto flip = static_cast<uint8_t>(i0 == Ink::White ? 0xFF : 0x00);
        for (size_t b = 0; b < bytes; ++b) row[b] = static_cast<uint8_t>((stored[b] & keep) ^ flip);
    } else {
        std::fill(row.begin(), row.begin() + static_cast<long>(bytes), uint8_t{0});
        const unsigned mask = (1u << bit_depth) - 1;
        for (uint32_t x = 0; x < width; ++x) {
            const size_t bit = size_t{x} * bit_depth;
            const unsigned v = (stored[bit / 8] >> (8 - bit_depth - bit % 8)) & mask;
            const Ink ink = inks.of[v];
            if (ink == Ink::Invalid) return false;
            if (ink == Ink::White) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
        }
    }
    if (const uint32_t used = width % 8)
        row[bytes - 1] = static_cast<uint8_t>(row[bytes - 1] | (0xFFu >> used));
    return true;
}

bool colour_samples(uint8_t colour_type) {
    return colour_type == kRgb || colour_type == kRgba || colour_type == kPalette;
}

void grey_row(std::span<const uint8_t> samples, uint8_t colour_type, uint32_t width,
              std::span<uint8_t> grey) {
    if (!colour_samples(colour_type)) {
        std::copy_n(samples.begin(), width, grey.begin());
        return;
    }
    for (uint32_t x = 0; x < width; ++x)
        grey[x] = inkm_grey(samples[3 * x], samples[3 * x + 1], samples[3 * x + 2]);
}

uint16_t read_header(uint8_t* info, const char* path) try {
    if (!info) return INKM_ERR_BAD_DATA;
    File file;
    ReadStruct reader;
    Header h;
    if (const uint16_t code = open_header(path, file, reader, h)) return code;
    const std::span<uint8_t> rec(info, INKM_INFO_SIZE);
    std::fill(rec.begin(), rec.end(), uint8_t{0});
    const auto bytes = static_cast<uint16_t>(program_row_bytes(h.width));
    le::put16(rec, INKM_INFO_WIDTH, static_cast<uint16_t>(h.width));
    le::put16(rec, INKM_INFO_HEIGHT, static_cast<uint16_t>(h.height));
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, bytes);
    le::put16(rec, INKM_INFO_BITS_PER_PIXEL, h.bits_per_pixel());
    le::put32(rec, INKM_INFO_UNPACKED_SIZE, uint32_t{bytes} * h.height);
    le::put8(rec, INKM_INFO_GREY_ROWS, h.bits_per_pixel() != 1);
    // Rows come out in the program's sense whatever the file's palette was.
    for (size_t i = 0; i < 3; ++i) le::put8(rec, INKM_INFO_PALETTE + 3 + i, 255);
    return INKM_OK;
} catch (const std::bad_alloc&) {
    return INKM_ERR_MEMORY;
}

uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags) try {
    if (!info || !sink || !sink->put) return INKM_ERR_BAD_DATA;
    File file;
    ReadStruct reader;
    Header h;
    if (const uint16_t code = open_header(path, file, reader, h)) return code;
    const bool grey = h.bits_per_pixel() != 1;
    if (grey && !(flags & INKM_FLAGS_GREY)) return INKM_ERR_TOO_MANY_COLOURS;
    // The program sized its picture from the record: a file that changed
    // since must not hand it rows of another length.
    const std::span<const uint8_t> rec(info, INKM_INFO_SIZE);
    if (le::get16(rec, INKM_INFO_WIDTH) != h.width || le::get16(rec, INKM_INFO_HEIGHT) != h.height)
        return INKM_ERR_BAD_DATA;

    // Grey rows come from 8-bit samples, one channel or three, or indexes.
    const size_t channels = h.colour_type == kRgb || h.colour_type == kRgba ? 3 : 1;
    const size_t stored_size = grey ? size_t{h.width} * channels : (size_t{h.width} * h.bit_depth + 7) / 8;
    // An interlaced picture is held whole until its last pass.
    if (grey && h.interlaced && stored_size * h.height > kMaxInterlacedGrey) return INKM_ERR_MEMORY;
    Frame frame{stored_size, {}};
    std::vector<uint8_t> stored(h.interlaced ? 0 : stored_size);
    std::vector<uint8_t> row(grey ? h.width : program_row_bytes(h.width));
    LoadJob job{&h, grey, h.inks(), stored, h.interlaced ? &frame : nullptr, row, sink};
    return run_rows(reader.png, reader.info, &job);
} catch (const std::bad_alloc&) {
    return INKM_ERR_MEMORY;
}

uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t) try {
    if (!info || !source || !source->get) return INKM_ERR_BAD_DATA;
    const std::span<const uint8_t> rec(info, INKM_INFO_SIZE);
    const uint16_t width = le::get16(rec, INKM_INFO_WIDTH).value_or(0);
    const uint16_t height = le::get16(rec, INKM_INFO_HEIGHT).value_or(0);
    // The rows the source hands over are as long as the record says; a record
    // whose bytes per row disagree with its width cannot be trusted with them.
    if (width == 0 || height == 0 ||
        le::get16(rec, INKM_INFO_BYTES_PER_ROW) != program_row_bytes(width))
        return INKM_ERR_BAD_DATA;
    if (!path) return INKM_ERR_CREATING;

    // The creator names the program in the file, as PNG's Software text.
    char key[] = "Software";
    char creator[INKM_INFO_CREATOR_SIZE] = {};
    for (size_t i = 0; i + 1 < sizeof creator; ++i) {
        const uint8_t c = rec[INKM_INFO_CREATOR + i];
        if (c < 0x20 || c > 0x7E) break;
        creator[i] = static_cast<char>(c);
    }
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = key;
    text.text = creator;
    text.text_length = std::strlen(creator);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    png_infop png_info = png ? png_create_info_struct(png) : nullptr;
    struct Writer {
        png_structp& png;
        png_infop& info;
        ~Writer() {
            if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        }
    } writer{png, png_info};
    if (!png_info) return INKM_ERR_MEMORY;

    Idat idat;
    if (!idat.ok()) return INKM_ERR_MEMORY;
    std::vector<uint8_t> band(kBandRows * (1 + program_row_bytes(width)));
    File file(std::fopen(path, "wb"));
    if (!file) return INKM_ERR_CREATING;
    SaveJob job{width, height, band, source, creator[0] ? &text : nullptr, &idat};
    uint16_t code = run_save(png, png_info, file.get(), &job);
    struct stat st {};
    const bool regular = fstat(fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode);
    if (std::fclose(file.release()) != 0 && code == INKM_OK) code = INKM_ERR_WRITING;
    // A half-written picture would only fail to open later.
    if (code != INKM_OK && regular) std::remove(path);
    return code;
} catch (const std::bad_alloc&) {
    return INKM_ERR_MEMORY;
}

}  // namespace png_codec
