#include "drivers/formats/tiff/codec.h"

#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace tiff_codec {
namespace {

// The option word of the last configuration block; save rows reads it.
uint16_t g_option = 0;

// libtiff allocates nothing larger than this for one file, and the driver
// keeps no tile band larger: far more than any one-bit tile a real file has,
// far less than what a lying header could ask for.
constexpr tmsize_t kMaxAlloc = 64 << 20;

// The record's width and height are 16-bit.
constexpr uint32_t kMaxSide = 65535;

// Group 4 is written in strips of about this many uncompressed bytes: each
// strip is coded on its own from a white reference row, which at this size
// costs a few bytes in a megabyte, and libtiff's buffer for one strip (the
// strip's size and a tenth) stays far below the cap for any width.
constexpr size_t kG4StripBytes = 1 << 20;

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using Tiff = std::unique_ptr<TIFF, TiffCloser>;

struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// Nothing of libtiff's reaches the screen: the program's own codes say it all.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

Tiff open_tiff(const char* path, const char* mode) {
    // The global handlers cover what libtiff says before a handle exists.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    std::unique_ptr<TIFFOpenOptions, OptionsFree> opts(TIFFOpenOptionsAlloc());
    if (!opts) return {};
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts.get(), kMaxAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), quiet, nullptr);
    return Tiff(TIFFOpenExt(path, mode, opts.get()));
}

size_t program_row_bytes(uint32_t width) { return (size_t{width} + 7) / 8; }

// When libtiff cannot read the file at all: a file that is not there or not
// readable cannot be opened (1); a TIFF header pointing past the end of the
// file is a short file (3); anything else is not a TIFF libtiff reads (13).
uint16_t open_failure(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return INKM_ERR_OPENING;
    std::array<uint8_t, 8> head{};
    const size_t got = std::fread(head.data(), 1, head.size(), f);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    const std::span<const uint8_t> h(head.data(), got);
    const bool little = le::has_tag(h, 0, "II");
    const bool big = le::has_tag(h, 0, "MM");
    if (!little && !big) return got < 2 ? INKM_ERR_READING : INKM_ERR_BAD_DATA;
    if (got < 8) return INKM_ERR_READING;
    const uint16_t magic = little ? static_cast<uint16_t>(h[2] | h[3] << 8)
                                  : static_cast<uint16_t>(h[2] << 8 | h[3]);
    if (magic != 42) return INKM_ERR_BAD_DATA;
    const uint32_t first = little ? le::get32(h, 4).value_or(0)
                                  : static_cast<uint32_t>(h[4]) << 24 | static_cast<uint32_t>(h[5]) << 16 |
                                        static_cast<uint32_t>(h[6]) << 8 | h[7];
    return size >= 0 && first >= static_cast<unsigned long>(size) ? INKM_ERR_READING : INKM_ERR_BAD_DATA;
}

// What the first directory says, as far as the driver cares.
struct Header {
    uint32_t width = 0;  // as stored
    uint32_t height = 0;
    uint16_t bits = 0;  // bits per pixel as the record reports them
    bool tiled = false;
    Inks inks{Ink::Black, Ink::White};
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint32_t rows_per_strip = 0;  // of a striped file, at most the height

    // Orientations 5-8 store the picture's columns as rows.
    bool transposed() const { return orientation >= ORIENTATION_LEFTTOP; }
    uint32_t shown_width() const { return transposed() ? height : width; }
    uint32_t shown_height() const { return transposed() ? width : height; }
};

uint16_t read_directory(TIFF* tif, Header& h) {
    uint16_t bits_per_sample = 1, samples = 1, compression = COMPRESSION_NONE;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &h.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h.height))
        return INKM_ERR_BAD_DATA;
    if (h.width == 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide) return INKM_ERR_BAD_DATA;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits_per_sample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    h.tiled = TIFFIsTiled(tif) != 0;
    // libtiff drops a value outside 1-8 and answers the default, 1.
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &h.orientation);
    if (!h.tiled) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &h.rows_per_strip);
        h.rows_per_strip = std::clamp<uint32_t>(h.rows_per_strip, 1, h.height);
    }
    const uint32_t bits = uint32_t{bits_per_sample} * samples;
    if (bits == 0) return INKM_ERR_BAD_DATA;
    h.bits = static_cast<uint16_t>(std::min<uint32_t>(bits, 0xFFFF));
    if (h.bits != 1) return INKM_OK;  // described, never decoded
    if (!TIFFIsCODECConfigured(compression)) return INKM_ERR_BAD_DATA;

    uint16_t photometric = PHOTOMETRIC_MINISWHITE;  // the bilevel convention when the tag is missing
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
        h.inks = {Ink::White, Ink::Black};
        return INKM_OK;
    case PHOTOMETRIC_MINISBLACK:
        h.inks = {Ink::Black, Ink::White};
        return INKM_OK;
    case PHOTOMETRIC_PALETTE: {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return INKM_ERR_BAD_DATA;
        // A one-bit colour map has exactly two entries.
        h.inks = palette_inks(std::span<const uint16_t, 2>(r, 2), std::span<const uint16_t, 2>(g, 2),
                              std::span<const uint16_t, 2>(b, 2));
        return INKM_OK;
    }
    default:
        return INKM_ERR_BAD_DATA;
    }
}

size_t whole_picture_bytes(const Header& h) { return program_row_bytes(h.width) * h.height; }

// Orientations 3 and 4 hand the stored rows over last first: a striped file
// whose strips fit the cap is decoded a strip at a time from its last.
bool reads_strips_backwards(const Header& h) {
    return (h.orientation == ORIENTATION_BOTRIGHT || h.orientation == ORIENTATION_BOTLEFT) && !h.tiled &&
           size_t{h.rows_per_strip} * program_row_bytes(h.width) <= size_t{kMaxAlloc};
}

// Orientations 1 and 2 are applied a row at a time; the others, unless read
// backwards, are decoded whole first, and a picture larger than the cap
// cannot be shown as its tag says.
bool needs_whole_picture(const Header& h) {
    return h.orientation > ORIENTATION_TOPRIGHT && !reads_strips_backwards(h);
}

uint16_t open_header(const char* path, Tiff& tif, Header& h) {
    if (!path) return INKM_ERR_OPENING;
    tif = open_tiff(path, "r");
    if (!tif) return open_failure(path);
    if (const uint16_t code = read_directory(tif.get(), h)) return code;
    if (h.bits == 1 && needs_whole_picture(h) && whole_picture_bytes(h) > size_t{kMaxAlloc})
        return INKM_ERR_BAD_MODE;
    return INKM_OK;
}

// The bytes of a strip or tile must be in the file before libtiff is asked to
// decode them: a header that promises more than the file holds is a short
// file, found before any buffer the size of its promise is allocated.
bool data_present(TIFF* tif, uint32_t strile, uint64_t file_size) {
    int err = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, strile, &err);
    if (err) return false;
    const uint64_t count = TIFFGetStrileByteCountWithErr(tif, strile, &err);
    if (err) return false;
    return count > 0 && offset <= file_size && count <= file_size - offset;
}

uint64_t file_size_of(TIFF* tif) {
    struct stat st {};
    return fstat(TIFFFileno(tif), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

uint16_t put(const InkmRowSink* sink, std::span<const uint8_t> row, uint32_t y) {
    return sink->put(sink->context, row.data(), static_cast<uint16_t>(y)) ? INKM_OK : INKM_ERR_CANCELLED;
}

uint16_t load_strips(TIFF* tif, const Header& h, const InkmRowSink* sink) {
    const size_t bytes = program_row_bytes(h.width);
    if (TIFFScanlineSize64(tif) != bytes) return INKM_ERR_BAD_DATA;
    const uint64_t file_size = file_size_of(tif);
    std::vector<uint8_t> stored(bytes);
    std::vector<uint8_t> row(bytes);
    uint32_t strip = UINT32_MAX;
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint32_t s = TIFFComputeStrip(tif, y, 0);
        if (s != strip) {
            if (s >= TIFFNumberOfStrips(tif)) return INKM_ERR_BAD_DATA;
            if (!data_present(tif, s, file_size)) return INKM_ERR_READING;
            strip = s;
        }
        if (TIFFReadScanline(tif, stored.data(), y, 0) < 0) return INKM_ERR_BAD_DATA;
        convert_row(stored, h.width, h.inks, row);
        if (const uint16_t code = put(sink, row, y)) return code;
    }
    return INKM_OK;
}

// Tiles are decoded one band of tile rows at a time; each band is assembled
// into whole stored rows and then handed over row by row.
uint16_t load_tiles(TIFF* tif, const Header& h, const InkmRowSink* sink) {
    uint32_t tile_width = 0, tile_length = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_length) ||
        tile_width == 0 || tile_length == 0)
        return INKM_ERR_BAD_DATA;
    const size_t bytes = program_row_bytes(h.width);
    const uint64_t tile_row = (uint64_t{tile_width} + 7) / 8;
    const uint64_t tile_size = tile_row * tile_length;
    if (TIFFTileRowSize64(tif) != tile_row || TIFFTileSize64(tif) != tile_size) return INKM_ERR_BAD_DATA;
    const uint64_t file_size = file_size_of(tif);
    if (!data_present(tif, 0, file_size)) return INKM_ERR_READING;
    const uint32_t band_rows = std::min(tile_length, h.height);
    if (tile_size > uint64_t{kMaxAlloc} || uint64_t{band_rows} * bytes > uint64_t{kMaxAlloc})
        return INKM_ERR_MEMORY;

    std::vector<uint8_t> tile(static_cast<size_t>(tile_size));
    std::vector<uint8_t> band(size_t{band_rows} * bytes);
    std::vector<uint8_t> row(bytes);
    const std::span<const uint8_t> tile_bytes(tile);
    for (uint32_t y0 = 0; y0 < h.height; y0 += tile_length) {
        const uint32_t rows_here = std::min(tile_length, h.height - y0);
        for (uint32_t x0 = 0; x0 < h.width; x0 += tile_width) {
            const uint32_t t = TIFFComputeTile(tif, x0, y0, 0, 0);
            if (t >= TIFFNumberOfTiles(tif)) return INKM_ERR_BAD_DATA;
            if (!data_present(tif, t, file_size)) return INKM_ERR_READING;
            if (TIFFReadEncodedTile(tif, t, tile.data(), static_cast<tmsize_t>(tile_size)) < 0)
                return INKM_ERR_BAD_DATA;
            const uint32_t columns = std::min(tile_width, h.width - x0);
            for (uint32_t r = 0; r < rows_here; ++r)
                copy_bits(std::span<uint8_t>(band).subspan(size_t{r} * bytes, bytes), x0,
                          tile_bytes.subspan(static_cast<size_t>(r * tile_row), static_cast<size_t>(tile_row)),
                          columns);
        }
        for (uint32_t r = 0; r < rows_here; ++r) {
            convert_row(std::span<const uint8_t>(band).subspan(size_t{r} * bytes, bytes), h.width, h.inks, row);
            if (const uint16_t code = put(sink, row, y0 + r)) return code;
        }
    }
    return INKM_OK;
}

// Orientations 3 and 4 from strips: the last strip first, its rows last first,
// each mirrored too for 3 (turned half round).
uint16_t load_strips_backwards(TIFF* tif, const Header& h, const InkmRowSink* sink) {
    const size_t bytes = program_row_bytes(h.width);
    if (TIFFScanlineSize64(tif) != bytes) return INKM_ERR_BAD_DATA;
    const uint32_t strips = (h.height + h.rows_per_strip - 1) / h.rows_per_strip;
    if (TIFFNumberOfStrips(tif) < strips) return INKM_ERR_BAD_DATA;
    const uint64_t file_size = file_size_of(tif);
    std::vector<uint8_t> strip(size_t{h.rows_per_strip} * bytes);
    std::vector<uint8_t> stored(bytes);
    std::vector<uint8_t> row(bytes);
    uint32_t y = 0;
    for (uint32_t s = strips; s-- > 0;) {
        if (!data_present(tif, s, file_size)) return INKM_ERR_READING;
        const uint32_t rows = std::min(h.rows_per_strip, h.height - s * h.rows_per_strip);
        const auto size = static_cast<tmsize_t>(size_t{rows} * bytes);
        if (TIFFReadEncodedStrip(tif, s, strip.data(), size) < size) return INKM_ERR_BAD_DATA;
        for (uint32_t r = rows; r-- > 0;) {
            const std::span<const uint8_t> line = std::span<const uint8_t>(strip).subspan(size_t{r} * bytes, bytes);
            if (h.orientation == ORIENTATION_BOTRIGHT) {
                convert_row(line, h.width, h.inks, stored);
                mirror_row(stored, h.width, row);
            } else {
                convert_row(line, h.width, h.inks, row);
            }
            if (const uint16_t code = put(sink, row, y++)) return code;
        }
    }
    return INKM_OK;
}

uint16_t load_stored(TIFF* tif, const Header& h, const InkmRowSink* sink) {
    return h.tiled ? load_tiles(tif, h, sink) : load_strips(tif, h, sink);
}

// Orientation 2: each row mirrored on its way to the program.
struct Mirror {
    const InkmRowSink* sink;
    uint32_t width;
    std::vector<uint8_t> row;

    static uint16_t put(void* context, const uint8_t* stored, uint16_t y) {
        auto* m = static_cast<Mirror*>(context);
        mirror_row(std::span<const uint8_t>(stored, m->row.size()), m->width, m->row);
        return m->sink->put(m->sink->context, m->row.data(), y);
    }
};

// Orientations 3-8: the stored rows, kept until the last one is decoded.
struct Whole {
    size_t bytes;
    std::vector<uint8_t> rows;

    static uint16_t put(void* context, const uint8_t* stored, uint16_t y) {
        auto* w = static_cast<Whole*>(context);
        std::copy_n(stored, w->bytes, w->rows.begin() + static_cast<long>(size_t{y} * w->bytes));
        return 1;
    }
};

// An 8 x 8 block of pixels, row i in byte 7 - i and pixel 0 in the top bit
// of each, transposed in place (three exchanges of ever larger sub-blocks).
uint64_t transpose8(uint64_t x) {
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    return x ^ t ^ (t << 28);
}

// Orientations 5-8: shown row y is a stored column, from the top (5, 6) or
// the bottom (7, 8), and its pixels come from the stored rows first to last
// (5, 8) or last to first (6, 7). Each byte column of the stored picture is
// turned into eight shown rows by 8 x 8 blocks.
uint16_t put_transposed(std::span<const uint8_t> rows, const Header& h, const InkmRowSink* sink) {
    const size_t stored_bytes = program_row_bytes(h.width);
    const uint32_t width = h.shown_width();
    const size_t bytes = program_row_bytes(width);
    const bool from_bottom = h.orientation == ORIENTATION_RIGHTBOT || h.orientation == ORIENTATION_LEFTBOT;
    const bool from_right = h.orientation == ORIENTATION_RIGHTTOP || h.orientation == ORIENTATION_RIGHTBOT;
    std::vector<uint8_t> band(8 * bytes);
    std::vector<uint8_t> row(bytes);
    const auto columns = static_cast<uint32_t>(stored_bytes);
    uint32_t y = 0;
    for (uint32_t n = 0; n < columns; ++n) {
        const uint32_t k = from_bottom ? columns - 1 - n : n;
        for (uint32_t r0 = 0; r0 < h.height; r0 += 8) {
            uint64_t block = 0;
            // Rows past the last are white: the padding of the shown rows.
            for (uint32_t i = 0; i < 8; ++i)
                block = block << 8 | (r0 + i < h.height ? rows[size_t{r0 + i} * stored_bytes + k] : 0xFFu);
            block = transpose8(block);
            for (uint32_t j = 0; j < 8; ++j)
                band[j * bytes + r0 / 8] = static_cast<uint8_t>(block >> (56 - 8 * j));
        }
        for (uint32_t i = 0; i < 8; ++i) {
            const uint32_t j = from_bottom ? 7 - i : i;
            if (8 * k + j >= h.width) continue;  // the stored rows' padding
            const std::span<const uint8_t> column = std::span<const uint8_t>(band).subspan(j * bytes, bytes);
            if (from_right)
                mirror_row(column, width, row);
            else
                std::copy(column.begin(), column.end(), row.begin());
            if (const uint16_t code = put(sink, row, y++)) return code;
        }
    }
    return INKM_OK;
}

uint16_t load_oriented(TIFF* tif, const Header& h, const InkmRowSink* sink) {
    if (h.orientation == ORIENTATION_TOPLEFT) return load_stored(tif, h, sink);
    const size_t stored_bytes = program_row_bytes(h.width);
    if (h.orientation == ORIENTATION_TOPRIGHT) {
        Mirror mirror{sink, h.width, std::vector<uint8_t>(stored_bytes)};
        const InkmRowSink through{Mirror::put, &mirror};
        return load_stored(tif, h, &through);
    }
    if (reads_strips_backwards(h)) return load_strips_backwards(tif, h, sink);
    Whole whole{stored_bytes, std::vector<uint8_t>(whole_picture_bytes(h))};
    const InkmRowSink keep{Whole::put, &whole};
    if (const uint16_t code = load_stored(tif, h, &keep)) return code;
    if (h.transposed()) return put_transposed(whole.rows, h, sink);
    // Turned half round (3) or upside down (4): the last stored row first.
    std::vector<uint8_t> row(stored_bytes);
    for (uint32_t y = 0; y < h.height; ++y) {
        const std::span<const uint8_t> stored =
            std::span<const uint8_t>(whole.rows).subspan(size_t{h.height - 1 - y} * stored_bytes, stored_bytes);
        if (h.orientation == ORIENTATION_BOTRIGHT)
            mirror_row(stored, h.width, row);
        else
            std::copy(stored.begin(), stored.end(), row.begin());
        if (const uint16_t code = put(sink, row, y)) return code;
    }
    return INKM_OK;
}

// The creator text of the record, printable characters only.
std::string creator_of(std::span<const uint8_t> rec) {
    std::string text = le::get_text(rec, INKM_INFO_CREATOR, INKM_INFO_CREATOR_SIZE).value_or("");
    const auto bad = std::find_if(text.begin(), text.end(), [](char c) { return c < 0x20 || c > 0x7E; });
    text.erase(bad, text.end());
    return text;
}

uint32_t g4_strip_rows(uint16_t width, uint16_t height) {
    return static_cast<uint32_t>(std::clamp<size_t>(kG4StripBytes / program_row_bytes(width), 1, height));
}

// What libtiff allocates for the data of one strip it writes.
size_t strip_buffer_bytes(uint16_t width, uint16_t height, bool compress) {
    const size_t strip = program_row_bytes(width) * (compress ? g4_strip_rows(width, height) : 1);
    return std::max<size_t>(strip + strip / 10, 8 << 10);
}

uint16_t write_image(TIFF* tif, uint16_t width, uint16_t height, const std::string& creator,
                     const InkmRowSource* source) {
    const bool compress = (g_option & kNoCompression) == 0;
    // MinIsWhite either way: what fax tools expect of Group 4, and the
    // baseline's sense for bilevel images.
    if (!TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t{width}) ||
        !TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t{height}) ||
        !TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1) || !TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) ||
        !TIFFSetField(tif, TIFFTAG_COMPRESSION, compress ? COMPRESSION_CCITTFAX4 : COMPRESSION_NONE) ||
        !TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) ||
        !TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) ||
        !TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) ||
        // Plain rows go in strips of about 8 KB, as libtiff proposes.
        !TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, compress ? g4_strip_rows(width, height) : TIFFDefaultStripSize(tif, 0)))
        return INKM_ERR_WRITING;
    if (!creator.empty() && !TIFFSetField(tif, TIFFTAG_SOFTWARE, creator.c_str())) return INKM_ERR_WRITING;

    const size_t bytes = program_row_bytes(width);
    std::vector<uint8_t> stored(bytes);
    const unsigned used = width % 8;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = source->get(source->context, static_cast<uint16_t>(y));
        if (!src) return INKM_ERR_BAD_DATA;
        for (size_t i = 0; i < bytes; ++i) stored[i] = static_cast<uint8_t>(~src[i]);
        // Bits past the width are white, 0 in MinIsWhite.
        if (used) stored[bytes - 1] = static_cast<uint8_t>(stored[bytes - 1] & ~(0xFFu >> used));
        if (TIFFWriteScanline(tif, stored.data(), y, 0) < 0) return INKM_ERR_WRITING;
    }
    return TIFFFlush(tif) == 1 ? INKM_OK : INKM_ERR_WRITING;
}

}  // namespace

void configure(const uint8_t* config, size_t size) {
    g_option = config ? le::get16(std::span<const uint8_t>(config, size), kOptionOffset).value_or(0) : 0;
}

uint16_t option() { return g_option; }

Inks palette_inks(std::span<const uint16_t, 2> red, std::span<const uint16_t, 2> green,
                  std::span<const uint16_t, 2> blue) {
    auto brightness = [&](size_t i) {
        return 299ull * red[i] + 587ull * green[i] + 114ull * blue[i];
    };
    const uint64_t b0 = brightness(0), b1 = brightness(1);
    if (b0 == b1) {
        const Ink ink = b0 >= 1000ull * 0x8000 ? Ink::White : Ink::Black;
        return {ink, ink};
    }
    return b0 > b1 ? Inks{Ink::White, Ink::Black} : Inks{Ink::Black, Ink::White};
}

void convert_row(std::span<const uint8_t> stored, uint32_t width, const Inks& inks, std::span<uint8_t> row) {
    const size_t bytes = program_row_bytes(width);
    // A copy, an inversion or a solid fill, as one mask and one flip the
    // compiler turns into wide operations.
    const auto keep = static_cast<uint8_t>(inks[0] == inks[1] ? 0x00 : 0xFF);
    const auto flip = static_cast<uint8_t>(inks[0] == Ink::White ? 0xFF : 0x00);
    for (size_t b = 0; b < bytes; ++b) row[b] = static_cast<uint8_t>((stored[b] & keep) ^ flip);
    if (const uint32_t used = width % 8)
        row[bytes - 1] = static_cast<uint8_t>(row[bytes - 1] | (0xFFu >> used));
}

void mirror_row(std::span<const uint8_t> stored, uint32_t width, std::span<uint8_t> row) {
    const size_t bytes = program_row_bytes(width);
    // Byte order and bit order reversed turn the row round; the padding,
    // then at the start, is shifted out.
    static constexpr std::array<uint8_t, 256> kReversed = [] {
        std::array<uint8_t, 256> t{};
        for (unsigned b = 0; b < 256; ++b)
            for (unsigned i = 0; i < 8; ++i)
                if (b & (1u << i)) t[b] = static_cast<uint8_t>(t[b] | (0x80u >> i));
        return t;
    }();
    const unsigned shift = static_cast<unsigned>(bytes * 8 - width);
    if (shift == 0) {
        for (size_t i = 0; i < bytes; ++i) row[i] = kReversed[stored[bytes - 1 - i]];
        return;
    }
    // Each byte from two reversed ones; past the start of the stored row, white.
    unsigned next = kReversed[stored[bytes - 1]];
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned b = next;
        next = i + 1 < bytes ? kReversed[stored[bytes - 2 - i]] : 0xFFu;
        row[i] = static_cast<uint8_t>(b << shift | next >> (8 - shift));
    }
}

void copy_bits(std::span<uint8_t> dst, size_t dst_bit, std::span<const uint8_t> src, size_t count) {
    if (dst_bit % 8 == 0) {
        const size_t whole = count / 8;
        std::copy_n(src.begin(), whole, dst.begin() + static_cast<long>(dst_bit / 8));
        dst_bit += whole * 8;
        src = src.subspan(whole);
        count -= whole * 8;
    }
    for (size_t i = 0; i < count; ++i) {
        const bool bit = (src[i / 8] >> (7 - i % 8)) & 1;
        const size_t d = dst_bit + i;
        const auto mask = static_cast<uint8_t>(0x80u >> (d % 8));
        dst[d / 8] = static_cast<uint8_t>(bit ? dst[d / 8] | mask : dst[d / 8] & ~mask);
    }
}

namespace {

// A picture of more samples or bits, through libtiff's RGBA reader (every
// photometric it knows, samples scaled to 8 bits) a band of rows at a time:
// a strip's or tile's height, so each is decoded once.
uint16_t load_grey(TIFF* tif, const Header& h, const InkmRowSink* sink) {
    // The reader flips, but does not turn, a picture stored columns first.
    if (h.transposed()) return INKM_ERR_BAD_MODE;
    char why[1024] = {};
    if (!TIFFRGBAImageOK(tif, why)) return INKM_ERR_BAD_DATA;
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, tif, 0, why)) return INKM_ERR_BAD_DATA;
    struct End {
        TIFFRGBAImage* image;
        ~End() { TIFFRGBAImageEnd(image); }
    } end{&image};
    image.req_orientation = ORIENTATION_TOPLEFT;
    uint32_t band = h.rows_per_strip;
    if (h.tiled && !TIFFGetField(tif, TIFFTAG_TILELENGTH, &band)) return INKM_ERR_BAD_DATA;
    const uint32_t most = std::max<uint32_t>(1, static_cast<uint32_t>(kMaxAlloc / 4 / h.width));
    band = std::clamp<uint32_t>(band, 1, std::min(most, h.height));
    std::vector<uint32_t> raster(size_t{h.width} * band);
    std::vector<uint8_t> grey(h.width);
    for (uint32_t y = 0; y < h.height; y += band) {
        const uint32_t rows = std::min(band, h.height - y);
        image.row_offset = static_cast<int>(y);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.data(), h.width, rows)) return INKM_ERR_BAD_DATA;
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t* p = raster.data() + size_t{r} * h.width;
            for (uint32_t x = 0; x < h.width; ++x)
                grey[x] = inkm_grey(static_cast<uint8_t>(TIFFGetR(p[x])), static_cast<uint8_t>(TIFFGetG(p[x])),
                                    static_cast<uint8_t>(TIFFGetB(p[x])));
            if (const uint16_t code = put(sink, grey, y + r)) return code;
        }
    }
    return INKM_OK;
}

}  // namespace

uint16_t read_header(uint8_t* info, const char* path) try {
    if (!info) return INKM_ERR_BAD_DATA;
    Tiff tif;
    Header h;
    if (const uint16_t code = open_header(path, tif, h)) return code;
    const std::span<uint8_t> rec(info, INKM_INFO_SIZE);
    std::fill(rec.begin(), rec.end(), uint8_t{0});
    const auto bytes = static_cast<uint16_t>(program_row_bytes(h.shown_width()));
    le::put16(rec, INKM_INFO_WIDTH, static_cast<uint16_t>(h.shown_width()));
    le::put16(rec, INKM_INFO_HEIGHT, static_cast<uint16_t>(h.shown_height()));
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, bytes);
    le::put16(rec, INKM_INFO_BITS_PER_PIXEL, h.bits);
    // libtiff's RGBA reading flips a picture but does not turn it.
    le::put8(rec, INKM_INFO_GREY_ROWS, h.bits != 1 && !h.transposed());
    le::put32(rec, INKM_INFO_UNPACKED_SIZE, uint32_t{bytes} * h.shown_height());
    // Rows come out in the program's sense whatever the file's was.
    for (size_t i = 0; i < 3; ++i) le::put8(rec, INKM_INFO_PALETTE + 3 + i, 255);
    return INKM_OK;
} catch (const std::bad_alloc&) {
    return INKM_ERR_MEMORY;
}

uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags) try {
    if (!info || !sink || !sink->put) return INKM_ERR_BAD_DATA;
    Tiff tif;
    Header h;
    if (const uint16_t code = open_header(path, tif, h)) return code;
    if (h.bits != 1 && !(flags & INKM_FLAGS_GREY)) return INKM_ERR_TOO_MANY_COLOURS;
    // The program sized its picture from the record: a file that changed
    // since must not hand it rows of another length.
    const std::span<const uint8_t> rec(info, INKM_INFO_SIZE);
    if (le::get16(rec, INKM_INFO_WIDTH) != h.shown_width() || le::get16(rec, INKM_INFO_HEIGHT) != h.shown_height())
        return INKM_ERR_BAD_DATA;
    if (h.bits != 1) return load_grey(tif.get(), h, sink);
    return load_oriented(tif.get(), h, sink);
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
    if (width == 0 || height == 0 || le::get16(rec, INKM_INFO_BYTES_PER_ROW) != program_row_bytes(width))
        return INKM_ERR_BAD_DATA;
    if (!path) return INKM_ERR_CREATING;
    // libtiff would refuse the strip buffer only once the file is made.
    if (strip_buffer_bytes(width, height, (g_option & kNoCompression) == 0) > size_t{kMaxAlloc})
        return INKM_ERR_MEMORY;
    const std::string creator = creator_of(rec);

    Tiff tif = open_tiff(path, "w");
    if (!tif) return INKM_ERR_CREATING;
    uint16_t code = write_image(tif.get(), width, height, creator, source);
    struct stat st {};
    const bool regular = fstat(TIFFFileno(tif.get()), &st) == 0 && S_ISREG(st.st_mode);
    tif.reset();
    // A half-written picture would only fail to open later.
    if (code != INKM_OK && regular) std::remove(path);
    return code;
} catch (const std::bad_alloc&) {
    return INKM_ERR_MEMORY;
}

}  // namespace tiff_codec
