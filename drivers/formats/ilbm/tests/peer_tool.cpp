// The codec on the command line, for the cross-checks with netpbm and
// ImageMagick (peer_check.sh):
//   peer_tool header IN                  prints "WIDTH HEIGHT BITS"
//   peer_tool load IN OUT.pbm            the picture as a plain PBM (1 black)
//   peer_tool save IN.pbm OUT OPTION     a plain PBM (P1) through save rows,
//                                        OPTION the IFF/LBM option word
// The exit status is the driver's code (2 for a bad command line).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drivers/formats/ilbm/codec.h"
#include "platform/bytes.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

struct Collected {
    uint16_t width = 0;
    Rows rows;
};

uint16_t collect(void* ctx, const uint8_t* row, uint16_t) {
    auto* c = static_cast<Collected*>(ctx);
    c->rows.emplace_back(row, row + (c->width + 7) / 8);
    return 1;
}

const uint8_t* serve(void* ctx, uint16_t index) {
    auto* rows = static_cast<const Rows*>(ctx);
    return index < rows->size() ? (*rows)[index].data() : nullptr;
}

// Next token of a plain PBM, skipping comments; a pixel is one character.
std::string token(const std::string& s, size_t& at, bool pixel) {
    for (;;) {
        while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
        if (at < s.size() && s[at] == '#') {
            while (at < s.size() && s[at] != '\n') ++at;
            continue;
        }
        break;
    }
    size_t start = at;
    if (pixel && at < s.size()) return s.substr(at++, 1);
    while (at < s.size() && !std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    return s.substr(start, at - start);
}

int header(const char* in) {
    uint8_t info[INKM_INFO_SIZE];
    const uint16_t code = ilbm::read_header(info, in);
    if (code != INKM_OK) return code;
    const std::span<const uint8_t> r(info);
    std::printf("%u %u %u\n", *le::get16(r, INKM_INFO_WIDTH), *le::get16(r, INKM_INFO_HEIGHT),
                *le::get16(r, INKM_INFO_BITS_PER_PIXEL));
    return 0;
}

int load(const char* in, const char* out) {
    uint8_t info[INKM_INFO_SIZE];
    if (const uint16_t code = ilbm::read_header(info, in)) return code;
    Collected c;
    c.width = *le::get16(std::span<const uint8_t>(info), INKM_INFO_WIDTH);
    const InkmRowSink sink{&collect, &c};
    if (const uint16_t code = ilbm::load_rows(info, in, &sink, INKM_FLAGS_PICTURE)) return code;
    std::FILE* f = std::fopen(out, "w");
    if (!f) return 2;
    std::fprintf(f, "P1\n%u %zu\n", c.width, c.rows.size());
    for (const auto& row : c.rows) {
        for (unsigned x = 0; x < c.width; ++x)
            std::fputc((row[x / 8] >> (7 - x % 8)) & 1 ? '0' : '1', f);
        std::fputc('\n', f);
    }
    std::fclose(f);
    return 0;
}

int save(const char* in, const char* out, const char* option) {
    std::ifstream file(in);
    const std::string s{std::istreambuf_iterator<char>(file), {}};
    size_t at = 0;
    if (token(s, at, false) != "P1") return 2;
    const int w = std::atoi(token(s, at, false).c_str());
    const int h = std::atoi(token(s, at, false).c_str());
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return 2;
    Rows rows(static_cast<size_t>(h), std::vector<uint8_t>((static_cast<size_t>(w) + 7) / 8, 0xFF));
    for (auto& row : rows)
        for (int x = 0; x < w; ++x)
            if (token(s, at, true) == "1")
                row[static_cast<size_t>(x) / 8] &= static_cast<uint8_t>(~(0x80u >> (x % 8)));
    uint8_t block[239] = {};
    le::put16(std::span<uint8_t>(block), ilbm::kConfigIlbmOption,
              static_cast<uint16_t>(std::strtoul(option, nullptr, 0)));
    ilbm::configure(block, sizeof block);
    uint8_t info[INKM_INFO_SIZE] = {};
    const std::span<uint8_t> r(info);
    le::put16(r, INKM_INFO_WIDTH, static_cast<uint16_t>(w));
    le::put16(r, INKM_INFO_HEIGHT, static_cast<uint16_t>(h));
    le::put16(r, INKM_INFO_BYTES_PER_ROW, static_cast<uint16_t>((w + 7) / 8));
    le::put16(r, INKM_INFO_BITS_PER_PIXEL, 1);
    const InkmRowSource source{&serve, &rows};
    return ilbm::save_rows(info, out, &source, INKM_FLAGS_PICTURE);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "header") == 0) return header(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "load") == 0) return load(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "save") == 0) return save(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: %s header IN | load IN OUT.pbm | save IN.pbm OUT OPTION\n", argv[0]);
    return 2;
}
