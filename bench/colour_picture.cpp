// The pictures of colour_convert_bench.sh, written straight to disk a row at
// a time (ImageMagick would hold a picture of 32752 x 32759 in tens of GB):
//   colour_picture colour W H OUT.bmp   256 colours: a hue sweep across, a
//                                       light ramp down, and noise, 8 bits a pixel
//   colour_picture mono W H OUT.bmp     two colours: the same light ramp,
//                                       ordered-dithered, 1 bit a pixel
// Both are uncompressed bottom-up BMP, the layout the BMP driver reads fastest.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

std::vector<uint8_t> header(uint32_t w, uint32_t h, uint16_t bits, uint32_t stride) {
    const uint32_t colours = 1u << bits;
    const uint32_t offset = 14 + 40 + 4 * colours;
    std::vector<uint8_t> b{'B', 'M'};
    put32(b, offset + stride * h);
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, w);
    put32(b, h);
    put16(b, 1);
    put16(b, bits);
    put32(b, 0);
    put32(b, stride * h);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, colours);
    put32(b, 0);
    for (uint32_t i = 0; i < colours; ++i) {
        if (bits == 1) {
            const uint8_t v = i ? 255 : 0;
            b.insert(b.end(), {v, v, v, 0});
            continue;
        }
        // 16 hues by 16 lightnesses.
        const uint32_t hue = i % 16, light = i / 16;
        const uint32_t r = (hue * 16 * (light + 1)) / 16, g = ((15 - hue) * 16 * (light + 1)) / 16;
        const uint32_t bl = light * 17;
        b.insert(b.end(), {uint8_t(bl), uint8_t(g), uint8_t(r), 0});
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || (std::strcmp(argv[1], "colour") && std::strcmp(argv[1], "mono"))) {
        std::fprintf(stderr, "usage: colour_picture colour|mono W H OUT.bmp\n");
        return 2;
    }
    const bool colour = !std::strcmp(argv[1], "colour");
    const auto w = uint32_t(std::strtoul(argv[2], nullptr, 10)), h = uint32_t(std::strtoul(argv[3], nullptr, 10));
    const uint16_t bits = colour ? 8 : 1;
    const uint32_t stride = (w * bits + 31) / 32 * 4;
    std::FILE* f = std::fopen(argv[4], "wb");
    if (!f || w == 0 || h == 0) return 1;
    const std::vector<uint8_t> head = header(w, h, bits, stride);
    std::fwrite(head.data(), 1, head.size(), f);
    std::vector<uint8_t> row(stride);
    uint32_t seed = 12345;
    for (uint32_t stored = 0; stored < h; ++stored) {
        const uint32_t y = h - 1 - stored;  // bottom-up
        const uint32_t light = y * 16 / h;
        std::memset(row.data(), 0, row.size());
        for (uint32_t x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            if (colour) {
                const uint32_t hue = (x * 16 / w + ((seed >> 16) & 1)) % 16;
                row[x] = uint8_t(std::min<uint32_t>(15, light + ((seed >> 20) & 1)) * 16 + hue);
            } else if ((x ^ y) % 16 < light) {
                row[x / 8] = uint8_t(row[x / 8] | (0x80u >> (x % 8)));
            }
        }
        if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) return 1;
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
