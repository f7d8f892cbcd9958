// A driver's codec on the command line, for the cross-checks with netpbm
// and ImageMagick (each driver's peer_check.sh):
//   TOOL header IN                  prints "WIDTH HEIGHT BITS" or "error CODE"
//   TOOL load IN OUT.pbm            the picture as a plain PBM (1 black)
//   TOOL save OPTION IN.pbm OUT     a plain PBM (P1) through save rows, the
//                                   option word (decimal or 0x...) configured first
// The exit status is the driver's code.
#pragma once

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drivers/support/codec.h"
#include "platform/bytes.h"

namespace driver_support {

using Rows = std::vector<std::vector<uint8_t>>;

// The context collect works on. The width has to be set before the rows arrive, because the sink
// is told only a row's address and index, never its length.
struct Collected {
    uint16_t width = 0;
    Rows rows;
};

inline uint16_t collect(void* ctx, const uint8_t* row, uint16_t) {
    auto* c = static_cast<Collected*>(ctx);
    // Copies the row, so the picture stays whole whatever the codec does with its buffer
    // afterwards. A width of 21 gives (21 + 7) / 8 = 3 bytes.
    c->rows.emplace_back(row, row + (c->width + 7) / 8);
    // Nonzero lets the load go on; 0 would ask the driver to stop.
    return 1;
}

inline const uint8_t* serve(void* ctx, uint16_t index) {
    auto* rows = static_cast<const Rows*>(ctx);
    return index < rows->size() ? (*rows)[index].data() : nullptr;
}

// Next token of a plain PBM header, skipping comments.
inline std::string token(const std::string& s, size_t& at) {
    // Goes round again after each comment, since blanks or another comment may follow it. At the
    // end of the text the token comes out empty.
    for (;;) {
        while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
        if (at < s.size() && s[at] == '#') {
            while (at < s.size() && s[at] != '\n') ++at;
            continue;
        }
        break;
    }
    const size_t from = at;
    while (at < s.size() && !std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    return s.substr(from, at - from);
}

inline int save(const Codec& codec, const char* option, const char* in, const char* out) {
    std::array<uint8_t, 239> config{};
    // Base 0 lets strtoul take both decimal and 0x forms; text without a number gives 0.
    le::put16(config, codec.option_offset, static_cast<uint16_t>(std::strtoul(option, nullptr, 0)));
    codec.configure(config.data(), config.size());
    std::ifstream f(in);
    const std::string s{std::istreambuf_iterator<char>(f), {}};
    size_t at = 0;
    // Codes from 100 up are the tool's own, clear of the driver codes, which end at 13.
    if (token(s, at) != "P1") return 100;
    const unsigned long w = std::stoul(token(s, at)), h = std::stoul(token(s, at));
    // Rows start all white, so only black pixels need work and the padding bits stay 1.
    Rows rows(h, std::vector<uint8_t>((w + 7) / 8, 0xFF));
    for (unsigned long i = 0; i < w * h; ++i) {
        while (at < s.size() && s[at] != '0' && s[at] != '1') ++at;
        if (at == s.size()) return 101;
        // PBM has 1 for black, the program 0, so a '1' clears its bit. With w = 10, i = 13 is row
        // 1, pixel 3: byte 0 is masked with 0xEF. Digits may stand apart or run together.
        if (s[at++] == '1') rows[i / w][i % w / 8] &= static_cast<uint8_t>(~(0x80 >> (i % w % 8)));
    }
    uint8_t info[INKM_INFO_SIZE] = {};
    const std::span<uint8_t> rec(info);
    le::put16(rec, INKM_INFO_WIDTH, static_cast<uint16_t>(w));
    le::put16(rec, INKM_INFO_HEIGHT, static_cast<uint16_t>(h));
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, static_cast<uint16_t>((w + 7) / 8));
    le::put16(rec, INKM_INFO_BITS_PER_PIXEL, 1);
    le::put32(rec, INKM_INFO_UNPACKED_SIZE, static_cast<uint32_t>((w + 7) / 8 * h));
    InkmRowSource source{serve, &rows};
    return codec.save_rows(info, out, &source, INKM_FLAGS_PICTURE);
}

inline int load(const Codec& codec, const char* in, const char* out) {
    uint8_t info[INKM_INFO_SIZE] = {};
    if (const uint16_t code = codec.read_header(info, in)) return code;
    Collected c;
    // Taken from the record read_header has just filled, and needed before load_rows first calls
    // collect.
    c.width = le::get16(info, INKM_INFO_WIDTH).value_or(0);
    const uint16_t height = le::get16(info, INKM_INFO_HEIGHT).value_or(0);
    InkmRowSink sink{collect, &c};
    if (const uint16_t code = codec.load_rows(info, in, &sink, INKM_FLAGS_PICTURE)) return code;
    // Catches a load that reports success but delivered more or fewer rows than its header
    // promised.
    if (c.rows.size() != height) return 102;
    std::FILE* f = std::fopen(out, "w");
    if (!f) return 103;
    std::fprintf(f, "P1\n%u %u\n", c.width, height);
    for (const auto& r : c.rows) {
        // Turns the sense back: a set bit is white and prints as 0. Pixel 10 is bit 5 of byte 1.
        for (unsigned x = 0; x < c.width; ++x) std::fputc((r[x / 8] >> (7 - x % 8)) & 1 ? '0' : '1', f);
        std::fputc('\n', f);
    }
    // Closing flushes what is still buffered, so a full disk may show only here.
    return std::fclose(f) == 0 ? 0 : 103;
}

inline int header(const Codec& codec, const char* in) {
    uint8_t info[INKM_INFO_SIZE] = {};
    if (const uint16_t code = codec.read_header(info, in)) {
        std::printf("error %u\n", code);
        return code;
    }
    std::printf("%u %u %u\n", le::get16(info, INKM_INFO_WIDTH).value_or(0),
                le::get16(info, INKM_INFO_HEIGHT).value_or(0), le::get16(info, INKM_INFO_BITS_PER_PIXEL).value_or(0));
    return 0;
}


inline int peer_tool_main(const Codec& codec, int argc, char** argv) {
    // argc counts the program name too; a known word with the wrong number of arguments falls
    // through to the usage text.
    if (argc == 3 && !std::strcmp(argv[1], "header")) return header(codec, argv[2]);
    if (argc == 4 && !std::strcmp(argv[1], "load")) return load(codec, argv[2], argv[3]);
    if (argc == 5 && !std::strcmp(argv[1], "save")) return save(codec, argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: %s header IN | load IN OUT.pbm | save OPTION IN.pbm OUT\n", argv[0]);
    return 2;
}

}  // namespace driver_support
