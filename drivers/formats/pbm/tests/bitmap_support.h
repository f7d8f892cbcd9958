// Helpers of the BMP, PBM and XBM drivers' tests: pictures as text,
// temporary files, the record, row sinks and sources, a driver's three
// entries as one value, the built module, and the peer tools (netpbm and
// ImageMagick) with plain PNM, their one common text form.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "drivers/sdk/inkm_driver.h"
#include "platform/bytes.h"
#include "platform/modules.h"

namespace bitmap_test {

using Bytes = std::vector<uint8_t>;
using Record = std::array<uint8_t, INKM_INFO_SIZE>;
// A picture as text rows: '#' black, '.' white.
using Picture = std::vector<std::string>;

inline uint16_t width_of(const Picture& p) { return static_cast<uint16_t>(p.empty() ? 0 : p[0].size()); }
inline size_t row_bytes(size_t width) { return (width + 7) / 8; }

// The picture as the program's rows: 1 white, bits right of the width white.
inline std::vector<Bytes> rows_of(const Picture& p) {
    std::vector<Bytes> rows;
    for (const auto& text : p) {
        Bytes row(row_bytes(width_of(p)), 0xFF);
        for (size_t x = 0; x < text.size(); ++x)
            if (text[x] == '#') row[x / 8] = static_cast<uint8_t>(row[x / 8] & ~(0x80u >> (x % 8)));
        rows.push_back(row);
    }
    return rows;
}

// A deterministic picture with black and white mixed in every row.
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
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        dir_ = std::filesystem::temp_directory_path() /
               ("inkm_bitmap_" + std::to_string(std::random_device{}()) + "_" + name);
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
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const std::string& path, const std::string& text) {
    write_file(path, Bytes(text.begin(), text.end()));
}

inline Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), {}};
}

// The record as the program fills it before a save.
inline Record save_record(uint16_t width, uint16_t height) {
    Record info{};
    const auto bpr = static_cast<uint16_t>(row_bytes(width));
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
        if (index >= self->rows.size() || (self->null_at >= 0 && index >= self->null_at)) return nullptr;
        return self->rows[index].data();
    }
    InkmRowSource source() { return {&Feeder::get, this}; }
};

// A driver's three entries, from the codec or from the loaded module.
struct Driver {
    InkmReadHeader read_header;
    InkmLoadRows load_rows;
    InkmSaveRows save_rows;
};

// What read header and load rows made of a file.
struct Loaded {
    uint16_t header_code = 0;
    uint16_t load_code = 0;
    Record info{};
    std::vector<Bytes> rows;
    std::vector<uint16_t> indices;

    uint16_t get16(size_t off) const { return le::get16(info, off).value_or(0xFFFF); }
    uint16_t depth() const { return get16(INKM_INFO_BITS_PER_PIXEL); }
};

// Read header, then (when it succeeds) load rows as the program calls them.
inline Loaded load(const Driver& d, const std::string& path, long stop_at = -1) {
    Loaded out;
    out.header_code = d.read_header(out.info.data(), path.c_str());
    if (out.header_code != INKM_OK) return out;
    Collector rows;
    rows.row_size = out.get16(INKM_INFO_BYTES_PER_ROW);
    rows.stop_at = stop_at;
    const InkmRowSink sink = rows.sink();
    out.load_code = d.load_rows(out.info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE);
    out.rows = std::move(rows.rows);
    out.indices = std::move(rows.indices);
    return out;
}

// The picture a load delivered, or nothing when the load failed or the
// record disagrees with the rows.
inline std::optional<Picture> load_picture(const Driver& d, const std::string& path) {
    const Loaded l = load(d, path);
    if (l.header_code != INKM_OK || l.load_code != INKM_OK || l.depth() != 1) return std::nullopt;
    const uint16_t w = l.get16(INKM_INFO_WIDTH), h = l.get16(INKM_INFO_HEIGHT);
    if (l.get16(INKM_INFO_BYTES_PER_ROW) != row_bytes(w) || l.rows.size() != h) return std::nullopt;
    if (le::get32(l.info, INKM_INFO_UNPACKED_SIZE) != row_bytes(w) * h) return std::nullopt;
    Picture p;
    for (const auto& row : l.rows) {
        std::string text(w, '.');
        for (size_t x = 0; x < w; ++x)
            if (!((row[x / 8] >> (7 - x % 8)) & 1)) text[x] = '#';
        // Padding bits must be white.
        for (size_t x = w; x < row.size() * 8; ++x)
            if (!((row[x / 8] >> (7 - x % 8)) & 1)) return std::nullopt;
        p.push_back(text);
    }
    return p;
}

inline uint16_t save_picture(const Driver& d, const std::string& path, const Picture& p) {
    auto info = save_record(width_of(p), static_cast<uint16_t>(p.size()));
    Feeder feeder{rows_of(p), {}, -1};
    const InkmRowSource source = feeder.source();
    return d.save_rows(info.data(), path.c_str(), &source, INKM_FLAGS_PICTURE);
}

// Loads the built module as the program does, checks what it exports and
// saves, reads and loads a small picture through its entry table.
inline void check_module(const std::string& module_path, const char* extension, const std::string& file_name) {
    const uintmax_t size = std::filesystem::file_size(module_path);
    EXPECT_LT(size, INKM_MODULE_SIZE_LIMIT) << module_path;

    std::string why;
    auto module = platform::Module::load_file(module_path, why);
    ASSERT_TRUE(module) << why;
    const auto* info = static_cast<const InkmDriverInfo*>(module->symbol(INKM_DRIVER_INFO_SYMBOL));
    const auto* entries = static_cast<const InkmEntry*>(module->symbol(INKM_DRIVER_ENTRIES_SYMBOL));
    ASSERT_TRUE(info);
    ASSERT_TRUE(entries);
    EXPECT_STREQ(info->extension, extension);
    EXPECT_GT(std::strlen(info->description), 0u);
    EXPECT_LE(std::strlen(info->description), 63u);
    EXPECT_EQ(info->entry_count, 3);
    // Nothing but the two symbols is exported, not even the codec's entries.
    std::string ns = extension;
    for (auto& c : ns) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(module->symbol(("_ZN" + std::to_string(ns.size()) + ns + "11read_headerEPhPKc").c_str()), nullptr);

    const Driver d{reinterpret_cast<InkmReadHeader>(entries[0]), reinterpret_cast<InkmLoadRows>(entries[1]),
                   reinterpret_cast<InkmSaveRows>(entries[2])};
    const Picture picture{"#...........#", ".#.#.#.#.#.#.", "######.######"};
    TempDir dir;
    const std::string path = dir.path(file_name);
    ASSERT_EQ(save_picture(d, path, picture), INKM_OK);
    EXPECT_EQ(load_picture(d, path), picture);
}

// Names the cases of a parameterised table by their `name` field.
struct ByName {
    template <typename Info>
    std::string operator()(const Info& i) const {
        return i.param.name;
    }
};

// --- Peer tools ------------------------------------------------------------

// ImageMagick by its own path: the first convert on PATH may be another program.
inline const std::string kConvert = "/usr/bin/convert";

inline bool run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

inline bool have(const std::string& tool) { return run("command -v " + tool + " >/dev/null"); }

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

// `command` with the words IN and OUT replaced by the quoted paths.
inline std::string with_files(const std::string& command, const std::string& in, const std::string& out) {
    std::string result;
    for (size_t i = 0; i < command.size();) {
        if (command.compare(i, 3, "OUT") == 0) {
            result += quoted(out);
            i += 3;
        } else if (command.compare(i, 2, "IN") == 0) {
            result += quoted(in);
            i += 2;
        } else {
            result.push_back(command[i++]);
        }
    }
    return result;
}

// The picture as plain PBM (P1), PBM's 1 black.
inline std::string plain_pbm(const Picture& p) {
    std::string s = "P1\n" + std::to_string(width_of(p)) + " " + std::to_string(p.size()) + "\n";
    for (const auto& row : p) {
        for (const char c : row) s.push_back(c == '#' ? '1' : '0');
        s.push_back('\n');
    }
    return s;
}

// Reads plain PNM (P1, P2 or P3): black '#', white '.', any other shade '?'.
inline std::optional<Picture> read_plain_pnm(const std::string& path) {
    const Bytes b = read_file(path);
    size_t pos = 0;
    auto skip = [&] {
        while (pos < b.size() && (std::isspace(b[pos]) || b[pos] == '#')) {
            if (b[pos] == '#')
                while (pos < b.size() && b[pos] != '\n') ++pos;
            else
                ++pos;
        }
    };
    auto number = [&]() -> std::optional<unsigned long> {
        skip();
        const size_t start = pos;
        unsigned long v = 0;
        while (pos < b.size() && std::isdigit(b[pos])) v = v * 10 + (b[pos++] - '0');
        if (pos == start) return std::nullopt;
        return v;
    };
    if (b.size() < 2 || b[0] != 'P' || b[1] < '1' || b[1] > '3') return std::nullopt;
    const char kind = static_cast<char>(b[1]);
    pos = 2;
    const auto w = number(), h = number();
    if (!w || !h) return std::nullopt;
    unsigned long maxval = 1;
    if (kind != '1') {
        const auto m = number();
        if (!m) return std::nullopt;
        maxval = *m;
    }
    Picture p(*h, std::string(*w, '?'));
    for (auto& row : p)
        for (auto& c : row) {
            if (kind == '1') {  // digits may be packed together
                skip();
                if (pos >= b.size()) return std::nullopt;
                c = b[pos] == '1' ? '#' : b[pos] == '0' ? '.' : '?';
                ++pos;
                continue;
            }
            bool black = true, white = true;
            for (int s = 0; s < (kind == '3' ? 3 : 1); ++s) {
                const auto v = number();
                if (!v) return std::nullopt;
                black = black && *v == 0;
                white = white && *v == maxval;
            }
            c = black ? '#' : white ? '.' : '?';
        }
    return p;
}

// Pictures every peer check goes through: widths below, at and past a byte,
// a 1-pixel column, one colour only, and enough rows to tell the order.
struct PictureCase {
    const char* name;
    Picture picture;
};
inline void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

inline std::vector<PictureCase> peer_pictures() {
    return {
        {"Width13", {"#...........#", ".#.#.#.#.#.#.", "#############", "......#......"}},
        {"OneWide", {"#", ".", "#", "#", "."}},
        {"Width32", {std::string(32, '#'), "#" + std::string(30, '.') + "#", std::string(16, '.') + std::string(16, '#')}},
        {"Speckled37x9", speckled(37, 9, 1)},
        {"AllWhite", Picture(2, std::string(5, '.'))},
        {"AllBlack", Picture(2, std::string(5, '#'))},
    };
}

// One way a peer makes or decodes a file: a shell command over IN and OUT
// and the tools it needs.
struct PeerWay {
    const char* name;
    std::vector<std::string> tools;
    std::string command;
    unsigned detail = 0;  // what a driver's test checks in the file made (BMP: its info header size)
};
inline void PrintTo(const PeerWay& w, std::ostream* os) { *os << w.name; }

inline std::string peer_case_name(const testing::TestParamInfo<std::tuple<PictureCase, PeerWay>>& i) {
    return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
}

// The first tool of the way that is not installed, if any.
inline std::optional<std::string> missing_tool(const PeerWay& way) {
    for (const auto& tool : way.tools)
        if (!have(tool)) return tool;
    return std::nullopt;
}

}  // namespace bitmap_test
