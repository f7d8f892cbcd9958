// Helpers of the driver's tests: pictures as text, temporary files, the
// record, row sinks and sources, and a plain PackBits decoder.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "drivers/sdk/inkm_driver.h"
#include "platform/bytes.h"

namespace driver_test {

using Bytes = std::vector<uint8_t>;
using Record = std::array<uint8_t, INKM_INFO_SIZE>;
// A picture as text rows: '#' black, '.' white.
using Picture = std::vector<std::string>;

inline uint16_t width_of(const Picture& p) {
    return static_cast<uint16_t>(p.empty() ? 0 : p[0].size());
}

inline bool black_at(const Picture& p, size_t x, size_t y) {
    return y < p.size() && x < p[y].size() && p[y][x] == '#';
}

// `height` rows of `width` pixels seen through the picture: 1 white, and
// white wherever the picture does not reach.
inline std::vector<Bytes> rows_of(const Picture& p, size_t width, size_t height) {
    std::vector<Bytes> rows;
    for (size_t y = 0; y < height; ++y) {
        Bytes row((width + 7) / 8, 0xFF);
        for (size_t x = 0; x < width; ++x)
            if (black_at(p, x, y)) row[x / 8] = static_cast<uint8_t>(row[x / 8] & ~(0x80u >> (x % 8)));
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<Bytes> rows_of(const Picture& p) {
    return rows_of(p, width_of(p), p.size());
}

// A deterministic picture without long runs.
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
        std::string name = std::string("inkm_drv_") + std::to_string(std::random_device{}()) + "_" +
                           info->test_suite_name() + "_" + info->name();
        for (auto& c : name)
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
inline Record save_record(uint16_t width, uint16_t height) {
    Record info{};
    const uint16_t bpr = static_cast<uint16_t>((width + 7u) / 8u);
    le::put16(info, INKM_INFO_WIDTH, width);
    le::put16(info, INKM_INFO_HEIGHT, height);
    le::put16(info, INKM_INFO_BYTES_PER_ROW, bpr);
    le::put16(info, INKM_INFO_BITS_PER_PIXEL, 1);
    le::put32(info, INKM_INFO_UNPACKED_SIZE, uint32_t{bpr} * height);
    for (size_t i = 3; i < 6; ++i) info[INKM_INFO_PALETTE + i] = 0xFF;
    return info;
}

// The configuration block with one option word set.
inline std::array<uint8_t, 239> config_with(size_t offset, uint16_t value) {
    std::array<uint8_t, 239> block{};
    le::put16(block, offset, value);
    return block;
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

// Hands out rows; null for an index outside them or from `null_at` on.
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

// PackBits of one line, decoded on its own: nullopt unless the packets end
// exactly at `size` bytes. Advances `at`.
inline std::optional<Bytes> unpack_line(const Bytes& in, size_t& at, size_t size) {
    Bytes out;
    while (out.size() < size) {
        if (at >= in.size()) return std::nullopt;
        const int n = static_cast<int8_t>(in[at++]);
        if (n >= 0) {
            for (int i = 0; i <= n; ++i) {
                if (at >= in.size()) return std::nullopt;
                out.push_back(in[at++]);
            }
        } else if (n != -128) {
            if (at >= in.size()) return std::nullopt;
            out.insert(out.end(), static_cast<size_t>(1 - n), in[at++]);
        }
    }
    if (out.size() != size) return std::nullopt;
    return out;
}

inline uint32_t be32(const Bytes& b, size_t at) {
    return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 |
           b.at(at + 3);
}
inline void put_be32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Names the cases of a parameterised table by their `name` field.
struct ByName {
    template <typename Info>
    std::string operator()(const Info& i) const {
        return i.param.name;
    }
};

}  // namespace driver_test
