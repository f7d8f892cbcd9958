// X bitmap (XBM) codec of the XBM format driver.
//
// An XBM file is C source: "#define NAME_width W", "#define NAME_height H",
// optionally NAME_x_hot and NAME_y_hot, then the array
// "static unsigned char NAME_bits[] = { 0x.., ... };". Each row starts on a
// new element; the least significant bit of an element is the leftmost
// pixel and 1 is black. X11 files have 8-bit elements (char); X10 files
// have 16-bit elements (short), a row padded to a multiple of 16 pixels.
// Both are read; C comments may stand between any two tokens, elements may
// be hexadecimal (0x..) or decimal, elements past the picture are ignored.
// Layout written: X11, with the array named after the file (c_name).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "drivers/sdk/inkm_driver.h"

namespace xbm {

struct Header {
    uint16_t width = 0;
    uint16_t height = 0;
    bool x10 = false;  // 16-bit elements

    // Elements of one row.
    size_t row_elements() const { return x10 ? (size_t{width} + 15) / 16 : (size_t{width} + 7) / 8; }
};

// The C name the writer gives a file's arrays and defines: the file's base
// name up to its first dot, in lower case, with every character that cannot
// stand in a C identifier made '_', and '_' put before a leading digit;
// "bitmap" for an empty name.
std::string c_name(std::string_view path);

// The driver's three entries.
uint16_t read_header(uint8_t* info, const char* path);
uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags);
uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t flags);

}  // namespace xbm
