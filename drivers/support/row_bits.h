// Whole-row byte work of the format drivers, eight bytes at a step: a row
// flipped between a file's bit sense and the program's, a row of palette
// indexes made grey. Written out rather
// than left to the vectoriser, which the modules' -O2 does not run on loops
// of unknown length. Header only, so each driver module carries its own copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace driver_support {

// out[i] = in[i] ^ mask for n bytes; out may be in.
inline void xor_bytes(uint8_t* out, const uint8_t* in, size_t n, uint8_t mask) {
    const uint64_t wide = uint64_t{mask} * 0x0101010101010101u;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, in + i, 8);
        w ^= wide;
        std::memcpy(out + i, &w, 8);
    }
    for (; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] ^ mask);
}

// out[i] = table[in[i]] for n bytes (the grey of each palette index):
// eight at a time through a word of its own, so that no store can be taken
// for a change to the input or the table, which would hold every load
// back behind it.
inline void look_up_bytes(uint8_t* out, const uint8_t* in, size_t n, const uint8_t* table) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint8_t eight[8];
        for (size_t k = 0; k < 8; ++k) eight[k] = table[in[i + k]];
        std::memcpy(out + i, eight, 8);
    }
    for (; i < n; ++i) out[i] = table[in[i]];
}

}  // namespace driver_support
