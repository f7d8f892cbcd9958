/*
 * Turns the build's key text into eight bytes and XORs them over the tail of a module body.
 */
#include "resources/scramble.h"

#include <string_view>

#ifndef INKM_SCRAMBLE_KEY
#error "INKM_SCRAMBLE_KEY must be set by the build"
#endif

namespace documents {
namespace {

constexpr int hex_digit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

constexpr std::array<uint8_t, 8> parse_key(std::string_view hex) {
    std::array<uint8_t, 8> key{};
    // Two digits make one byte, high digit first: "3C" gives 3 * 16 + 12 = 60.
    for (size_t i = 0; i < key.size() && 2 * i + 1 < hex.size(); ++i)
        key[i] = static_cast<uint8_t>(hex_digit(hex[2 * i]) * 16 + hex_digit(hex[2 * i + 1]));
    return key;
}

constexpr std::string_view kKeyText = INKM_SCRAMBLE_KEY;
static_assert(kKeyText.size() == 16, "INKM_SCRAMBLE_KEY is 16 hex digits");
// parse_key does not look for the -1 that hex_digit gives for other characters, so they are ruled
// out at compile time.
static_assert([] {
    for (char c : kKeyText)
        if (hex_digit(c) < 0) return false;
    return true;
}(), "INKM_SCRAMBLE_KEY is 16 hex digits");

}  // namespace

std::array<uint8_t, 8> scramble_key() { return parse_key(kKeyText); }

void scramble(std::span<uint8_t> body, const std::array<uint8_t, 8>& key) {
    // A body of 114 bytes or fewer is left unchanged.
    for (size_t j = 0; kScrambleStart + j < body.size(); ++j) body[kScrambleStart + j] ^= key[j % 8];
}

}  // namespace documents
