// Helpers of the PCX driver's tests: pictures as text, temporary files, the
// record, row sinks and sources, and PCX files assembled byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "drivers/sdk/inkm_driver.h"
#include "platform/bytes.h"

namespace pcx_test {

using Bytes = std::vector<uint8_t>;
// A picture as text rows: '#' black, '.' white.
using Picture = std::vector<std::string>;

inline uint16_t width_of(const Picture& p) {
    return static_cast<uint16_t>(p.empty() ? 0 : p[0].size());
}

// The picture as the program's rows: 1 white, bits right of the width white.
inline std::vector<Bytes> rows_of(const Picture& p) {
    std::vector<Bytes> rows;
    const size_t n = (width_of(p) + 7u) / 8u;
    for (const auto& text : p) {
        Bytes row(n, 0xFF);
        for (size_t x = 0; x < text.size(); ++x)
            if (text[x] == '#') row[x / 8] = static_cast<uint8_t>(row[x / 8] & ~(0x80u >> (x % 8)));
        rows.push_back(row);
    }
    return rows;
}

// A deterministic picture with no long runs.
inline Picture speckled(size_t w, size_t h, uint32_t seed) {
    Picture p(h, std::string(w, '.'));
    for (auto& row : p)
        for (auto& c : row) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) & 1) c = '#';
        }
    return p;
}

class TempDir {
  public:
    TempDir() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("inkm_pcx_") + std::to_string(std::random_device{}()) + "_" +
                           info->test_suite_name() + "_" + info->name();
        // Parameterised names hold slashes; the folder is one level.
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempDir() { std::filesystem::remove_all(dir_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

  private:
    std::filesystem::path dir_;
};

inline void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), {}};
}

// The record as the program fills it before a save.
inline std::array<uint8_t, INKM_INFO_SIZE> save_record(uint16_t width, uint16_t height) {
    std::array<uint8_t, INKM_INFO_SIZE> info{};
    const uint16_t bpr = static_cast<uint16_t>((width + 7u) / 8u);
    le::put16(info, INKM_INFO_WIDTH, width);
    le::put16(info, INKM_INFO_HEIGHT, height);
    le::put16(info, INKM_INFO_BYTES_PER_ROW, bpr);
    le::put16(info, INKM_INFO_BITS_PER_PIXEL, 1);
    le::put32(info, INKM_INFO_UNPACKED_SIZE, uint32_t{bpr} * height);
    for (size_t i = 3; i < 6; ++i) info[INKM_INFO_PALETTE + i] = 0xFF;
    return info;
}

// Collects the rows a load delivers; answers 0 (stop) at `stop_at`.
struct Collector {
    std::vector<Bytes> rows;
    std::vector<uint16_t> indices;
    size_t row_size = 0;
    long stop_at = -1;

    static uint16_t put(void* context, const uint8_t* row, uint16_t index) {
        auto* self = static_cast<Collector*>(context);
        self->rows.emplace_back(row, row + self->row_size);
        self->indices.push_back(index);
        return self->stop_at == static_cast<long>(index) ? 0 : 1;
    }
    InkmRowSink sink() { return {&Collector::put, this}; }
};

// Hands out the rows of a picture; null from `null_at` on.
struct Feeder {
    std::vector<Bytes> rows;
    std::vector<uint16_t> asked;
    long null_at = -1;

    static const uint8_t* get(void* context, uint16_t index) {
        auto* self = static_cast<Feeder*>(context);
        self->asked.push_back(index);
        if (index >= self->rows.size() || (self->null_at >= 0 && index >= self->null_at))
            return nullptr;
        return self->rows[index].data();
    }
    InkmRowSource source() { return {&Feeder::get, this}; }
};

// Names the cases of a parameterised table by their `name` field.
struct ByName {
    template <typename Info>
    std::string operator()(const Info& i) const {
        return i.param.name;
    }
};

struct Colour {
    uint8_t r, g, b;
};
inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{255, 255, 255};

// A PCX file assembled field by field; `data` is the pixel data as stored.
struct PcxFile {
    uint8_t manufacturer = 0x0A;
    uint8_t version = 5;
    uint8_t encoding = 1;
    uint8_t bits = 1;
    uint16_t xmin = 0, ymin = 0, xmax = 7, ymax = 0;
    std::vector<Colour> palette{kBlack, kWhite};
    uint8_t planes = 1;
    uint16_t bytes_per_line = 2;
    Bytes data;
    Bytes tail;  // whatever follows the data
    size_t header_size = 128;

    Bytes bytes() const {
        Bytes b(128, 0);
        b[0] = manufacturer;
        b[1] = version;
        b[2] = encoding;
        b[3] = bits;
        le::put16(b, 4, xmin);
        le::put16(b, 6, ymin);
        le::put16(b, 8, xmax);
        le::put16(b, 10, ymax);
        for (size_t i = 0; i < palette.size() && i < 16; ++i) {
            b[16 + 3 * i] = palette[i].r;
            b[17 + 3 * i] = palette[i].g;
            b[18 + 3 * i] = palette[i].b;
        }
        b[65] = planes;
        le::put16(b, 66, bytes_per_line);
        le::put16(b, 68, 1);
        b.resize(header_size);
        b.insert(b.end(), data.begin(), data.end());
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    }
};

// The 256-colour palette block ImageMagick appends: the marker, then black
// and white, then zeros.
inline Bytes vga_palette_block() {
    Bytes b(769, 0);
    b[0] = 0x0C;
    b[4] = b[5] = b[6] = 0xFF;
    return b;
}

}  // namespace pcx_test
