/*
 * Builds the bytes of a print job without sending them or keeping state between calls: page_start
 * goes first, band once for every 24 rows, and page_end last.
 */
#include "escp24.h"

namespace escp24 {
namespace {
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kTripleDensity24Pin = 39;  // 180 x 180 dpi, three bytes a column
}  // namespace

std::vector<uint8_t> page_start() { return {kEsc, '@', kEsc, '3', static_cast<uint8_t>(kBandHeight)}; }

std::vector<uint8_t> band(std::span<const uint8_t> rows, uint16_t width, uint16_t bytes_per_row) {
    std::vector<uint8_t> out{kEsc, '*', kTripleDensity24Pin, static_cast<uint8_t>(width & 0xFF),
                             static_cast<uint8_t>(width >> 8)};
    out.reserve(out.size() + 3u * width + 2);
    for (uint16_t x = 0; x < width; ++x) {
        const size_t column = x / 8u;
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (x % 8u));
        for (int third = 0; third < 3; ++third) {
            uint8_t pins = 0;
            for (int pin = 0; pin < 8; ++pin) {
                // For x = 13, third 1 and pin 2 this is row 10, byte 1, tested with bit 0x04. A
                // clear bit is black and fires the pin; rows beyond the end of the span stay
                // blank.
                const size_t at = static_cast<size_t>(third * 8 + pin) * bytes_per_row + column;
                if (at < rows.size() && !(rows[at] & bit)) pins = static_cast<uint8_t>(pins | (0x80u >> pin));
            }
            out.push_back(pins);
        }
    }
    out.push_back('\r');
    out.push_back('\n');
    return out;
}

std::vector<uint8_t> page_end() { return {0x0C}; }

}  // namespace escp24
