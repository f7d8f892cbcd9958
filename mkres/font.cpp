/*
 * Rasterises an outline font through FreeType into a 1-bit strip font resource, and turns a stored
 * strip back into a PBM. One manifest line first goes through expand_font, which checks the
 * options and yields one set per point size; encode_font then turns each set into a FontFace for
 * rasterise_font. That function renders all the glyphs before it lays out anything, because the
 * baseline, the strip's width and the entry's size depend on the whole set. Only then does it
 * allocate the entry, fill in the header and draw the ink.
 */
#include "mkres/font.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "mkres/manifest.h"
#include "platform/bytes.h"

namespace mkres {

namespace font = res::font;

namespace {

// Code page 437 from 0x80 on.
constexpr std::array<char16_t, 128> kCp437High{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// FT_Library and FT_Face are themselves pointers, so the owners below strip the pointer from the
// type and release the handle through these closers on each return path.
struct LibraryCloser {
    void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryCloser>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

// One glyph as the rasteriser made it: its ink and where the ink sits.
struct Glyph {
    // False means the face lacks the character, which ends up with width 0. A glyph that is
    // present but has no ink still keeps its advance.
    bool present = false;
    int advance = 0;  // whole pixels
    int left = 0;     // ink's first column from the pen
    // With top = 9 and rows = 12 the ink reaches 9 rows above the baseline and 12 - 9 = 3 below
    // it.
    int top = 0;      // ink's first row above the baseline
    int width = 0, rows = 0;
    std::vector<uint8_t> ink;  // width * rows, 1 = ink
};

// 26.6 fixed point to whole pixels, rounded up.
int ceil_pixels(FT_Pos v) {
    // 64 gives 127 >> 6 = 1 and 65 gives 128 >> 6 = 2. Negative values also round upward: -65
    // gives -1.
    return static_cast<int>((v + 63) >> 6);
}

// Loads the hinted outline and renders it in the given mode. Mono bitmaps
// give their bits, grey ones a coverage of 0-255 per pixel.
bool load_and_render(FT_Face face, FT_UInt index, FT_Render_Mode mode, Glyph& g, bool& outline) {
    // The monochrome hinting target is used for grey rendering too, so the fallback starts from
    // the same hinted outline and advance as the 1-bit attempt.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    // Has to be read before FT_Render_Glyph, which turns the slot's format into a bitmap. A space
    // has no contours and so does not count as an outline.
    outline = slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours > 0;
    if (FT_Render_Glyph(slot, mode) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    // An empty bitmap passes whatever its pixel mode, since no pixel of it will be read.
    if (bm.rows != 0 && bm.width != 0 && !mono && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    g.present = true;
    // Rounds to the nearest pixel: 95/64 gives 1 and 96/64 gives 2.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    // Replaces whatever an earlier call left, because render passes the same glyph in twice when
    // it falls back to grey.
    g.ink.assign(size_t(bm.width) * bm.rows, 0);
    // A negative pitch means the rows are stored bottom row first.
    const size_t stride = static_cast<size_t>(bm.pitch < 0 ? -bm.pitch : bm.pitch);
    for (unsigned y = 0; y < bm.rows; ++y) {
        const uint8_t* row = bm.buffer + stride * (bm.pitch < 0 ? bm.rows - 1 - y : y);
        // Mono rows are packed with the leftmost pixel in the top bit: x = 10 is byte 1 shifted
        // right by 5. Grey values are stored as they come, so ink is not yet 0 or 1 after a grey
        // rendering.
        for (unsigned x = 0; x < bm.width; ++x)
            g.ink[size_t(y) * bm.width + x] =
                mono ? static_cast<uint8_t>((row[x / 8] >> (7 - x % 8)) & 1) : row[x];
    }
    return true;
}

// The glyph of a code point with 1-bit rendering. A glyph with an outline
// that the 1-bit rasteriser leaves without any ink (fine detail at a small
// size, the dots of a light shade) is rendered in grey levels instead and
// keeps the pixels at least half as dark as its darkest, so that no
// character the face draws comes out blank.
Result<Glyph> render(FT_Face face, char32_t code_point, const std::string& where) {
    Glyph g;
    const FT_UInt index = FT_Get_Char_Index(face, code_point);
    // Index 0 is FreeType's missing glyph. That is a normal result here, not an error, and returns
    // a glyph with present still false.
    if (index == 0) return Result<Glyph>::ok(std::move(g));
    bool outline = false;
    if (!load_and_render(face, index, FT_RENDER_MODE_MONO, g, outline))
        return Result<Glyph>::fail(where + "FreeType cannot render its glyph in 1-bit");
    // Glyphs without an outline, such as the space, are meant to be blank and skip the grey
    // attempt.
    if (!outline || std::find(g.ink.begin(), g.ink.end(), 1) != g.ink.end())
        return Result<Glyph>::ok(std::move(g));
    if (!load_and_render(face, index, FT_RENDER_MODE_NORMAL, g, outline))
        return Result<Glyph>::fail(where + "FreeType cannot render its glyph in grey levels");
    const uint8_t darkest = g.ink.empty() ? 0 : *std::max_element(g.ink.begin(), g.ink.end());
    // The threshold is relative: with a darkest value of 40, coverage 20 stays and 19 goes.
    // Without the test for zero, an entirely blank rendering would satisfy 0 >= 0 and become solid
    // ink.
    for (uint8_t& px : g.ink) px = darkest != 0 && px * 2 >= darkest ? 1 : 0;
    return Result<Glyph>::ok(std::move(g));
}

// Box-drawing, block and shade characters are drawn to join their
// neighbours: ink past their advance is overlap with the next cell, cut so
// that they keep the face's cell width.
bool tiles(char32_t cp) {
    return cp >= 0x2500 && cp <= 0x259F;
}

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(v));
    return buf;
}

}  // namespace

char32_t cp437_unicode(uint8_t code) {
    if (code < 32) return 0;
    if (code == 127) return 0x2302;
    if (code < 128) return code;
    // Code 0x82, for example, reads index 2 of the table, U+00E9.
    return kCp437High[code - 128];
}

Result<Bytes> rasterise_font(std::span<const uint8_t> file, std::string_view file_name,
                             const FontFace& want) {
    const std::string at = std::string(file_name) + ": ";
    const std::string at_size = at + "at " + std::to_string(want.point_size) + " points: ";
    auto fail = [](std::string what) { return Result<Bytes>::fail(std::move(what)); };
    // The name goes into a fixed-size header field further down, so its length has to be settled
    // before anything is written.
    if (want.name.empty() || want.name.size() > kMaxFaceName)
        return fail(at + "a face name has 1 to " + std::to_string(kMaxFaceName) + " characters");
    if (want.point_size == 0) return fail(at + "a point size is 1 to 255");

    FT_Library raw_lib = nullptr;
    if (FT_Init_FreeType(&raw_lib) != 0) return fail(at + "FreeType cannot start");
    const Library lib(raw_lib);
    FT_Face raw_face = nullptr;
    // FreeType reads from this memory without copying it, so the file's bytes must outlive the
    // face. Index 0 takes the first face of a collection.
    if (FT_New_Memory_Face(lib.get(), file.data(), static_cast<FT_Long>(file.size()), 0,
                           &raw_face) != 0)
        return fail(at + "not a font file FreeType can read");
    // Declared after the library so that it is destroyed first; closing the library also frees its
    // faces, and a later FT_Done_Face would touch freed memory.
    const Face face(raw_face);
    if (FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0)
        return fail(at + "the font has no Unicode character map");
    // The size is in 1/64 points, so 12 points pass as 768; a width of 0 means the same as the
    // height.
    if (FT_Set_Char_Size(face.get(), 0, FT_F26Dot6{want.point_size} * 64, kFontDpi, kFontDpi) != 0)
        return fail(at_size + "FreeType cannot scale the font to this size");

    // Codes 0 to 31 are never rendered and keep the default glyph, which gives them width 0.
    std::array<Glyph, 256> glyphs;
    for (unsigned code = 32; code < 256; ++code) {
        auto g = render(face.get(), cp437_unicode(static_cast<uint8_t>(code)),
                        at_size + "character " + hex(code) + ": ");
        if (!g) return fail(g.error);
        glyphs[code] = std::move(*g.value);
    }

    // The baseline: the face's ascent and descent, grown to every glyph's ink.
    const FT_Size_Metrics& m = face->size->metrics;
    // FreeType's descender is negative below the baseline, hence the sign change: -150/64 becomes
    // ceil_pixels(150) = 3 rows.
    int ascent = std::max(0, ceil_pixels(m.ascender));
    int descent = std::max(0, ceil_pixels(-m.descender));
    for (unsigned code = 33; code < 256; ++code) {
        const Glyph& g = glyphs[code];
        if (g.rows == 0) continue;
        // Growing both sides to cover each glyph keeps ascent - top + y within 0 to height - 1 for
        // every ink row, which the drawing loop relies on. Tiles count here as well, so their ink
        // is cut only at the sides.
        ascent = std::max(ascent, g.top);
        descent = std::max(descent, g.rows - g.top);
    }
    const int height = ascent + descent;

    // Widths and bit positions, glyphs in code order.
    std::array<int, 256> widths{}, columns{}, positions{};
    uint32_t bits = 0;
    for (unsigned code = 33; code < 256; ++code) {
        const Glyph& g = glyphs[code];
        // Set even for a missing character, which then shares its position with the next glyph and
        // has width 0.
        positions[code] = static_cast<int>(bits);
        if (!g.present) continue;
        if (tiles(cp437_unicode(static_cast<uint8_t>(code)))) {
            // The first column may be negative or the ink may run past the advance. With advance
            // 7, left -1 and 9 columns of ink, columns -1 to 7 are offered and the drawing loop
            // keeps 0 to 6.
            widths[code] = std::max(g.advance, 0);
            columns[code] = g.left;
        } else {
            // The ink's first column: where the face puts it, moved inside the box.
            widths[code] = std::max(g.advance, g.width);
            // The upper bound cannot be negative because the width is at least the ink's. Advance
            // 5 with 4 columns of ink at left 2 moves to column 1; advance 6 with 7 columns widens
            // to 7 and starts at 0.
            columns[code] = std::clamp(g.left, 0, widths[code] - g.width);
        }
        // Each width is stored in a single header byte.
        if (widths[code] > 255)
            return fail(at_size + "character " + hex(code) + " is " + std::to_string(widths[code]) +
                        " pixels wide, a glyph is at most 255");
        bits += static_cast<uint32_t>(widths[code]);
    }
    if (bits > 0xFFFF)
        return fail(at_size + "the glyphs need " + std::to_string(bits) +
                    " pixel columns side by side, a font strip holds at most 65535");
    const size_t bytes_per_row = (bits + 7) / 8;
    const size_t size = font::kHeaderSize + size_t(height) * bytes_per_row;
    // Tested before the allocation and before the height is narrowed to its 16-bit field.
    if (height > 0xFFFF || size > res::kMaxEntrySize)
        return fail(at_size + "the font needs " + std::to_string(size) +
                    " bytes, a resource holds at most " + std::to_string(res::kMaxEntrySize));
    // The space takes no columns in the strip; only its advance is stored, so a missing or zero
    // one has to be refused here.
    const Glyph& space = glyphs[32];
    if (!space.present || space.advance <= 0 || space.advance > 0xFFFF)
        return fail(at_size + "the font has no space character with an advance");

    // Starts zeroed because drawing only sets bits; paper and the padding at the end of each row
    // are never written.
    Bytes out(size, 0);
    le::put_text(out, 0, font::kNameField, want.name);  // fits: checked above
    out[font::kFamilyOffset] = want.family;
    out[font::kPointSizeOffset] = want.point_size;
    for (unsigned code = 0; code < 256; ++code) {
        out[font::kWidthsOffset + code] = static_cast<uint8_t>(widths[code]);
        le::put16(out, font::kPositionsOffset + 2 * code, static_cast<uint16_t>(positions[code]));
    }
    le::put16(out, font::kHeightOffset, static_cast<uint16_t>(height));
    le::put16(out, font::kBytesPerRowOffset, static_cast<uint16_t>(bytes_per_row));
    le::put16(out, font::kSpacingOffset, 0);
    le::put16(out, font::kSpaceWidthOffset, static_cast<uint16_t>(space.advance));
    for (unsigned code = 33; code < 256; ++code) {
        const Glyph& g = glyphs[code];
        for (int y = 0; y < g.rows; ++y) {
            // With an ascent of 12 and a top of 9, the first ink row lands on strip row 3. Each
            // glyph is placed from the same ascent, which is what puts them all on one baseline.
            const size_t row = font::kHeaderSize + size_t(ascent - g.top + y) * bytes_per_row;
            for (int x = 0; x < g.width; ++x) {
                const int column = columns[code] + x;
                // The column test matters only for tiles, as other ink was already fitted into its
                // box. Without it a tile's overlap would be drawn into the neighbouring glyph's
                // columns.
                if (!g.ink[size_t(y) * size_t(g.width) + size_t(x)] || column < 0 ||
                    column >= widths[code])
                    continue;
                // A glyph at position 20 puts its column 3 at bit 23, which is byte 2, mask 0x01.
                const size_t bit = size_t(positions[code] + column);
                out[row + bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8));
            }
        }
    }
    return Result<Bytes>::ok(std::move(out));
}

Bytes font_strip_pbm(const font::FontView& view) {
    const font::FontHeader& h = view.header;
    // The width given is the whole byte row, padding columns included, so the strip can be copied
    // as it is. A raw PBM also uses 1 for black and the top bit for the leftmost pixel.
    const std::string head = "P4\n" + std::to_string(size_t{h.bytes_per_row} * 8) + " " +
                             std::to_string(h.height) + "\n";
    Bytes out(head.begin(), head.end());
    out.insert(out.end(), view.strip.begin(), view.strip.end());
    return out;
}

// Turns one font line into an option set per size, in the order listed; a size written twice gives
// two entries.
Result<std::vector<Options>> expand_font(const Options& options) {
    using R = Result<std::vector<Options>>;
    const auto family = option(options, "family");
    const auto name = option(options, "name");
    if (!family || !name) return R::fail("a font line needs family=NUMBER and name=\"FACE NAME\"");
    const auto family_number = parse_number(*family);
    if (!family_number || *family_number > 255)
        return R::fail("family '" + std::string(*family) + "' is not a number from 0 to 255");
    if (name->empty() || name->size() > kMaxFaceName)
        return R::fail("the face name has " + std::to_string(name->size()) + " characters, 1 to " +
                       std::to_string(kMaxFaceName) + " fit");

    // The standard sizes apply only when no list is given; a list replaces them entirely.
    std::vector<uint32_t> sizes(kPointSizes.begin(), kPointSizes.end());
    if (const auto list = option(options, "sizes")) {
        sizes.clear();
        std::string_view rest = *list;
        while (true) {
            const size_t comma = rest.find(',');
            const auto size = parse_number(rest.substr(0, comma));
            if (!size || *size == 0 || *size > 255)
                return R::fail("sizes '" + std::string(*list) +
                               "' is not a list of point sizes from 1 to 255 (6,7,8)");
            sizes.push_back(*size);
            // Must come before the prefix is removed: npos + 1 wraps to 0, and the last item would
            // be parsed forever. For "6,7,8" the rest shrinks to "7,8" and then "8".
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    std::vector<Options> out;
    for (uint32_t size : sizes) {
        Options o;
        o.emplace_back("family", std::to_string(*family_number));
        o.emplace_back("name", std::string(*name));
        // The key is now the singular "size", the one encode_font reads.
        o.emplace_back("size", std::to_string(size));
        out.push_back(std::move(o));
    }
    return R::ok(std::move(out));
}

Result<Bytes> encode_font(const Source& src) {
    // The options come from expand_font, which has checked them.
    FontFace face;
    // A missing name or size falls back to an empty name or 0, and rasterise_font refuses both
    // with a message. The casts below depend on the range checks in expand_font; unchecked, 300
    // would wrap to 44.
    face.name = std::string(option(src.options, "name").value_or(""));
    face.family =
        static_cast<uint8_t>(parse_number(option(src.options, "family").value_or("0")).value_or(0));
    face.point_size =
        static_cast<uint8_t>(parse_number(option(src.options, "size").value_or("0")).value_or(0));
    return rasterise_font(src.bytes, src.name, face);
}

}  // namespace mkres
