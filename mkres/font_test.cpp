// The FONT entries of the INKM.RES the build made, checked against the
// outline fonts they come from. The entries are decoded here from their bytes
// (the layout: name 0, family 33, size 34, widths 35, u16 positions 291,
// height 805, bytes per row 807, spacing 811, space width 813, strip 815);
// what they must hold comes from FreeType's own reading of the same faces and
// from glibc's code page 437 table.
#include <iconv.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include "platform/bytes.h"
#include "resources/container.h"

namespace {

// The families the manifest lists, in menu order.
struct Family {
    uint8_t number;
    const char* name;
    const char* file;
};
constexpr Family kFamilies[] = {
    {0, "Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {1, "Serif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"},
    {2, "Sans Mono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
    {3, "Sans Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {4, "Italic", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf"},
};
const std::vector<int> kSizes{6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 30, 32, 36};

struct Font {
    uint32_t number = 0;
    std::vector<uint8_t> data;
    std::string name;
    int family = 0, size = 0, height = 0, bytes_per_row = 0, spacing = 0, space = 0;
    int width(int code) const { return data[35 + code]; }
    int position(int code) const { return *le::get16(data, 291 + 2 * size_t(code)); }
    bool ink(int row, int bit) const {
        return (data[815 + size_t(row) * size_t(bytes_per_row) + size_t(bit) / 8] >>
                (7 - bit % 8)) &
               1;
    }
};

// Every FONT entry in file order, decoded as far as its length allows.
std::vector<Font> fonts_in_res() {
    std::vector<Font> out;
    auto file = res::open(INKM_RES_FILE, res::Access::ReadOnly);
    if (!file) return out;
    file->enumerate([&](const res::EntryHeader& e, res::ResourceFile& f, uint16_t) {
        if (e.type != res::Type("FONT")) return true;
        Font font;
        font.number = e.number;
        font.data.resize(e.size);
        if (!f.read_data(font.data) || font.data.size() < 815) return false;
        font.name = le::get_text(font.data, 0, 33).value_or("");
        font.family = font.data[33];
        font.size = font.data[34];
        font.height = *le::get16(font.data, 805);
        font.bytes_per_row = *le::get16(font.data, 807);
        font.spacing = *le::get16(font.data, 811);
        font.space = *le::get16(font.data, 813);
        out.push_back(std::move(font));
        return true;
    });
    return out;
}

const std::vector<Font>& fonts() {
    static const std::vector<Font> all = fonts_in_res();
    return all;
}

const Font* find_font(int family, int size) {
    for (const Font& f : fonts())
        if (f.family == family && f.size == size) return &f;
    return nullptr;
}

// Code page 437 as glibc converts it; 127 is the house sign there, a control
// code to iconv.
char32_t cp437(int code) {
    if (code == 127) return 0x2302;
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in = static_cast<char>(code);
    char out[4] = {};
    char* inp = &in;
    char* outp = out;
    size_t inleft = 1, outleft = 4;
    const size_t n = iconv(cd, &inp, &inleft, &outp, &outleft);
    iconv_close(cd);
    if (n == static_cast<size_t>(-1)) return 0;
    return static_cast<char32_t>(*le::get32(std::span(reinterpret_cast<uint8_t*>(out), 4), 0));
}

// One face at one size as FreeType renders it for a monochrome target.
class Face {
  public:
    Face(const char* file, int size) {
        if (FT_Init_FreeType(&lib_) != 0 || FT_New_Face(lib_, file, 0, &face_) != 0) return;
        ok_ = FT_Select_Charmap(face_, FT_ENCODING_UNICODE) == 0 &&
              FT_Set_Char_Size(face_, 0, size * 64, 72, 72) == 0;
    }
    ~Face() {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    bool ok() const { return ok_; }

    struct Glyph {
        bool covered = false;  // the face maps the character
        bool draws = false;    // its outline has a contour
        int advance = 0;
        int left = 0;                           // bitmap's first column from the pen
        int top = 0;                            // bitmap top above the baseline
        std::vector<std::vector<bool>> bitmap;  // rows of the 1-bit rendering
    };
    Glyph glyph(char32_t cp) {
        Glyph g;
        const FT_UInt index = FT_Get_Char_Index(face_, cp);
        if (index == 0) return g;
        g.covered = true;
        if (FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE) == 0)
            g.draws = face_->glyph->outline.n_contours > 0;
        if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return g;
        const FT_Bitmap& bm = face_->glyph->bitmap;
        // The renderer writes its rows top down; anything else fails the width check.
        if (bm.pitch < 0) return g;
        g.advance = static_cast<int>((face_->glyph->advance.x + 32) / 64);
        g.left = face_->glyph->bitmap_left;
        g.top = face_->glyph->bitmap_top;
        for (unsigned y = 0; y < bm.rows; ++y) {
            const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            std::vector<bool> bits;
            for (unsigned x = 0; x < bm.width; ++x) bits.push_back((row[x / 8] >> (7 - x % 8)) & 1);
            g.bitmap.push_back(bits);
        }
        return g;
    }

  private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    bool ok_ = false;
};

// The ink of a bitmap cut to its bounding box, and where the box began.
struct Inked {
    std::vector<std::vector<bool>> rows;
    int first_row = 0;
    int count = 0;
};
Inked crop(const std::vector<std::vector<bool>>& bm) {
    Inked out;
    int top = -1, bottom = -1, left = 1 << 30, right = -1;
    for (int y = 0; y < int(bm.size()); ++y)
        for (int x = 0; x < int(bm[y].size()); ++x)
            if (bm[y][x]) {
                if (top < 0) top = y;
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x);
                ++out.count;
            }
    if (top < 0) return out;
    out.first_row = top;
    for (int y = top; y <= bottom; ++y)
        out.rows.emplace_back(bm[y].begin() + left, bm[y].begin() + right + 1);
    return out;
}

std::vector<std::vector<bool>> strip_glyph(const Font& f, int code) {
    std::vector<std::vector<bool>> out(size_t(f.height));
    for (int y = 0; y < f.height; ++y)
        for (int k = 0; k < f.width(code); ++k) out[y].push_back(f.ink(y, f.position(code) + k));
    return out;
}

TEST(FontResources, EveryEntryHoldsItsStripAndEveryFamilyItsSizes) {
    ASSERT_FALSE(fonts().empty()) << "no FONT entries in " << INKM_RES_FILE;
    std::map<int, std::vector<int>> sizes;
    std::vector<int> order;
    for (const Font& f : fonts()) {
        SCOPED_TRACE("FONT " + std::to_string(f.number) + " " + f.name + " " +
                     std::to_string(f.size));
        EXPECT_EQ(f.data.size(), 815u + size_t(f.height) * size_t(f.bytes_per_row));
        EXPECT_LT(std::find(f.data.begin(), f.data.begin() + 33, 0), f.data.begin() + 33)
            << "face name not NUL-terminated";
        for (int code = 0; code < 256; ++code)
            if (f.width(code) != 0) {
                EXPECT_LE(f.position(code) + f.width(code), f.bytes_per_row * 8) << "code " << code;
            }
        for (int code = 0; code <= 32; ++code) EXPECT_EQ(f.width(code), 0) << "code " << code;
        EXPECT_GT(f.space, 0);
        if (std::find(order.begin(), order.end(), f.family) == order.end())
            order.push_back(f.family);
        sizes[f.family].push_back(f.size);
    }
    // The Fonts menu order is the order of each family's first entry.
    std::vector<int> want_order;
    for (const Family& fam : kFamilies) {
        want_order.push_back(fam.number);
        std::sort(sizes[fam.number].begin(), sizes[fam.number].end());
        EXPECT_EQ(sizes[fam.number], kSizes) << fam.name;
        const Font* f = find_font(fam.number, 12);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->name, fam.name);
    }
    EXPECT_EQ(order, want_order);
    // The first entry, font 0, is what a new picture types in: a readable
    // 12-point Sans.
    const Font& first = fonts().front();
    EXPECT_EQ(first.number, 0);
    EXPECT_EQ(first.family, 0);
    EXPECT_EQ(first.name, "Sans");
    EXPECT_EQ(first.size, 12);
}

TEST(FontResources, HelloIsAsWideAsTheFaceSetsIt) {
    struct Case {
        int family, size;
    };
    for (const Case c : {Case{0, 12}, Case{1, 24}, Case{2, 9}, Case{3, 36}, Case{4, 18}}) {
        SCOPED_TRACE(std::string(kFamilies[c.family].name) + " " + std::to_string(c.size));
        const Font* f = find_font(c.family, c.size);
        ASSERT_NE(f, nullptr);
        Face face(kFamilies[c.family].file, c.size);
        ASSERT_TRUE(face.ok());
        int from_res = 0, from_face = 0;
        for (char ch : std::string("Hello")) {
            from_res += f->width(ch) + f->spacing;
            from_face += face.glyph(static_cast<unsigned char>(ch)).advance;
        }
        EXPECT_EQ(from_res, from_face);
        EXPECT_GT(from_res, 0);
        EXPECT_EQ(f->space + f->spacing, face.glyph(U' ').advance);
    }
}

// Box-drawing, block and shade characters join their neighbours: they keep
// the advance, and ink past it is cut.
bool tiles(char32_t cp) {
    return cp >= 0x2500 && cp <= 0x259F;
}

// Every glyph is FreeType's 1-bit rendering of its character: the same ink
// (cut to its bounding box, so where it sits in the glyph's columns does not
// matter), on the one baseline of the font, in a glyph as wide as the
// advance or as the ink when that is wider; a tile as wide as the advance,
// with the ink inside it. A character the face draws but the 1-bit rendering
// leaves blank still has ink; one the face lacks has width 0; one that draws
// nothing (the no-break space) may stay blank.
TEST(FontResources, EveryGlyphIsTheFacesOwn) {
    for (const Family& fam : kFamilies) {
        for (int size : kSizes) {
            const std::string where = std::string(fam.name) + " " + std::to_string(size);
            const Font* f = find_font(fam.number, size);
            ASSERT_NE(f, nullptr) << where;
            Face face(fam.file, size);
            ASSERT_TRUE(face.ok()) << where;
            int baseline = -1;
            for (int code = 33; code < 256; ++code) {
                const std::string at = where + " code " + std::to_string(code);
                const char32_t cp = cp437(code);
                ASSERT_NE(cp, 0u) << at;
                Face::Glyph g = face.glyph(cp);
                if (!g.covered) {
                    EXPECT_EQ(f->width(code), 0) << at;
                    continue;
                }
                const int bitmap_width = g.bitmap.empty() ? 0 : int(g.bitmap[0].size());
                if (tiles(cp)) {
                    EXPECT_EQ(f->width(code), g.advance) << at;
                    for (auto& row : g.bitmap)
                        for (int x = 0; x < bitmap_width; ++x)
                            if (g.left + x < 0 || g.left + x >= g.advance) row[x] = false;
                } else {
                    EXPECT_EQ(f->width(code), std::max(g.advance, bitmap_width)) << at;
                }
                const Inked want = crop(g.bitmap);
                const Inked got = crop(strip_glyph(*f, code));
                if (want.count == 0) {
                    if (g.draws) {
                        EXPECT_GT(got.count, 0) << at << ": a character the face draws is blank";
                    }
                    continue;
                }
                EXPECT_EQ(got.rows, want.rows) << at;
                // Strip row of the baseline: the ink's first row plus its
                // height above the baseline.
                const int row = got.first_row + (g.top - want.first_row);
                if (baseline < 0) baseline = row;
                EXPECT_EQ(row, baseline) << at << ": not on the font's baseline";
            }
        }
    }
}

}  // namespace
