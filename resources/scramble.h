// The scrambling of a driver module's code inside its IFMT resource, shared
// by the program (which unscrambles on load) and mkres (which packs).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace documents {

inline constexpr size_t kScrambleStart = 114;  // in the module body (the resource after its magic)

// The 8-byte key, a build setting (INKM_SCRAMBLE_KEY, 16 hex digits).
std::array<uint8_t, 8> scramble_key();

// Body byte 114 + j is XORed with key byte j mod 8; the same call undoes it.
void scramble(std::span<uint8_t> body, const std::array<uint8_t, 8>& key);

}  // namespace documents
