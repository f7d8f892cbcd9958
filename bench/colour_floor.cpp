// The floors of colour_convert_bench.sh: what opening the colour picture
// costs at the least, stage by stage, on one thread and without the program
// around it (no driver module, no row sink, no image memory, no progress):
//   colour_floor FILE.bmp|FILE.png
// FILE is the bench's colour picture (colour_picture colour W H FILE): an
// uncompressed bottom-up 8-bit BMP, read in 64 KB blocks as the BMP driver
// reads it, or an 8-bit palette PNG, decoded by libpng a row at a time.
// Each pass goes over the whole picture and prints its seconds:
//   read        the BMP's bytes from the page cache, or the PNG decoded
//               to its palette indexes, nothing more
//   grey        and each row's palette indexes to grey (the drivers' table
//               lookup)
//   diffusion, atkinson, ordered, threshold
//               and each grey row made black and white by imageops
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <png.h>

#include "drivers/sdk/inkm_driver.h"
#include "drivers/support/row_bits.h"
#include "imageops/grey_to_mono.h"

namespace {

uint32_t get32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t{b[3]} << 24; }

struct Picture {
    std::FILE* file = nullptr;
    bool png = false;
    uint32_t width = 0, height = 0, stride = 0, data_offset = 0;
    uint8_t grey[256] = {};
};

// Reads the PNG's header and hands libpng's records to `after`, whose
// answer it returns; false when libpng fails on the way (its error jumps
// back here, so the records are freed on every path).
template <typename After>
bool with_png(std::FILE* file, After&& after) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;  // set after setjmp: kept across libpng's jump
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_user_limits(png, 65535, 65535);
        png_read_info(png, info);
        ok = after(png, info);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

// A PNG's rows of indexes, top first; `row` gets each.
template <typename Row>
bool png_pass(const Picture& p, Row&& row) {
    std::rewind(p.file);
    std::vector<uint8_t> indexes(p.width);
    return with_png(p.file, [&](png_structp png, png_infop) {
        for (uint32_t y = 0; y < p.height; ++y) {
            png_read_row(png, indexes.data(), nullptr);
            row(indexes.data());
        }
        return true;
    });
}

// Reads the PNG's size and palette.
bool open_png(Picture& p) {
    p.png = true;
    return with_png(p.file, [&](png_structp png, png_infop info) {
        png_colorp entries = nullptr;
        int count = 0;
        const bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
                        png_get_bit_depth(png, info) == 8 && png_get_PLTE(png, info, &entries, &count);
        p.width = png_get_image_width(png, info);
        p.height = png_get_image_height(png, info);
        for (int i = 0; ok && i < count; ++i)
            p.grey[i] = inkm_grey(entries[i].red, entries[i].green, entries[i].blue);
        return ok;
    });
}

// One pass over every row, in stored order; `row` gets each.
template <typename Row>
bool pass(const Picture& p, Row&& row) {
    if (p.png) return png_pass(p, row);
    const size_t per_read = std::max<size_t>(1, (size_t{1} << 16) / p.stride);
    std::vector<uint8_t> block(per_read * p.stride);
    if (std::fseek(p.file, long(p.data_offset), SEEK_SET) != 0) return false;
    for (uint32_t done = 0; done < p.height;) {
        const auto rows = uint32_t(std::min<size_t>(per_read, p.height - done));
        if (std::fread(block.data(), 1, rows * p.stride, p.file) != rows * p.stride) return false;
        for (uint32_t i = 0; i < rows; ++i) row(block.data() + size_t{i} * p.stride);
        done += rows;
    }
    return true;
}

template <typename Run>
void timed(const char* what, Run&& run) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!run()) {
        std::printf("%-10s  (read failed)\n", what);
        return;
    }
    std::printf("%-10s %7.2f s\n", what, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: colour_floor FILE.bmp|FILE.png\n");
        return 2;
    }
    Picture p;
    p.file = std::fopen(argv[1], "rb");
    uint8_t head[54 + 1024];
    if (p.file && std::fread(head, 1, 8, p.file) == 8 && !png_sig_cmp(head, 0, 8)) {
        std::rewind(p.file);
        if (!open_png(p)) {
            std::fprintf(stderr, "%s: not an 8-bit palette PNG\n", argv[1]);
            return 1;
        }
    } else if (!p.file || std::fseek(p.file, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, p.file) != sizeof head ||
               head[28] != 8) {
        std::fprintf(stderr, "%s: not an 8-bit BMP\n", argv[1]);
        return 1;
    } else {
        p.data_offset = get32(head + 10);
        p.width = get32(head + 18);
        p.height = get32(head + 22);
        p.stride = (p.width + 3) / 4 * 4;
        for (int i = 0; i < 256; ++i)
            p.grey[i] = inkm_grey(head[54 + 4 * i + 2], head[54 + 4 * i + 1], head[54 + 4 * i]);
    }

    std::vector<uint8_t> grey(p.width), out((p.width + 7) / 8);
    unsigned sum = 0;  // keeps the passes from being optimised away
    timed("read", [&] { return pass(p, [&](const uint8_t* row) { sum += row[0]; }); });
    const auto to_grey = [&](const uint8_t* row) { driver_support::look_up_bytes(grey.data(), row, p.width, p.grey); };
    timed("grey", [&] { return pass(p, [&](const uint8_t* row) { to_grey(row); sum += grey[0]; }); });
    const struct {
        const char* name;
        imageops::Dither method;
    } methods[] = {{"diffusion", imageops::Dither::Diffusion},
                   {"atkinson", imageops::Dither::Atkinson},
                   {"ordered", imageops::Dither::Ordered},
                   {"threshold", imageops::Dither::Threshold}};
    for (const auto& m : methods) {
        imageops::GreyToMono mono(m.method, p.width);
        timed(m.name, [&] {
            return pass(p, [&](const uint8_t* row) {
                to_grey(row);
                mono.convert(grey, out);
                sum += out[0];
            });
        });
    }
    std::fclose(p.file);
    return sum == 0x7FFFFFFF;  // never: the sum only has to be used
}
