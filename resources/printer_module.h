// The layout of a PDRV resource, the printer-driver module of INKM.RES,
// shared by mkres (which packs it) and the program (which loads it).
//
//   0    8   magic "MORWPRDR"
//   8    16  entry table: four slots of an offset word (the entry's index in
//            the module's entry array) and a segment word the loader
//            overwrites; 0 begin, 1 print band, 2 finish, 3 never called
//   44   2   band height, rows (1-255)
//   53   24  printer name, NUL-terminated, at most 23 characters
//   122  ... the module (a shared object)
//   end-4 4  CRC-32 of bytes 8 to end-4: a module whose digest differs is
//            refused before anything of it runs
// Everything from byte 122 on is scrambled with the 8-byte key, as the
// format drivers are (documents::scramble). The body is the entry after its
// magic: its offsets are 8 less.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace res {

inline constexpr std::string_view kPrinterMagic = "MORWPRDR";
inline constexpr size_t kPrinterTableOffset = 8;
inline constexpr size_t kPrinterSlots = 4;
inline constexpr size_t kPrinterCalledSlots = 3;
inline constexpr size_t kPrinterBandHeightOffset = 44;
inline constexpr size_t kPrinterNameOffset = 53;
inline constexpr size_t kPrinterNameField = 24;
inline constexpr size_t kPrinterCodeOffset = 122;
inline constexpr size_t kPrinterDigestSize = 4;
inline constexpr uint16_t kPrinterMaxBandHeight = 255;

}  // namespace res
