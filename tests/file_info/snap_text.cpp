// Reads text back from a snapshot of the screen: the characters of the
// built-in 8 x 8 font in the cells from (X, Y), X a multiple of 8.
//   snap_text SNAPSHOT.pbm X Y COUNT
// Prints the text with trailing blanks removed; '?' stands for a cell that
// shows no printable character.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/screen.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: snap_text SNAPSHOT.pbm X Y COUNT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string magic;
    int width = 0, height = 0;
    in >> magic >> width >> height;
    in.get();
    if (magic != "P4" || width <= 0 || height <= 0) {
        std::cerr << "not a raw PBM: " << argv[1] << "\n";
        return 2;
    }
    const int stride = (width + 7) / 8;
    const std::vector<unsigned char> bits(std::istreambuf_iterator<char>(in), {});
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), count = std::atoi(argv[4]);
    std::string text;
    for (int k = 0; k < count; ++k) {
        char found = '?';
        for (int c = 32; c < 127 && found == '?'; ++c) {
            bool same = true;
            for (int r = 0; r < 8 && same; ++r) {
                const size_t at = static_cast<size_t>((y + r) * stride + x / 8 + k);
                // PBM: 1 is black, as the font's set bits are.
                same = at < bits.size() &&
                       bits[at] == canvas::kFont8x8[static_cast<size_t>(c)][static_cast<size_t>(r)];
            }
            if (same) found = static_cast<char>(c);
        }
        text += found;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::cout << text << "\n";
    return 0;
}
