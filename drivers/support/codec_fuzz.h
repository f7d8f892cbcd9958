// The fuzz harness of a codec that reads a whole file by path: any bytes a
// user could hand the program, through read header and load rows as the
// program calls them. The record must describe what the rows then are
// (count, order, padding white); a decoded picture must stop on the sink's
// word, and survive save rows (with the driver's save option on or off, by
// the input's length) and a second load unchanged.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "drivers/support/codec.h"
#include "drivers/support/grey_fuzz.h"
#include "platform/bytes.h"
#include "platform/memory_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace driver_support {

using Bytes = std::vector<uint8_t>;

// Decoded pictures up to this size are kept for the round trip.
inline constexpr size_t kKeepLimit = 1 << 20;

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

inline const uint8_t* serve(void* ctx, uint16_t index) {
    auto* rows = static_cast<const std::vector<Bytes>*>(ctx);
    return index < rows->size() ? (*rows)[index].data() : nullptr;
}

inline bool readable_code(uint16_t code) {
    return code == INKM_OK || code == INKM_ERR_READING || code == INKM_ERR_BAD_DATA || code == INKM_ERR_MEMORY;
}

inline void fuzz_codec(const Codec& codec, std::span<const uint8_t> input) {
    const platform::MemoryFile mem(input);
    if (!mem.ok()) return;
    const std::string path = mem.path();
    uint8_t info[INKM_INFO_SIZE];
    const uint16_t header = codec.read_header(info, path.c_str());
    FUZZ_CHECK(readable_code(header));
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
    FUZZ_CHECK(bits >= 1);
    sink.keep = size_t{bytes} * sink.height <= kKeepLimit;

    const uint16_t load = codec.load_rows(info, path.c_str(), &sink.sink, INKM_FLAGS_PICTURE);
    if (bits != 1) {
        FUZZ_CHECK(load == INKM_ERR_TOO_MANY_COLOURS && sink.count == 0);
        fuzz_grey_rows(codec.load_rows, info, path.c_str(), sink.width, sink.height);
        return;
    }
    FUZZ_CHECK(readable_code(load));
    FUZZ_CHECK(load != INKM_OK || sink.count == sink.height);
    if (load != INKM_OK) return;

    // Esc at the first row.
    Sink stopped;
    stopped.width = sink.width;
    stopped.height = sink.height;
    stopped.stop_at = 0;
    FUZZ_CHECK(codec.load_rows(info, path.c_str(), &stopped.sink, INKM_FLAGS_PICTURE) ==
                   INKM_ERR_CANCELLED &&
               stopped.count == 1);

    if (!sink.keep) return;
    const platform::MemoryFile saved({});
    if (!saved.ok()) return;
    const std::string saved_path = saved.path();
    std::array<uint8_t, 239> config{};
    le::put16(config, codec.option_offset, input.size() % 2 ? codec.option_value : 0);
    codec.configure(config.data(), config.size());
    InkmRowSource source{serve, &sink.rows};
    FUZZ_CHECK(codec.save_rows(info, saved_path.c_str(), &source, INKM_FLAGS_PICTURE) == INKM_OK);
    uint8_t again_info[INKM_INFO_SIZE];
    FUZZ_CHECK(codec.read_header(again_info, saved_path.c_str()) == INKM_OK);
    FUZZ_CHECK(std::equal(again_info, again_info + 12, info));
    Sink again;
    again.width = sink.width;
    again.height = sink.height;
    again.keep = true;
    FUZZ_CHECK(codec.load_rows(again_info, saved_path.c_str(), &again.sink, INKM_FLAGS_PICTURE) == INKM_OK);
    FUZZ_CHECK(again.rows == sink.rows);
}

}  // namespace driver_support
