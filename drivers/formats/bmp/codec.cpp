#include "drivers/formats/bmp/codec.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "drivers/support/row_bits.h"
#include "platform/bytes.h"

namespace bmp {
namespace {

// File header offsets.
constexpr size_t kDataOffset = 10;
constexpr size_t kInfoSize = 14;
// Info header fields, as file offsets.
constexpr size_t kCoreWidth = 18, kCoreHeight = 20, kCorePlanes = 22, kCoreBits = 24;
constexpr size_t kWidth = 18, kHeight = 22, kPlanes = 26, kBits = 28, kCompression = 30, kColoursUsed = 46;

// OS/2 2.x headers may stop after any field from 16 bytes on; the fields
// are 2 or 4 bytes long, so the size is even.
constexpr uint32_t kOs2MinSize = 16, kOs2MaxSize = 64;
constexpr uint32_t kV4HeaderSize = 108;

constexpr uint16_t kDepths[] = {1, 2, 4, 8, 16, 24, 32};
constexpr uint32_t kPixelsPerMetre = 2835;  // 72 dpi
constexpr uint32_t kMaxDimension = 0xFFFF;  // what the record holds
constexpr size_t kBlockSize = size_t{1} << 16;  // bytes of rows read or written at a time

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePtr open_file(const char* path, const char* mode) { return FilePtr(std::fopen(path, mode), &std::fclose); }

std::span<uint8_t> record(uint8_t* info) { return {info, INKM_INFO_SIZE}; }

unsigned luma(const Rgb& c) { return 299u * c.r + 587u * c.g + 114u * c.b; }

size_t row_bytes(uint16_t width) { return (size_t{width} + 7) / 8; }

// The bits of the last byte of a row that lie right of the width.
uint8_t padding_mask(uint16_t width) {
    const unsigned used = width % 8;
    return static_cast<uint8_t>(used == 0 ? 0 : 0xFF >> used);
}

bool known_size(uint32_t size) {
    return size == kCoreHeaderSize || (size >= kOs2MinSize && size <= kOs2MaxSize && size % 2 == 0) ||
           size == kV4HeaderSize ||
           size == kV5HeaderSize;
}

constexpr uint32_t kRle8 = 1, kRle4 = 2;
// The most a run-length picture, decoded whole, may take.
constexpr size_t kMaxRunLengthPicture = size_t{64} << 20;

// An RLE8 or RLE4 file whose decoded indexes fit the cap.
bool run_length(const Header& h) {
    return ((h.compression == kRle8 && h.bits_per_pixel == 8) || (h.compression == kRle4 && h.bits_per_pixel == 4)) &&
           !h.top_down && size_t{h.width} * h.height <= kMaxRunLengthPicture;
}

struct Opened {
    FilePtr file{nullptr, &std::fclose};
    Header header;
};

uint16_t open_bmp(const char* path, Opened& out) {
    out.file = open_file(path, "rb");
    if (!out.file) return INKM_ERR_OPENING;
    std::array<uint8_t, kMaxPrefix> prefix{};
    const size_t n = std::fread(prefix.data(), 1, prefix.size(), out.file.get());
    return parse_header(std::span<const uint8_t>(prefix.data(), n), out.header);
}

}  // namespace

uint16_t parse_header(std::span<const uint8_t> b, Header& out) {
    if (b.size() < 2) return INKM_ERR_READING;
    if (!le::has_tag(b, 0, "BM")) return INKM_ERR_BAD_DATA;
    const auto info_size = le::get32(b, kInfoSize);
    if (!info_size) return INKM_ERR_READING;
    if (!known_size(*info_size)) return INKM_ERR_BAD_DATA;
    if (b.size() < kFileHeaderSize + *info_size) return INKM_ERR_READING;

    Header h;
    h.info_size = *info_size;
    uint32_t width = 0, height = 0, colours_used = 0;
    uint16_t planes = 0;
    size_t entry_size = 4;
    if (h.info_size == kCoreHeaderSize) {
        width = *le::get16(b, kCoreWidth);
        height = *le::get16(b, kCoreHeight);
        planes = *le::get16(b, kCorePlanes);
        h.bits_per_pixel = *le::get16(b, kCoreBits);
        entry_size = 3;
    } else {
        const auto w = static_cast<int32_t>(*le::get32(b, kWidth));
        const auto hh = static_cast<int32_t>(*le::get32(b, kHeight));
        if (w <= 0 || hh == INT32_MIN) return INKM_ERR_BAD_DATA;
        width = static_cast<uint32_t>(w);
        h.top_down = hh < 0;
        height = static_cast<uint32_t>(hh < 0 ? -hh : hh);
        planes = *le::get16(b, kPlanes);
        h.bits_per_pixel = *le::get16(b, kBits);
        if (h.info_size >= kCompression + 4 - kFileHeaderSize) h.compression = *le::get32(b, kCompression);
        if (h.info_size >= kColoursUsed + 4 - kFileHeaderSize) colours_used = *le::get32(b, kColoursUsed);
    }
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) return INKM_ERR_BAD_DATA;
    if (planes != 1 || std::find(std::begin(kDepths), std::end(kDepths), h.bits_per_pixel) == std::end(kDepths))
        return INKM_ERR_BAD_DATA;
    h.width = static_cast<uint16_t>(width);
    h.height = static_cast<uint16_t>(height);

    const size_t palette_at = kFileHeaderSize + h.info_size;
    size_t palette_size = 0;
    if (h.bits_per_pixel == 1) {
        // A file that declares one colour leaves entry 1 out; it reads like
        // two equal entries.
        const size_t entries = colours_used == 1 ? 1 : 2;
        palette_size = entries * entry_size;
        if (b.size() < palette_at + palette_size) return INKM_ERR_READING;
        for (size_t i = 0; i < entries; ++i) {
            const size_t at = palette_at + i * entry_size;  // stored blue, green, red
            h.palette[i] = {b[at + 2], b[at + 1], b[at]};
        }
        if (entries == 1) h.palette[1] = h.palette[0];
    }
    h.data_offset = *le::get32(b, kDataOffset);
    // Some writers leave the offset 0: the rows then follow the palette.
    if (h.data_offset < palette_at) h.data_offset = static_cast<uint32_t>(palette_at + palette_size);
    out = h;
    return INKM_OK;
}

bool one_is_white(const Header& h) {
    const unsigned zero = luma(h.palette[0]), one = luma(h.palette[1]);
    if (zero != one) return one > zero;
    return zero < luma(Rgb{128, 128, 128});  // 0 takes the shared shade
}

uint16_t read_header(uint8_t* info, const char* path) {
    Opened f;
    if (const uint16_t code = open_bmp(path, f)) return code;
    const Header& h = f.header;
    const auto r = record(info);
    std::fill(r.begin(), r.end(), uint8_t{0});
    const auto bytes_per_row = static_cast<uint16_t>(row_bytes(h.width));
    le::put16(r, INKM_INFO_WIDTH, h.width);
    le::put16(r, INKM_INFO_HEIGHT, h.height);
    le::put16(r, INKM_INFO_BYTES_PER_ROW, bytes_per_row);
    le::put16(r, INKM_INFO_BITS_PER_PIXEL, h.bits_per_pixel);
    le::put32(r, INKM_INFO_UNPACKED_SIZE, uint32_t{bytes_per_row} * h.height);
    // Uncompressed rows can be found without reading the ones before them.
    const bool grey = h.bits_per_pixel != 1 && (h.compression == 0 || run_length(h));
    le::put8(r, INKM_INFO_GREY_ROWS, grey ? (h.compression == 0 ? 1 | INKM_GREY_ROWS_SKIP : 1) : 0);
    // Rows reach the program in its own convention, whatever the file's.
    for (size_t i = 0; i < 3; ++i) le::put8(r, INKM_INFO_PALETTE + 3 + i, 0xFF);
    return INKM_OK;
}

namespace {

// The grey of every palette index of a file of up to 8 bits per pixel.
uint16_t read_grey_palette(std::FILE* file, const Header& h, std::array<uint8_t, 256>& grey) {
    const size_t entry_size = h.info_size == kCoreHeaderSize ? 3 : 4;
    const size_t entries = size_t{1} << h.bits_per_pixel;
    std::vector<uint8_t> bytes(entries * entry_size, 0);
    // Fewer entries may be stored (colours used); the rest read as black.
    const size_t room = std::min<size_t>(bytes.size(), h.data_offset - (kFileHeaderSize + h.info_size));
    if (std::fseek(file, static_cast<long>(kFileHeaderSize + h.info_size), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, room, file) != room)
        return INKM_ERR_READING;
    grey.fill(0);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* e = bytes.data() + i * entry_size;  // blue, green, red
        grey[i] = inkm_grey(e[2], e[1], e[0]);
    }
    return INKM_OK;
}

// One stored row of a deeper file as grey, a byte a pixel.
void grey_row(const uint8_t* stored, const Header& h, const std::array<uint8_t, 256>& palette, uint8_t* out) {
    const unsigned bits = h.bits_per_pixel;
    if (bits == 8) {
        driver_support::look_up_bytes(out, stored, h.width, palette.data());
    } else if (bits < 8) {
        for (uint32_t x = 0; x < h.width; ++x) {
            const size_t bit = size_t{x} * bits;
            out[x] = palette[(stored[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1)];
        }
    } else if (bits == 16) {  // 5 bits a channel, x R G B from the top
        for (uint32_t x = 0; x < h.width; ++x) {
            const unsigned v = stored[2 * x] | unsigned{stored[2 * x + 1]} << 8;
            const auto c = [v](unsigned shift) {
                const unsigned five = (v >> shift) & 31;
                return static_cast<uint8_t>(five << 3 | five >> 2);
            };
            out[x] = inkm_grey(c(10), c(5), c(0));
        }
    } else {  // 24 or 32: blue, green, red (and a byte unused)
        const size_t step = bits / 8;
        for (uint32_t x = 0; x < h.width; ++x) {
            const uint8_t* p = stored + x * step;
            out[x] = inkm_grey(p[2], p[1], p[0]);
        }
    }
}

// A run-length file (RLE8 or RLE4) is decoded whole, as its rows come
// bottom first and cannot be found without decoding the ones before; pixels
// it leaves out (a jump, a line ended early) are index 0.
uint16_t load_run_length(std::FILE* file, const Header& h, const std::array<uint8_t, 256>& palette,
                         const InkmRowSink* sink) {
    const size_t width = h.width;
    std::vector<uint8_t> indexes(width * h.height, 0);
    if (std::fseek(file, static_cast<long>(h.data_offset), SEEK_SET) != 0) return INKM_ERR_READING;
    const bool four = h.bits_per_pixel == 4;
    size_t x = 0, y = 0;  // y counts stored rows
    const auto put = [&](uint8_t index) {
        if (x < width && y < h.height) indexes[y * width + x] = index;
        ++x;
    };
    for (;;) {
        const int count = std::getc(file), value = std::getc(file);
        if (value == EOF) return INKM_ERR_READING;
        if (count > 0) {  // a run; RLE4 alternates the value's two halves
            for (int i = 0; i < count; ++i) put(four ? uint8_t(i % 2 ? value & 15 : value >> 4) : uint8_t(value));
        } else if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of the picture
            break;
        } else if (value == 2) {  // a jump right and up
            const int dx = std::getc(file), dy = std::getc(file);
            if (dy == EOF) return INKM_ERR_READING;
            x += size_t(dx);
            y += size_t(dy);
        } else {  // `value` pixels stored as they are, padded to a 16-bit word
            const size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
            for (size_t i = 0; i < bytes; ++i) {
                const int b = std::getc(file);
                if (b == EOF) return INKM_ERR_READING;
                put(four ? uint8_t(b >> 4) : uint8_t(b));
                if (four && 2 * i + 1 < size_t(value)) put(uint8_t(b & 15));
            }
            if (bytes % 2 && std::getc(file) == EOF) return INKM_ERR_READING;
        }
        if (y >= h.height) break;
    }
    std::vector<uint8_t> grey(width);
    for (uint32_t row = 0; row < h.height; ++row) {
        const uint8_t* stored = indexes.data() + size_t{h.top_down ? row : h.height - 1u - row} * width;
        driver_support::look_up_bytes(grey.data(), stored, width, palette.data());
        if (sink->put(sink->context, grey.data(), static_cast<uint16_t>(row)) == 0) return INKM_ERR_CANCELLED;
    }
    return INKM_OK;
}

}  // namespace

uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags) {
    Opened f;
    if (const uint16_t code = open_bmp(path, f)) return code;
    const Header& h = f.header;
    // The record must still describe this file (it may have changed since).
    const auto r = record(info);
    if (le::get16(r, INKM_INFO_WIDTH) != h.width || le::get16(r, INKM_INFO_HEIGHT) != h.height)
        return INKM_ERR_BAD_DATA;
    const bool grey = h.bits_per_pixel != 1;
    if (grey && !(flags & INKM_FLAGS_GREY)) return INKM_ERR_TOO_MANY_COLOURS;
    if (h.compression != 0 && !(grey && run_length(h))) return INKM_ERR_BAD_DATA;

    std::FILE* file = f.file.get();
    std::array<uint8_t, 256> palette{};
    if (grey && h.bits_per_pixel <= 8)
        if (const uint16_t code = read_grey_palette(file, h, palette)) return code;
    if (h.compression != 0) return load_run_length(file, h, palette, sink);
    std::vector<uint8_t> grey_out(grey ? h.width : 0);
    // Bytes of a row's pixels, without the padding.
    const size_t n = grey ? (size_t{h.width} * h.bits_per_pixel + 7) / 8 : row_bytes(h.width);
    // Every row must be there before the first is delivered; the last row's
    // padding may be missing, as some writers leave it out.
    const uint64_t needed = uint64_t{h.data_offset} + uint64_t{h.height - 1u} * h.stride() + n;
    if (std::fseek(file, 0, SEEK_END) != 0) return INKM_ERR_READING;
    const long size = std::ftell(file);
    if (size < 0 || static_cast<uint64_t>(size) < needed) return INKM_ERR_READING;

    const size_t stride = h.stride();
    if (grey && (flags & INKM_FLAGS_SAMPLE)) {
        // Only the rows the sink asks for, each read on its own.
        std::vector<uint8_t> stored(stride);
        for (uint32_t y = 0; y < h.height;) {
            const uint32_t at_row = h.top_down ? y : h.height - 1u - y;
            if (std::fseek(file, static_cast<long>(uint64_t{h.data_offset} + uint64_t{at_row} * stride), SEEK_SET) != 0 ||
                std::fread(stored.data(), 1, n, file) != n)
                return INKM_ERR_READING;
            grey_row(stored.data(), h, palette, grey_out.data());
            const uint16_t next = sink->put(sink->context, grey_out.data(), static_cast<uint16_t>(y));
            if (next == 0) return INKM_ERR_CANCELLED;
            y = std::max<uint32_t>(next, y + 1);
        }
        return INKM_OK;
    }
    const uint8_t flip = one_is_white(h) ? 0x00 : 0xFF;
    const uint8_t pad = padding_mask(h.width);
    // Rows are read many at a time: a stretch of the file holds rows in
    // stored order, handed over top first.
    const size_t per_read = std::max<size_t>(1, kBlockSize / stride);
    std::vector<uint8_t> block(per_read * stride);
    for (uint32_t done = 0; done < h.height;) {
        const auto rows = static_cast<uint32_t>(std::min<size_t>(per_read, h.height - done));
        const uint32_t first = h.top_down ? done : h.height - done - rows;
        const uint64_t at = uint64_t{h.data_offset} + uint64_t{first} * stride;
        if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0) return INKM_ERR_READING;
        const size_t got = std::fread(block.data(), 1, rows * stride, file);
        if (got < (rows - 1) * stride + n) return INKM_ERR_READING;
        for (uint32_t i = 0; i < rows; ++i) {
            uint8_t* row = block.data() + size_t{h.top_down ? i : rows - 1 - i} * stride;
            if (grey) {
                grey_row(row, h, palette, grey_out.data());
                row = grey_out.data();
            } else {
                driver_support::xor_bytes(row, row, n, flip);
                row[n - 1] |= pad;
            }
            if (sink->put(sink->context, row, static_cast<uint16_t>(done + i)) == 0) return INKM_ERR_CANCELLED;
        }
        done += rows;
    }
    return INKM_OK;
}

uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t /*flags*/) {
    const auto r = record(info);
    const uint16_t width = le::get16(r, INKM_INFO_WIDTH).value_or(0);
    const uint16_t height = le::get16(r, INKM_INFO_HEIGHT).value_or(0);
    if (width == 0 || height == 0) return INKM_ERR_BAD_DATA;
    const size_t n = row_bytes(width);
    const uint32_t stride = (uint32_t{width} + 31) / 32 * 4;
    const uint32_t data_offset = kFileHeaderSize + kInfoHeaderSize + 2 * 4;
    const uint32_t image_size = stride * height;

    std::vector<uint8_t> head;
    le::Writer w(head);
    w.tag("BM");
    w.u32(data_offset + image_size);
    w.u32(0);  // reserved
    w.u32(data_offset);
    w.u32(kInfoHeaderSize);
    w.u32(width);
    w.u32(height);  // positive: bottom-up
    w.u16(1);       // planes
    w.u16(1);       // bits per pixel
    w.u32(0);       // no compression
    w.u32(image_size);
    w.u32(kPixelsPerMetre);
    w.u32(kPixelsPerMetre);
    w.u32(2);  // colours used
    w.u32(2);  // colours important
    w.u32(0x000000);
    w.u32(0xFFFFFF);

    FilePtr file = open_file(path, "wb");
    if (!file) return INKM_ERR_CREATING;
    // A failed save leaves no half-written picture behind.
    auto fail = [&](uint16_t code) {
        file.reset();
        std::remove(path);
        return code;
    };
    if (std::fwrite(head.data(), 1, head.size(), file.get()) != head.size()) return fail(INKM_ERR_WRITING);

    // Rows are asked for top first and stored bottom first: each block of
    // rows fills a stretch of the file from its end, written at once.
    const uint8_t pad = padding_mask(width);
    const size_t per_write = std::max<size_t>(1, kBlockSize / stride);
    std::vector<uint8_t> block(per_write * stride, 0);
    for (uint32_t done = 0; done < height;) {
        const auto rows = static_cast<uint32_t>(std::min<size_t>(per_write, height - done));
        for (uint32_t i = 0; i < rows; ++i) {
            const uint8_t* row = source->get(source->context, static_cast<uint16_t>(done + i));
            if (!row) return fail(INKM_ERR_BAD_DATA);
            uint8_t* line = block.data() + size_t{rows - 1 - i} * stride;
            std::copy_n(row, n, line);
            // Bits right of the width are stored 0, as other writers leave them.
            line[n - 1] = static_cast<uint8_t>(line[n - 1] & ~pad);
        }
        const uint64_t at = uint64_t{data_offset} + uint64_t{height - done - rows} * stride;
        if (std::fseek(file.get(), static_cast<long>(at), SEEK_SET) != 0) return fail(INKM_ERR_WRITING);
        if (std::fwrite(block.data(), 1, rows * stride, file.get()) != rows * stride) return fail(INKM_ERR_WRITING);
        done += rows;
    }
    if (std::fclose(file.release()) != 0) return fail(INKM_ERR_WRITING);
    return INKM_OK;
}

}  // namespace bmp
