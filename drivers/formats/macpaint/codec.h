// MacPaint codec of the MAC format driver.
//
// A MacPaint picture is always 576 x 720 pixels: a 512-byte header (a
// big-endian version long, 38 fill patterns of 8 bytes, zeros), then 720
// lines of 72 bytes, each PackBits-compressed, 1 = black.
//
// Files read: the bare data fork, or the data fork behind a 128-byte
// MacBinary header, which the codec recognises by this rule:
//   byte 0 zero, the name length (byte 1) 1..63, bytes 74 and 82 zero,
//   room for the header and a MacPaint header (at least 640 bytes), and
//   at least one of: the file type at 65 is "PNTG"; the MacBinary II CRC at
//   124 matches bytes 0..123; the data fork length at 83 lies between 512
//   and the bytes after the header.
// A bare file starts with its version long, 0 to 3, whose second byte is
// zero, so it never passes as MacBinary. The version must be 0..3.
// Lines are decoded as one PackBits stream, so a file whose packets run
// across line ends (some old writers) reads as well.
//
// Files written: version 2 with the program's default patterns, every line
// packed on its own. A picture smaller than 576 x 720 is padded with white,
// a larger one cropped to its top-left 576 x 720. A MacBinary II header
// (type "PNTG", creator "MPNT", the file's name, fork padded to 128 bytes)
// goes first unless bit 1 of the Macbinary option is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "drivers/sdk/inkm_driver.h"

namespace macpaint {

inline constexpr uint16_t kWidth = 576;
inline constexpr uint16_t kHeight = 720;
inline constexpr size_t kLineBytes = kWidth / 8;
inline constexpr size_t kHeaderSize = 512;
inline constexpr size_t kMacBinarySize = 128;
inline constexpr size_t kPatternCount = 38;

// The Macbinary option word of the configuration block and its one bit.
inline constexpr size_t kConfigMacbinaryOption = 30;
inline constexpr uint16_t kOptionNoMacBinary = 0x0002;

// Entry 3: keeps the Macbinary option for later saves. A block too short
// to hold it restores the default (write a MacBinary header).
void configure(const uint8_t* config, size_t size);

// The CRC MacBinary II uses (CRC-16/XMODEM: polynomial 0x1021, initial value 0).
uint16_t crc16_xmodem(std::span<const uint8_t> bytes);

// Where the MacPaint data fork starts and ends in a file of `file_size`
// bytes beginning with `head` (its first 128 bytes or fewer).
struct Fork {
    uint64_t begin = 0;
    uint64_t end = 0;
};
Fork locate_fork(std::span<const uint8_t> head, uint64_t file_size);

// The driver's entries.
uint16_t read_header(uint8_t* info, const char* path);
uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags);
uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t flags);

}  // namespace macpaint
