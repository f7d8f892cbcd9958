#include "drivers/formats/gif/codec.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "drivers/support/row_bits.h"
#include "platform/bytes.h"

namespace gif_codec {
namespace {

// The option word of the last configuration block; save rows reads it.
uint16_t g_option = 0;

struct ReadCloser {
    void operator()(GifFileType* g) const {
        int error = 0;
        DGifCloseFile(g, &error);
    }
};
using GifReader = std::unique_ptr<GifFileType, ReadCloser>;

struct WriteCloser {
    void operator()(GifFileType* g) const {
        int error = 0;
        EGifCloseFile(g, &error);
    }
};
using GifWriter = std::unique_ptr<GifFileType, WriteCloser>;

struct MapFree {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};

size_t program_row_bytes(uint32_t width) { return (size_t{width} + 7) / 8; }

// giflib's codes as the program's.
uint16_t code_of(int error) {
    switch (error) {
    case D_GIF_ERR_OPEN_FAILED:
        return INKM_ERR_OPENING;
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON:
        return INKM_ERR_READING;
    case D_GIF_ERR_NOT_ENOUGH_MEM:
        return INKM_ERR_MEMORY;
    default:
        return INKM_ERR_BAD_DATA;
    }
}

// The first image of the file, its descriptor read and its pixels next.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    bool interlaced = false;
    uint16_t bits = 0;  // bits per pixel as the record reports them
    Inks inks{Ink::Black, Ink::White};
    std::array<uint8_t, 256> grey{};  // of each index of a larger map; past the map black
};

uint16_t skip_extension(GifFileType* g) {
    int function = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(g, &function, &block) == GIF_ERROR) return code_of(g->Error);
    while (block)
        if (DGifGetExtensionNext(g, &block) == GIF_ERROR) return code_of(g->Error);
    return INKM_OK;
}

// giflib does not always say why it could not read the screen descriptor:
// a file too short for the descriptor or its global map is a short file.
uint16_t open_failure(const char* path, int error) {
    if (error == D_GIF_ERR_OPEN_FAILED || error == D_GIF_ERR_NOT_GIF_FILE) return code_of(error);
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return INKM_ERR_OPENING;
    std::array<uint8_t, 13> head{};
    const size_t got = std::fread(head.data(), 1, head.size(), f);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    const std::span<const uint8_t> h(head.data(), got);
    if (got < head.size()) return INKM_ERR_READING;
    const uint8_t flags = le::get8(h, 10).value_or(0);
    const long needed = 13 + ((flags & 0x80) ? 3L << ((flags & 7) + 1) : 0);
    if (size >= 0 && size < needed) return INKM_ERR_READING;
    return code_of(error);
}

uint16_t open_image(const char* path, GifReader& gif, Image& image) {
    if (!path) return INKM_ERR_OPENING;
    int error = 0;
    gif.reset(DGifOpenFileName(path, &error));
    if (!gif) return open_failure(path, error);
    GifFileType* g = gif.get();
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(g, &type) == GIF_ERROR) return code_of(g->Error);
        if (type == EXTENSION_RECORD_TYPE) {
            if (const uint16_t code = skip_extension(g)) return code;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) return INKM_ERR_BAD_DATA;  // the trailer, or no record at all
        if (DGifGetImageDesc(g) == GIF_ERROR) return code_of(g->Error);
        break;
    }
    const GifImageDesc& d = g->Image;
    if (d.Width <= 0 || d.Height <= 0) return INKM_ERR_BAD_DATA;
    image.width = static_cast<uint32_t>(d.Width);
    image.height = static_cast<uint32_t>(d.Height);
    image.interlaced = d.Interlace;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : g->SColorMap;
    if (!map || !map->Colors || map->ColorCount < 2 || map->BitsPerPixel < 1) return INKM_ERR_BAD_DATA;
    if (map->ColorCount > 2) {
        image.bits = static_cast<uint16_t>(map->BitsPerPixel);
        const int colours = std::min(map->ColorCount, 256);
        for (int i = 0; i < colours; ++i) {
            const GifColorType& c = map->Colors[i];
            image.grey[static_cast<size_t>(i)] = inkm_grey(c.Red, c.Green, c.Blue);
        }
        return INKM_OK;  // decoded only as grey rows
    }
    image.bits = 1;
    const std::array<uint8_t, 6> rgb{map->Colors[0].Red, map->Colors[0].Green, map->Colors[0].Blue,
                                     map->Colors[1].Red, map->Colors[1].Green, map->Colors[1].Blue};
    image.inks = map_inks(rgb);
    return INKM_OK;
}

// One line of colour indexes as a program row; false for an index the
// two-colour map does not have.
bool pack(std::span<const GifPixelType> line, const Inks& inks, std::span<uint8_t> row) {
    // Eight indexes at a time: their bits side by side, then the inks as one
    // mask and one flip (a copy, an inversion or a solid fill).
    const auto keep = static_cast<uint8_t>(inks[0] == inks[1] ? 0x00 : 0xFF);
    const auto flip = static_cast<uint8_t>(inks[0] == Ink::White ? 0xFF : 0x00);
    unsigned seen = 0;  // every index ORed: above 1 means one past the map
    const size_t whole = line.size() / 8;
    for (size_t b = 0; b < whole; ++b) {
        const std::span<const GifPixelType> eight = line.subspan(b * 8, 8);
        unsigned bits = 0;
        for (const GifPixelType index : eight) {
            seen |= index;
            bits = bits << 1 | (index & 1u);
        }
        row[b] = static_cast<uint8_t>((bits & keep) ^ flip);
    }
    if (const size_t used = line.size() % 8) {
        unsigned bits = 0;
        for (const GifPixelType index : line.subspan(whole * 8)) {
            seen |= index;
            bits = bits << 1 | (index & 1u);
        }
        bits <<= 8 - used;
        // Padding white.
        row[whole] = static_cast<uint8_t>(((bits & keep) ^ flip) | (0xFFu >> used));
    }
    return seen <= 1;
}

uint16_t put(const InkmRowSink* sink, std::span<const uint8_t> row, uint32_t y) {
    return sink->put(sink->context, row.data(), static_cast<uint16_t>(y)) ? INKM_OK : INKM_ERR_CANCELLED;
}

// One line of colour indexes of a larger map as a grey row.
bool grey_line(std::span<const GifPixelType> line, const Image& image, std::span<uint8_t> row) {
    driver_support::look_up_bytes(row.data(), line.data(), line.size(), image.grey.data());
    return true;
}

// The most an interlaced colour image may take while its passes arrive.
constexpr size_t kMaxInterlacedGrey = size_t{64} << 20;

uint16_t load_image(GifFileType* g, const Image& image, const InkmRowSink* sink) {
    const bool grey = image.bits != 1;
    const size_t bytes = grey ? image.width : program_row_bytes(image.width);
    if (grey && image.interlaced && bytes * image.height > kMaxInterlacedGrey) return INKM_ERR_MEMORY;
    const auto convert = [&](std::span<const GifPixelType> l, std::span<uint8_t> r) {
        return grey ? grey_line(l, image, r) : pack(l, image.inks, r);
    };
    std::vector<GifPixelType> line(image.width);
    std::vector<uint8_t> row(bytes);
    if (!image.interlaced) {
        for (uint32_t y = 0; y < image.height; ++y) {
            if (DGifGetLine(g, line.data(), static_cast<int>(image.width)) == GIF_ERROR) return code_of(g->Error);
            if (!convert(line, row)) return INKM_ERR_BAD_DATA;
            if (const uint16_t code = put(sink, row, y)) return code;
        }
        return INKM_OK;
    }
    // Interlaced rows arrive out of order; each is kept, packed, from the
    // moment it arrives, so a header that lies about the height costs no
    // more memory than the rows the file really holds.
    std::vector<std::vector<uint8_t>> frame;
    for (uint32_t n = 0; n < image.height; ++n) {
        if (DGifGetLine(g, line.data(), static_cast<int>(image.width)) == GIF_ERROR) return code_of(g->Error);
        const uint32_t y = interlaced_row(n, image.height);
        if (frame.size() <= y) frame.resize(size_t{y} + 1);
        frame[y].resize(bytes);
        if (!convert(line, frame[y])) return INKM_ERR_BAD_DATA;
    }
    for (uint32_t y = 0; y < image.height; ++y)
        if (const uint16_t code = put(sink, frame[y], y)) return code;
    return INKM_OK;
}

// The eight colour indexes of each byte of a program row (1 white).
constexpr std::array<std::array<GifPixelType, 8>, 256> kIndexes = [] {
    std::array<std::array<GifPixelType, 8>, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned x = 0; x < 8; ++x) t[b][x] = static_cast<GifPixelType>((b >> (7 - x)) & 1);
    return t;
}();

uint16_t write_image(GifFileType* g, uint16_t width, uint16_t height, const InkmRowSource* source) {
    EGifSetGifVersion(g, (g_option & kGif87a) == 0);
    const GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
    const std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(2, colours));
    if (!map) return INKM_ERR_MEMORY;
    // The background is the paper: white.
    if (EGifPutScreenDesc(g, width, height, 1, 1, map.get()) == GIF_ERROR ||
        EGifPutImageDesc(g, 0, 0, width, height, false, nullptr) == GIF_ERROR)
        return INKM_ERR_WRITING;
    std::vector<GifPixelType> line(width);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = source->get(source->context, static_cast<uint16_t>(y));
        if (!src) return INKM_ERR_BAD_DATA;
        // Whole bytes a table row at a time; the last pixels one by one.
        const uint32_t whole = width / 8;
        for (uint32_t b = 0; b < whole; ++b) std::copy_n(kIndexes[src[b]].begin(), 8, line.begin() + 8 * b);
        for (uint32_t x = whole * 8; x < width; ++x)
            line[x] = static_cast<GifPixelType>((src[x / 8] >> (7 - x % 8)) & 1);
        if (EGifPutLine(g, line.data(), width) == GIF_ERROR) return INKM_ERR_WRITING;
    }
    return INKM_OK;
}

}  // namespace

void configure(const uint8_t* config, size_t size) {
    g_option = config ? le::get16(std::span<const uint8_t>(config, size), kOptionOffset).value_or(0) : 0;
}

uint16_t option() { return g_option; }

Inks map_inks(std::span<const uint8_t, 6> rgb) {
    auto brightness = [&](size_t i) { return 299u * rgb[3 * i] + 587u * rgb[3 * i + 1] + 114u * rgb[3 * i + 2]; };
    const uint32_t b0 = brightness(0), b1 = brightness(1);
    if (b0 == b1) {
        const Ink ink = b0 >= 127500u ? Ink::White : Ink::Black;
        return {ink, ink};
    }
    return b0 > b1 ? Inks{Ink::White, Ink::Black} : Inks{Ink::Black, Ink::White};
}

uint32_t interlaced_row(uint32_t n, uint32_t height) {
    struct Pass {
        uint32_t start, step;
    };
    constexpr Pass passes[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const Pass& p : passes) {
        const uint32_t rows = height > p.start ? (height - p.start + p.step - 1) / p.step : 0;
        if (n < rows) return p.start + n * p.step;
        n -= rows;
    }
    return height;  // past the image
}

uint16_t read_header(uint8_t* info, const char* path) try {
    if (!info) return INKM_ERR_BAD_DATA;
    GifReader gif;
    Image image;
    if (const uint16_t code = open_image(path, gif, image)) return code;
    const std::span<uint8_t> rec(info, INKM_INFO_SIZE);
    std::fill(rec.begin(), rec.end(), uint8_t{0});
    const auto bytes = static_cast<uint16_t>(program_row_bytes(image.width));
    le::put16(rec, INKM_INFO_WIDTH, static_cast<uint16_t>(image.width));
    le::put16(rec, INKM_INFO_HEIGHT, static_cast<uint16_t>(image.height));
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, bytes);
    le::put16(rec, INKM_INFO_BITS_PER_PIXEL, image.bits);
    le::put8(rec, INKM_INFO_GREY_ROWS, image.bits != 1);
    le::put32(rec, INKM_INFO_UNPACKED_SIZE, uint32_t{bytes} * image.height);
    // Rows come out in the program's sense whatever the file's map was.
    for (size_t i = 0; i < 3; ++i) le::put8(rec, INKM_INFO_PALETTE + 3 + i, 255);
    return INKM_OK;
} catch (const std::bad_alloc&) {
    return INKM_ERR_MEMORY;
}

uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags) try {
    if (!info || !sink || !sink->put) return INKM_ERR_BAD_DATA;
    GifReader gif;
    Image image;
    if (const uint16_t code = open_image(path, gif, image)) return code;
    if (image.bits != 1 && !(flags & INKM_FLAGS_GREY)) return INKM_ERR_TOO_MANY_COLOURS;
    // The program sized its picture from the record: a file that changed
    // since must not hand it rows of another length.
    const std::span<const uint8_t> rec(info, INKM_INFO_SIZE);
    if (le::get16(rec, INKM_INFO_WIDTH) != image.width || le::get16(rec, INKM_INFO_HEIGHT) != image.height)
        return INKM_ERR_BAD_DATA;
    return load_image(gif.get(), image, sink);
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

    // giflib would create the file readable by its owner only; a picture is
    // an ordinary file, made with the usual permissions (less the umask).
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return INKM_ERR_CREATING;
    int error = 0;
    GifWriter gif(EGifOpenFileHandle(fd, &error));
    if (!gif) {
        ::close(fd);
        return INKM_ERR_CREATING;
    }
    struct stat st {};
    const bool regular = stat(path, &st) == 0 && S_ISREG(st.st_mode);
    uint16_t code = write_image(gif.get(), width, height, source);
    // Closing writes the trailer.
    if (EGifCloseFile(gif.release(), &error) == GIF_ERROR && code == INKM_OK) code = INKM_ERR_WRITING;
    // A half-written picture would only fail to open later.
    if (code != INKM_OK && regular) std::remove(path);
    return code;
} catch (const std::bad_alloc&) {
    return INKM_ERR_MEMORY;
}

}  // namespace gif_codec
