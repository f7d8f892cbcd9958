// Fuzz target for the PNG codec: any bytes a user could hand the program as a
// .PNG file, through read header and load rows as the program calls them.
//
// The record must describe what the rows then are (count, order, padding
// white); a decoded picture must also stop on the sink's word, and survive
// save rows and a second load unchanged.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drivers/formats/png/codec.h"
#include "platform/bytes.h"
#include "platform/memory_file.h"
#include "tests/fuzz/fuzz_check.h"


namespace {

using Bytes = std::vector<uint8_t>;

// Decoded pictures up to this size are kept for the round trip.
constexpr size_t kKeepLimit = 1 << 20;

struct Sink {
    uint16_t width = 0;
    uint16_t height = 0;
    size_t count = 0;
    size_t stop_at = SIZE_MAX;
    bool keep = false;
    std::vector<Bytes> rows;
    InkmRowSink sink{&Sink::put, this};

    static uint16_t put(void* ctx, const uint8_t* row, uint16_t index) {
        auto* s = static_cast<Sink*>(ctx);
        FUZZ_CHECK(row != nullptr);
        FUZZ_CHECK(index == s->count && index < s->height);
        const size_t bytes = (size_t{s->width} + 7) / 8;
        if (const unsigned used = s->width % 8)
            FUZZ_CHECK((row[bytes - 1] & (0xFFu >> used)) == (0xFFu >> used));  // padding white
        if (s->keep) s->rows.emplace_back(row, row + bytes);
        return s->count++ == s->stop_at ? 0 : 1;
    }
};

const uint8_t* serve(void* ctx, uint16_t index) {
    auto* rows = static_cast<const std::vector<Bytes>*>(ctx);
    return index < rows->size() ? (*rows)[index].data() : nullptr;
}

void run(std::span<const uint8_t> input) {
    platform::MemoryFile mem(input);
    if (!mem.ok()) return;
    const std::string path = mem.path();
    uint8_t info[INKM_INFO_SIZE];
    const uint16_t header = png_codec::read_header(info, path.c_str());
    FUZZ_CHECK(header == INKM_OK || header == INKM_ERR_READING || header == INKM_ERR_BAD_DATA ||
               header == INKM_ERR_MEMORY);
    if (header != INKM_OK) return;

    const std::span<const uint8_t> rec(info);
    Sink sink;
    sink.width = le::get16(rec, INKM_INFO_WIDTH).value_or(0);
    sink.height = le::get16(rec, INKM_INFO_HEIGHT).value_or(0);
    const uint16_t bytes = le::get16(rec, INKM_INFO_BYTES_PER_ROW).value_or(0);
    const uint16_t bits = le::get16(rec, INKM_INFO_BITS_PER_PIXEL).value_or(0);
    FUZZ_CHECK(sink.width > 0 && sink.height > 0);
    FUZZ_CHECK(bytes == (sink.width + 7) / 8);
    FUZZ_CHECK(le::get32(rec, INKM_INFO_UNPACKED_SIZE) == uint32_t{bytes} * sink.height);
    FUZZ_CHECK(bits >= 1 && bits <= 64);
    sink.keep = size_t{bytes} * sink.height <= kKeepLimit;

    const uint16_t load = png_codec::load_rows(info, path.c_str(), &sink.sink, INKM_FLAGS_PICTURE);
    if (bits != 1) {
        FUZZ_CHECK(load == INKM_ERR_TOO_MANY_COLOURS && sink.count == 0);
        return;
    }
    FUZZ_CHECK(load == INKM_OK || load == INKM_ERR_READING || load == INKM_ERR_BAD_DATA ||
               load == INKM_ERR_MEMORY);
    FUZZ_CHECK(load != INKM_OK || sink.count == sink.height);
    if (load != INKM_OK) return;

    // Esc at the first row.
    Sink stopped;
    stopped.width = sink.width;
    stopped.height = sink.height;
    stopped.stop_at = 0;
    FUZZ_CHECK(png_codec::load_rows(info, path.c_str(), &stopped.sink, INKM_FLAGS_PICTURE) ==
                   INKM_ERR_CANCELLED &&
               stopped.count == 1);

    if (!sink.keep) return;
    platform::MemoryFile saved({});
    if (!saved.ok()) return;
    const std::string saved_path = saved.path();
    InkmRowSource source{serve, &sink.rows};
    FUZZ_CHECK(png_codec::save_rows(info, saved_path.c_str(), &source, INKM_FLAGS_PICTURE) == INKM_OK);
    uint8_t again_info[INKM_INFO_SIZE];
    FUZZ_CHECK(png_codec::read_header(again_info, saved_path.c_str()) == INKM_OK);
    FUZZ_CHECK(std::equal(again_info, again_info + 12, info));
    Sink again;
    again.width = sink.width;
    again.height = sink.height;
    again.keep = true;
    FUZZ_CHECK(png_codec::load_rows(again_info, saved_path.c_str(), &again.sink, INKM_FLAGS_PICTURE) ==
               INKM_OK);
    FUZZ_CHECK(again.rows == sink.rows);
}

// The input with every whole chunk's CRC made right, so that mutations reach
// past libpng's checks into the image data.
Bytes with_good_crcs(std::span<const uint8_t> input) {
    Bytes b(input.begin(), input.end());
    size_t at = 8;
    while (b.size() >= at + 12) {
        const uint32_t length = static_cast<uint32_t>(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
        if (length > b.size() - at - 12) break;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, b.data() + at + 4, length + 4));
        for (int i = 0; i < 4; ++i) b[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += size_t{length} + 12;
    }
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    run(input);
    const Bytes fixed = with_good_crcs(input);
    if (!std::equal(fixed.begin(), fixed.end(), input.begin(), input.end())) run(fixed);
    return 0;
}
