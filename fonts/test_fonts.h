// For the tests of the fonts and the layers above them: small FONT
// resources made from a description, and a resource file holding them that
// the program's state opens, walks and catalogues as start-up does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fonts/fonts.h"
#include "platform/bytes.h"
#include "resources/container.h"
#include "state/state.h"

namespace fonts::testing {

struct GlyphSpec {
    uint8_t code;
    uint8_t width;
};

struct FontSpec {
    std::string name = "Fixture";
    uint8_t family = 0;
    uint8_t point_size = 12;
    uint16_t height = 8;
    uint16_t spacing = 1;
    uint16_t space_width = 3;
    std::vector<GlyphSpec> glyphs = {{'A', 5}, {'B', 4}, {'C', 3}};
};

// The ink of a fixture glyph: a pattern that differs between codes, columns
// and rows, so a glyph drawn from the wrong place shows.
inline bool fixture_ink(uint8_t code, int column, int row) { return (code + 2 * column + row) % 3 != 0; }

// The resource bytes: glyphs side by side in the order given, each at the
// next free bit of the strip.
inline std::vector<uint8_t> font_bytes(const FontSpec& spec) {
    uint32_t bits = 0;
    for (const GlyphSpec& g : spec.glyphs) bits += g.width;
    const uint16_t bytes_per_row = static_cast<uint16_t>((bits + 7) / 8);
    std::vector<uint8_t> out(kHeaderSize + size_t{spec.height} * bytes_per_row, 0);
    std::copy(spec.name.begin(), spec.name.begin() + static_cast<long>(std::min<size_t>(spec.name.size(), 32)),
              out.begin());
    out[kFamilyOffset] = spec.family;
    out[kPointSizeOffset] = spec.point_size;
    le::put16(out, kHeightOffset, spec.height);
    le::put16(out, kBytesPerRowOffset, bytes_per_row);
    le::put16(out, kSpacingOffset, spec.spacing);
    le::put16(out, kSpaceWidthOffset, spec.space_width);
    uint32_t at = 0;
    for (const GlyphSpec& g : spec.glyphs) {
        out[kWidthsOffset + g.code] = g.width;
        le::put16(out, kPositionsOffset + 2u * g.code, static_cast<uint16_t>(at));
        for (int r = 0; r < spec.height; ++r)
            for (int k = 0; k < g.width; ++k)
                if (fixture_ink(g.code, k, r)) {
                    const uint32_t bit = at + static_cast<uint32_t>(k);
                    out[kHeaderSize + size_t(r) * bytes_per_row + bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
                }
        at += g.width;
    }
    return out;
}

// A resource file of FONT entries (numbered from 0 in order) in a fresh
// temporary folder, opened as the program's resource file, walked and
// catalogued. False when any step fails.
class FontFile {
public:
    FontFile() : dir_(std::filesystem::temp_directory_path() / ("inkm_fonts_" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(dir_);
    }
    ~FontFile() {
        app::state().resource_file.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    bool install(const std::vector<std::vector<uint8_t>>& entries) {
        const std::string path = (dir_ / "FONTS.RES").string();
        if (!res::create(path, "fonts")) return false;
        {
            std::optional<res::ResourceFile> f = res::open(path);
            if (!f) return false;
            for (size_t i = 0; i < entries.size(); ++i)
                if (!f->add("FONT", static_cast<uint32_t>(i), entries[i])) return false;
        }
        app::state().resource_file = res::open(path, res::Access::ReadOnly);
        if (!app::state().resource_file) return false;
        // A fresh font state; the Text menu's record, made by the layer above, stays.
        const ui::Menu text = text_menu();
        reset_fonts();
        text_menu() = text;
        const std::vector<res::ConsumerRow> rows = {font_consumer()};
        res::startup_walk(*app::state().resource_file, rows);
        build_catalogue(*app::state().resource_file);
        return true;
    }
    bool install_specs(const std::vector<FontSpec>& specs) {
        std::vector<std::vector<uint8_t>> entries;
        for (const FontSpec& s : specs) entries.push_back(font_bytes(s));
        return install(entries);
    }

private:
    std::filesystem::path dir_;
};

}  // namespace fonts::testing
