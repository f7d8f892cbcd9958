#include "drivers/formats/pbm/codec.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "drivers/support/row_bits.h"
#include "platform/bytes.h"

namespace pbm {
namespace {

constexpr uint32_t kMaxDimension = 0xFFFF;  // what the record holds
constexpr uint32_t kMaxMaxval = 0xFFFF;
// A row of 65535 pixels takes 8192 bytes, so even the widest picture gets 8 rows to a block.
constexpr size_t kReadSize = size_t{1} << 16;  // bytes of rows read or written at a time

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A failed fopen gives an empty pointer, for which unique_ptr does not call fclose.
FilePtr open_file(const char* path, const char* mode) { return FilePtr(std::fopen(path, mode), &std::fclose); }

std::span<uint8_t> record(uint8_t* info) { return {info, INKM_INFO_SIZE}; }

size_t row_bytes(uint16_t width) { return (size_t{width} + 7) / 8; }

// Marks the unused low bits of a row's last byte. Width 13 uses 5 bits of its second byte, giving
// 0xFF >> 5 = 0x07; a width divisible by 8 has no padding and gives 0.
uint8_t padding_mask(uint16_t width) {
    const unsigned used = width % 8;
    return static_cast<uint8_t>(used == 0 ? 0 : 0xFF >> used);
}

// netpbm's whitespace: blank, tab, line feed, vertical tab, form feed, return.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Skips a comment whose '#' has been read; false when the file ends first.
bool skip_comment(std::FILE* f) {
    for (int c = std::getc(f); c != '\n'; c = std::getc(f))
        if (c == EOF) return false;
    return true;
}

// Skips whitespace and comments; the next character, or EOF.
int next_significant(std::FILE* f) {
    // Loops because whitespace and comments may alternate any number of times before the next
    // field.
    for (;;) {
        const int c = std::getc(f);
        if (c == '#') {
            if (!skip_comment(f)) return EOF;
        } else if (!is_space(c)) {
            return c;
        }
    }
}

// A header number and the one character after it (whitespace, or a comment
// that counts as it). `limit` bounds the value.
uint16_t header_number(std::FILE* f, uint32_t limit, uint32_t& out) {
    // The character after the digits is consumed too, which leaves a raw raster's first byte next
    // in the file once the last field is read. A file that ends right after the digits is a
    // reading error.
    int c = next_significant(f);
    if (c == EOF) return INKM_ERR_READING;
    if (c < '0' || c > '9') return INKM_ERR_BAD_DATA;
    uint32_t v = 0;
    for (; c >= '0' && c <= '9'; c = std::getc(f)) {
        v = v * 10 + static_cast<uint32_t>(c - '0');
        // Tested at each digit, so v cannot overflow however long the number: with a limit of
        // 65535, 70000 is refused at its fifth digit.
        if (v > limit) return INKM_ERR_BAD_DATA;
    }
    if (c == EOF) return INKM_ERR_READING;
    if (c == '#') {
        if (!skip_comment(f)) return INKM_ERR_READING;
    } else if (!is_space(c)) {
        return INKM_ERR_BAD_DATA;
    }
    out = v;
    return INKM_OK;
}

// The next pixel of a plain raster: 1 black, 0 white.
uint16_t plain_pixel(std::FILE* f, bool& black) {
    // One digit is one pixel, so "101" and "1 0 1" read alike, and comments inside the raster are
    // skipped.
    const int c = next_significant(f);
    if (c == EOF) return INKM_ERR_READING;
    if (c != '0' && c != '1') return INKM_ERR_BAD_DATA;
    black = c == '1';
    return INKM_OK;
}

// Keeps the file open behind its parsed header; an early return closes it through the pointer.
struct Opened {
    FilePtr file{nullptr, &std::fclose};
    Header header;
};

uint16_t open_pbm(const char* path, Opened& out) {
    out.file = open_file(path, "rb");
    if (!out.file) return INKM_ERR_OPENING;
    return parse_header(out.file.get(), out.header);
}

// The next sample of a grey or colour raster, scaled to 0-255: a decimal
// number in a plain file (P2, P3), one byte or two (big-endian, above a
// maxval of 255) in a raw one.
uint16_t sample(std::FILE* f, const Header& h, uint8_t& out) {
    uint32_t v = 0;
    if (h.kind == '2' || h.kind == '3') {
        if (const uint16_t code = header_number(f, kMaxMaxval, v)) return code;
    } else {
        const int hi = std::getc(f);
        const int lo = h.maxval > 0xFF ? std::getc(f) : hi;
        if (lo == EOF) return INKM_ERR_READING;
        v = h.maxval > 0xFF ? uint32_t(hi) << 8 | uint32_t(lo) : uint32_t(hi);
    }
    if (v > h.maxval) return INKM_ERR_BAD_DATA;
    out = static_cast<uint8_t>((v * 255 + h.maxval / 2) / h.maxval);
    return INKM_OK;
}

uint16_t load_grey(std::FILE* f, const Header& h, const InkmRowSink* sink) {
    const bool colour = h.kind == '3' || h.kind == '6';
    std::vector<uint8_t> row(h.width);
    for (uint32_t y = 0; y < h.height; ++y) {
        for (size_t x = 0; x < h.width; ++x) {
            uint8_t rgb[3] = {};
            for (size_t i = 0; i < (colour ? 3u : 1u); ++i)
                if (const uint16_t code = sample(f, h, rgb[i])) return code;
            row[x] = colour ? inkm_grey(rgb[0], rgb[1], rgb[2]) : rgb[0];
        }
        if (sink->put(sink->context, row.data(), static_cast<uint16_t>(y)) == 0) return INKM_ERR_CANCELLED;
    }
    return INKM_OK;
}

}  // namespace

uint16_t parse_header(std::FILE* f, Header& out) {
    const int p = std::getc(f);
    const int kind = std::getc(f);
    if (kind == EOF) return INKM_ERR_READING;
    if (p != 'P' || kind < '1' || kind > '6') return INKM_ERR_BAD_DATA;
    Header h;
    h.kind = static_cast<char>(kind);
    uint32_t width = 0, height = 0, maxval = 1;
    // The magic must be followed by whitespace (or a comment) like any field.
    const int after = std::getc(f);
    if (after == EOF) return INKM_ERR_READING;
    if (after == '#') {
        if (!skip_comment(f)) return INKM_ERR_READING;
    } else if (!is_space(after)) {
        return INKM_ERR_BAD_DATA;
    }
    if (const uint16_t code = header_number(f, kMaxDimension, width)) return code;
    if (const uint16_t code = header_number(f, kMaxDimension, height)) return code;
    const bool bitmap = kind == '1' || kind == '4';
    if (!bitmap)
        if (const uint16_t code = header_number(f, kMaxMaxval, maxval)) return code;
    if (width == 0 || height == 0 || maxval == 0) return INKM_ERR_BAD_DATA;
    h.width = static_cast<uint16_t>(width);
    h.height = static_cast<uint16_t>(height);
    const bool grey = kind == '2' || kind == '5';
    const uint16_t sample = maxval > 0xFF ? 16 : 8;
    h.bits_per_pixel = bitmap ? 1 : grey ? sample : static_cast<uint16_t>(3 * sample);
    h.maxval = static_cast<uint16_t>(maxval);
    out = h;
    return INKM_OK;
}

uint16_t read_header(uint8_t* info, const char* path) {
    Opened f;
    if (const uint16_t code = open_pbm(path, f)) return code;
    const Header& h = f.header;
    const auto r = record(info);
    std::fill(r.begin(), r.end(), uint8_t{0});
    const auto bytes_per_row = static_cast<uint16_t>(row_bytes(h.width));
    le::put16(r, INKM_INFO_WIDTH, h.width);
    le::put16(r, INKM_INFO_HEIGHT, h.height);
    le::put16(r, INKM_INFO_BYTES_PER_ROW, bytes_per_row);
    le::put16(r, INKM_INFO_BITS_PER_PIXEL, h.bits_per_pixel);
    le::put32(r, INKM_INFO_UNPACKED_SIZE, uint32_t{bytes_per_row} * h.height);
    le::put8(r, INKM_INFO_GREY_ROWS, h.bits_per_pixel != 1);
    // Rows reach the program in its own convention, whatever the file's.
    for (size_t i = 0; i < 3; ++i) le::put8(r, INKM_INFO_PALETTE + 3 + i, 0xFF);
    return INKM_OK;
}

uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags) {
    Opened f;
    if (const uint16_t code = open_pbm(path, f)) return code;
    const Header& h = f.header;
    // The record must still describe this file (it may have changed since).
    const auto r = record(info);
    if (le::get16(r, INKM_INFO_WIDTH) != h.width || le::get16(r, INKM_INFO_HEIGHT) != h.height)
        return INKM_ERR_BAD_DATA;
    if (h.bits_per_pixel != 1) {
        if (!(flags & INKM_FLAGS_GREY)) return INKM_ERR_TOO_MANY_COLOURS;
        return load_grey(f.file.get(), h, sink);
    }

    std::FILE* file = f.file.get();
    const size_t n = row_bytes(h.width);
    const uint8_t pad = padding_mask(h.width);
    if (!h.plain()) {
        // Raw rows are read many at a time and flipped in place.
        const size_t per_read = std::max<size_t>(1, kReadSize / n);
        std::vector<uint8_t> block(per_read * n);
        for (uint32_t y = 0; y < h.height;) {
            const size_t rows = std::min<size_t>(per_read, h.height - y);
            if (std::fread(block.data(), 1, rows * n, file) != rows * n) return INKM_ERR_READING;
            driver_support::xor_bytes(block.data(), block.data(), rows * n, 0xFF);
            for (size_t i = 0; i < rows; ++i, ++y) {
                uint8_t* row = block.data() + i * n;
                row[n - 1] |= pad;
                if (sink->put(sink->context, row, static_cast<uint16_t>(y)) == 0) return INKM_ERR_CANCELLED;
            }
        }
        return INKM_OK;
    }
    std::vector<uint8_t> row(n);
    for (uint32_t y = 0; y < h.height; ++y) {
        std::fill(row.begin(), row.end(), uint8_t{0xFF});
        for (size_t x = 0; x < h.width; ++x) {
            bool black = false;
            if (const uint16_t code = plain_pixel(file, black)) return code;
            if (black) row[x / 8] = static_cast<uint8_t>(row[x / 8] & ~(0x80u >> (x % 8)));
        }
        if (sink->put(sink->context, row.data(), static_cast<uint16_t>(y)) == 0) return INKM_ERR_CANCELLED;
    }
    return INKM_OK;
}

uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t /*flags*/) {
    const auto r = record(info);
    // A field that cannot be read counts as 0 and is refused with the empty sizes, before the file
    // is created or truncated.
    const uint16_t width = le::get16(r, INKM_INFO_WIDTH).value_or(0);
    const uint16_t height = le::get16(r, INKM_INFO_HEIGHT).value_or(0);
    if (width == 0 || height == 0) return INKM_ERR_BAD_DATA;
    const size_t n = row_bytes(width);

    FilePtr file = open_file(path, "wb");
    if (!file) return INKM_ERR_CREATING;
    // A failed save leaves no half-written picture behind.
    auto fail = [&](uint16_t code) {
        // Closed before it is removed; after the release at the end of the save the pointer is
        // already empty and this does nothing.
        file.reset();
        std::remove(path);
        return code;
    };
    const std::string head = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    if (std::fwrite(head.data(), 1, head.size(), file.get()) != head.size()) return fail(INKM_ERR_WRITING);

    const uint8_t pad = padding_mask(width);
    // Rows are gathered many to a write.
    const size_t per_write = std::max<size_t>(1, kReadSize / n);
    std::vector<uint8_t> block(per_write * n);
    for (uint32_t y = 0; y < height;) {
        const size_t rows = std::min<size_t>(per_write, height - y);
        for (size_t i = 0; i < rows; ++i, ++y) {
            const uint8_t* row = source->get(source->context, static_cast<uint16_t>(y));
            // The source may answer null for a row it cannot supply, which abandons the save.
            if (!row) return fail(INKM_ERR_BAD_DATA);
            uint8_t* line = block.data() + i * n;
            driver_support::xor_bytes(line, row, n, 0xFF);
            // Bits right of the width are stored 0, as netpbm writes them.
            line[n - 1] = static_cast<uint8_t>(line[n - 1] & ~pad);
        }
        if (std::fwrite(block.data(), 1, rows * n, file.get()) != rows * n) return fail(INKM_ERR_WRITING);
    }
    // Buffered bytes may reach the disk only at the close, so its result counts as a write.
    // Releasing first keeps the pointer from closing the file a second time.
    if (std::fclose(file.release()) != 0) return fail(INKM_ERR_WRITING);
    return INKM_OK;
}

}  // namespace pbm
