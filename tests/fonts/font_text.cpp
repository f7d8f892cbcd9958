// Draws a text in one FONT resource, straight from the resource's bytes, as
// the whole-program test's expected pixels: the first resource of the family
// and point size asked for. Usage:
//
//   font_text RESOURCE-FILE TEXT FAMILY POINTS > text.pbm
//
// writes a plain PBM exactly as wide as the text's advances and as tall as
// the font, 1 (black) where a glyph column has ink. It reads the container
// and the font layout on its own, so the program's drawing is checked
// against the format, not against itself.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/bytes.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: font_text RESOURCE-FILE TEXT FAMILY POINTS\n");
        return 2;
    }
    const int family = std::atoi(argv[3]), points = std::atoi(argv[4]);
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    const std::string text = argv[2];
    // The container: 75-byte header with the entry count at 73, then entries
    // of type (4), number (4), size (2) and data.
    const uint16_t count = le::get16(file, 73).value_or(0);
    size_t at = 75;
    std::vector<std::vector<uint8_t>> fonts;
    for (uint16_t i = 0; i < count; ++i) {
        const auto size = le::get16(file, at + 8);
        if (!size || file.size() < at + 10 + *size) break;
        if (le::has_tag(file, at, "FONT") && *size >= 815)
            fonts.emplace_back(file.begin() + long(at + 10), file.begin() + long(at + 10 + *size));
        at += 10 + *size;
    }
    std::vector<uint8_t> font;
    for (const auto& f : fonts)
        if (f[33] == family && f[34] == points) {
            font = f;
            break;
        }
    if (font.size() < 815) {
        std::fprintf(stderr, "font_text: no FONT resource of family %d at %d points in %s\n", family, points,
                     argv[1]);
        return 1;
    }
    const int height = *le::get16(font, 805), per_row = *le::get16(font, 807);
    const int spacing = *le::get16(font, 811), space = *le::get16(font, 813);
    if (font.size() < 815 + size_t(height) * per_row) {
        std::fprintf(stderr, "font_text: the strip is short\n");
        return 1;
    }
    const auto width_of = [&](unsigned char c) { return int(font[35 + c]); };
    int width = 0;
    for (unsigned char c : text) width += c == ' ' ? space + spacing : width_of(c) ? width_of(c) + spacing : 0;
    std::printf("P1\n%d %d\n", width, height);
    for (int r = 0; r < height; ++r) {
        std::string row;
        for (unsigned char c : text) {
            if (c == ' ') {
                row.append(size_t(space), '0');
            } else {
                const int first = *le::get16(font, 291 + 2 * c);
                for (int k = 0; k < width_of(c); ++k) {
                    const int bit = first + k;
                    const bool ink = bit / 8 < per_row && (font[815 + size_t(r) * per_row + bit / 8] & (0x80 >> (bit % 8)));
                    row += ink ? '1' : '0';
                }
            }
            if (c == ' ' || width_of(c)) row.append(size_t(spacing), '0');
        }
        for (char b : row) std::printf("%c ", b);
        std::printf("\n");
    }
    return 0;
}
