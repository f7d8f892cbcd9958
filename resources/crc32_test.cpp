/*
 * Checks res::crc32 against fixed pairs of text and digest, from no bytes up to a sentence.
 */
#include "resources/crc32.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The standard check values of CRC-32 (zip, PNG, Ethernet).
TEST(Crc32, KnownAnswers) {
    const struct {
        std::string_view text;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    // The view's size leaves the terminating NUL out of the digest.
    for (const auto& c : cases)
        EXPECT_EQ(res::crc32({reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()}), c.crc) << c.text;
}

}  // namespace
