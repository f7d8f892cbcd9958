// Portable bitmap (PBM) codec of the PBM format driver.
//
// Layouts read: the first image of a file, plain (P1: the digits 0 and 1,
// separated by whitespace or packed together) or raw (P4: rows of bits, the
// most significant bit leftmost, padded to a byte); a comment (# to the end
// of the line) may stand wherever whitespace may, and ends the header in
// place of the one whitespace before a raw raster. PBM's 1 is black.
// Grey and colour netpbm files (P2, P5, P3, P6) are reported with their
// depth (8 or 16 bits of grey, 24 or 48 of colour) and decoded only as grey
// rows (INKM_FLAGS_GREY): samples scaled from the maxval to 255, colour
// through inkm_grey.
// Layout written: P4.
#pragma once

#include <cstdint>
#include <cstdio>

#include "drivers/sdk/inkm_driver.h"

namespace pbm {

struct Header {
    char kind = 0;  // the digit after 'P'
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t bits_per_pixel = 0;
    uint16_t maxval = 1;

    bool plain() const { return kind == '1'; }
};

// Reads the header at the start of `file`, leaving it at the first byte of
// the raster; INKM_OK or the code that refuses the file.
uint16_t parse_header(std::FILE* file, Header& out);

// The driver's three entries.
uint16_t read_header(uint8_t* info, const char* path);
uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags);
uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t flags);

}  // namespace pbm
