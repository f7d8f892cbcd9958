// The pictures of colour_convert_bench.sh, written straight to disk a row at
// a time (ImageMagick would hold a picture of 32752 x 32759 in tens of GB):
//   colour_picture colour W H OUT.bmp   256 colours: a hue sweep across, a
//                                       light ramp down, and noise, 8 bits a pixel
//   colour_picture mono W H OUT.bmp     two colours: the same light ramp,
//                                       ordered-dithered, 1 bit a pixel
// Both are uncompressed bottom-up BMP, the layout the BMP driver reads fastest.
// With OUT.png (or .PNG) the same pixels as an 8-bit palette PNG (the fastest zlib
// level): of 256 colours, or of a palette of two, which the PNG driver
// opens as a two-colour picture though it stores a byte a pixel.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include <png.h>

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// The palette entry of colour index i, blue, green, red.
std::vector<uint8_t> colour_entry(uint32_t i) {
    // 16 hues by 16 lightnesses.
    const uint32_t hue = i % 16, light = i / 16;
    const uint32_t r = (hue * 16 * (light + 1)) / 16, g = ((15 - hue) * 16 * (light + 1)) / 16;
    const uint32_t bl = light * 17;
    return {uint8_t(bl), uint8_t(g), uint8_t(r)};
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
        const std::vector<uint8_t> e = colour_entry(i);
        b.insert(b.end(), {e[0], e[1], e[2], 0});
    }
    return b;
}

// Row y (top first) as palette indexes, a byte a pixel; `seed` runs on.
void index_row(bool colour, uint32_t w, uint32_t h, uint32_t y, uint32_t& seed, uint8_t* row) {
    const uint32_t light = y * 16 / h;
    for (uint32_t x = 0; x < w; ++x) {
        seed = seed * 1103515245u + 12345u;
        if (colour) {
            const uint32_t hue = (x * 16 / w + ((seed >> 16) & 1)) % 16;
            row[x] = uint8_t(std::min<uint32_t>(15, light + ((seed >> 20) & 1)) * 16 + hue);
        } else {
            row[x] = (x ^ y) % 16 < light ? 1 : 0;
        }
    }
}

int write_png(bool colour, uint32_t w, uint32_t h, std::FILE* f) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) return 1;
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (uint32_t i = 0; i < (colour ? 256u : 2u); ++i) {
        const std::vector<uint8_t> e = colour ? colour_entry(i) : std::vector<uint8_t>(3, i ? 255 : 0);
        palette.push_back({e[2], e[1], e[0]});
    }
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_write_info(png, info);
    std::vector<uint8_t> row(w);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < h; ++y) {
        index_row(colour, w, h, y, seed, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || (std::strcmp(argv[1], "colour") && std::strcmp(argv[1], "mono"))) {
        std::fprintf(stderr, "usage: colour_picture colour|mono W H OUT.bmp|OUT.png\n");
        return 2;
    }
    const bool colour = !std::strcmp(argv[1], "colour");
    const auto w = uint32_t(std::strtoul(argv[2], nullptr, 10)), h = uint32_t(std::strtoul(argv[3], nullptr, 10));
    const size_t name = std::strlen(argv[4]);
    const bool png = name > 4 && !strcasecmp(argv[4] + name - 4, ".png");
    std::FILE* f = std::fopen(argv[4], "wb");
    if (!f || w == 0 || h == 0) return 1;
    if (png) return write_png(colour, w, h, f);
    const uint16_t bits = colour ? 8 : 1;
    const uint32_t stride = (w * bits + 31) / 32 * 4;
    const std::vector<uint8_t> head = header(w, h, bits, stride);
    std::fwrite(head.data(), 1, head.size(), f);
    std::vector<uint8_t> indexes(w), row(stride);
    uint32_t seed = 12345;
    for (uint32_t stored = 0; stored < h; ++stored) {
        const uint32_t y = h - 1 - stored;  // bottom-up
        index_row(colour, w, h, y, seed, colour ? row.data() : indexes.data());
        if (!colour) {
            std::memset(row.data(), 0, row.size());
            for (uint32_t x = 0; x < w; ++x)
                if (indexes[x]) row[x / 8] = uint8_t(row[x / 8] | (0x80u >> (x % 8)));
        }
        if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) return 1;
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
