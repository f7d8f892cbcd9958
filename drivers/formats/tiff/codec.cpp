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
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 0;  // bits per pixel as the record reports them
    bool tiled = false;
    Inks inks{Ink::Black, Ink::White};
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

uint16_t open_header(const char* path, Tiff& tif, Header& h) {
    if (!path) return INKM_ERR_OPENING;
    tif = open_tiff(path, "r");
    if (!tif) return open_failure(path);
    return read_directory(tif.get(), h);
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

// The creator text of the record, printable characters only.
std::string creator_of(std::span<const uint8_t> rec) {
    std::string text = le::get_text(rec, INKM_INFO_CREATOR, INKM_INFO_CREATOR_SIZE).value_or("");
    const auto bad = std::find_if(text.begin(), text.end(), [](char c) { return c < 0x20 || c > 0x7E; });
    text.erase(bad, text.end());
    return text;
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
        // Group 4 codes the whole picture as one strip, as fax tools write
        // it; plain rows go in strips of about 8 KB.
        !TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, compress ? uint32_t{height} : TIFFDefaultStripSize(tif, 0)))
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
    for (size_t b = 0; b < bytes; ++b) {
        const uint8_t s = stored[b];
        row[b] = static_cast<uint8_t>((inks[1] == Ink::White ? s : 0) | (inks[0] == Ink::White ? ~s : 0));
    }
    if (const uint32_t used = width % 8)
        row[bytes - 1] = static_cast<uint8_t>(row[bytes - 1] | (0xFFu >> used));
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

uint16_t read_header(uint8_t* info, const char* path) try {
    if (!info) return INKM_ERR_BAD_DATA;
    Tiff tif;
    Header h;
    if (const uint16_t code = open_header(path, tif, h)) return code;
    const std::span<uint8_t> rec(info, INKM_INFO_SIZE);
    std::fill(rec.begin(), rec.end(), uint8_t{0});
    const auto bytes = static_cast<uint16_t>(program_row_bytes(h.width));
    le::put16(rec, INKM_INFO_WIDTH, static_cast<uint16_t>(h.width));
    le::put16(rec, INKM_INFO_HEIGHT, static_cast<uint16_t>(h.height));
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, bytes);
    le::put16(rec, INKM_INFO_BITS_PER_PIXEL, h.bits);
    le::put32(rec, INKM_INFO_UNPACKED_SIZE, uint32_t{bytes} * h.height);
    // Rows come out in the program's sense whatever the file's was.
    for (size_t i = 0; i < 3; ++i) le::put8(rec, INKM_INFO_PALETTE + 3 + i, 255);
    return INKM_OK;
} catch (const std::bad_alloc&) {
    return INKM_ERR_MEMORY;
}

uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t) try {
    if (!info || !sink || !sink->put) return INKM_ERR_BAD_DATA;
    Tiff tif;
    Header h;
    if (const uint16_t code = open_header(path, tif, h)) return code;
    if (h.bits != 1) return INKM_ERR_TOO_MANY_COLOURS;
    // The program sized its picture from the record: a file that changed
    // since must not hand it rows of another length.
    const std::span<const uint8_t> rec(info, INKM_INFO_SIZE);
    if (le::get16(rec, INKM_INFO_WIDTH) != h.width || le::get16(rec, INKM_INFO_HEIGHT) != h.height)
        return INKM_ERR_BAD_DATA;
    return h.tiled ? load_tiles(tif.get(), h, sink) : load_strips(tif.get(), h, sink);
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
