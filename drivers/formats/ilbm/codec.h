// IFF ILBM codec of the LBM and IFF format drivers (one codec, two
// extensions).
//
// Files read: FORM ILBM with one bit plane, uncompressed (0) or ByteRun1
// (1), masking 0 (none), 2 (transparent colour) or 3 (lasso); the
// transparency is ignored. Chunks other than BMHD, CMAP and BODY are
// skipped, odd-sized chunks with their pad byte. Which bit value is white:
//   - with a CMAP of at least two entries, the brighter of entries 0 and 1
//     (luma 0.299 R + 0.587 G + 0.114 B);
//   - without one, or when both entries are equally bright, 1 is black:
//     pen 0 is the paper and pen 1 the ink, as on a one-plane Amiga screen.
//     (ilbmtoppm reads a file without CMAP as grey levels, 1 white.)
// Reported with the real depth, and decoded only as grey rows
// (INKM_FLAGS_GREY): several planes (the plane count; up to 8 index the
// CMAP, 24 are red, green and blue), a mask plane (masking 1: planes + 1,
// the mask skipped), chunky FORM PBM (8). HAM and half-bright pictures
// read as their plain indexes.
//
// Files written: BMHD with one plane, no mask, ByteRun1 unless bit 0 of the
// IFF/LBM option is set (then uncompressed); CMAP black then white, so the
// program's rows (1 white) are stored as they are; BODY rows padded to 16
// pixels with white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "drivers/sdk/inkm_driver.h"

namespace ilbm {

inline constexpr size_t kBmhdSize = 20;
// The IFF/LBM option word of the configuration block and its one bit.
inline constexpr size_t kConfigIlbmOption = 32;
inline constexpr uint16_t kOptionNoCompression = 0x0001;

// Entry 3: keeps the IFF/LBM option for later saves. A block too short to
// hold it restores the default (compress).
void configure(const uint8_t* config, size_t size);

// Bytes of one plane row: the width rounded up to 16 pixels.
inline size_t plane_row_bytes(uint16_t width) {
    return (size_t{width} + 15) / 16 * 2;
}

// The driver's entries.
uint16_t read_header(uint8_t* info, const char* path);
uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags);
uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t flags);

}  // namespace ilbm
