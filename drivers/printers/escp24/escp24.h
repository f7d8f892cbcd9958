// A 24-pin dot-matrix printer speaking ESC/P: the picture in bands of 24
// rows, each band one line of 24-pin graphics at 180 dots per inch (ESC * 39)
// followed by a line feed of 24/180 inch, and a form feed after the page.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace escp24 {

inline constexpr uint16_t kBandHeight = 24;

// ESC @ (initialise) and ESC 3 24 (line spacing 24/180 inch).
std::vector<uint8_t> page_start();
// One band of kBandHeight rows of bytes_per_row bytes (1 = white): ESC * 39
// with width columns of three bytes (top pin in the most significant bit
// of the first, 1 = dot), then CR LF.
std::vector<uint8_t> band(std::span<const uint8_t> rows, uint16_t width, uint16_t bytes_per_row);
// The form feed.
std::vector<uint8_t> page_end();

}  // namespace escp24
