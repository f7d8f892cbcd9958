// Image memory: the store of picture rows.
//
// The picture can be far larger than a 64 KB block or the conventional
// memory of the machine, so its rows live in one of three kinds of memory,
// chosen once at start-up by the configuration block's image memory kind:
// conventional memory ("DOS", a heap block), extended memory through the XMS
// driver ("XMS") or expanded memory through the EMS manager ("EMS").
// Everything else sees only rows: allocate room for a picture, fetch row r,
// store row r, release. A row is row-length bytes, 1 bit per pixel.
//
// There is no fallback between kinds: with kind XMS and no XMS driver the
// picture cannot be had, however much conventional memory is free.
//
// What a fetched address stays good for:
//   DOS      as long as the picture;
//   XMS/EMS  only until the next image memory call. XMS fetches fill one
//            shared row buffer; EMS fetches map the row's page into the one
//            physical page used, so an earlier address shows whatever row
//            now lies at its offset. Copy what is needed at once.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace res {

enum class MemoryKind : uint16_t { Dos = 1, Xms = 2, Ems = 3 };

// Conventional memory that must stay free beyond a picture placed there, as
// the configuration block ships it.
inline constexpr uint16_t kDefaultConventionalReserveKb = 12;

// One kind of image memory: its operations, then its name. The kilobytes
// argument of allocate is what the front end passes (size / 1024 + 1); the
// drivers size the memory from the rows themselves.
struct ImageMemoryDriver {
    bool (*probe)();       // is this kind of memory on the machine
    bool (*initialise)();  // make the memory manager ready
    bool (*allocate)(uint32_t kilobytes, uint16_t row_length, uint16_t row_count);
    void (*release)();
    // The address of the row's row-length bytes, or null when the row is not
    // in the picture or the memory manager reported an error.
    uint8_t* (*fetch_row)(int row);
    // Stores the first row-length bytes; false when nothing was stored (no
    // such row, too few bytes, a manager error).
    bool (*store_row)(std::span<const uint8_t> bytes, int row);
    const char* name;  // "DOS", "XMS", "EMS"
};

// Kind 2 chooses XMS, kind 3 EMS, any other value conventional memory.
// Allocates nothing; a picture still held is released first.
void choose_image_memory(uint16_t kind);
const ImageMemoryDriver& image_memory_driver();
// "DOS", "XMS" or "EMS"; the About box shows "%s image memory".
std::string_view image_memory_name();

// Room for a picture of `size` (= row_length x row_count) bytes. In
// conventional memory the largest free block must exceed size +
// reserve_kb x 1024 + extra; `extra` is 0 for every picture. False when the
// memory cannot be had; then nothing is held. A picture still held is
// released first.
bool allocate_image_memory(uint32_t size, uint16_t row_length, uint16_t row_count, uint32_t extra,
                           uint16_t reserve_kb = kDefaultConventionalReserveKb);
// Frees whatever the picture holds; harmless when nothing is held.
void release_image_memory();

// See the top of this file for how long the address stays good.
uint8_t* fetch_row(int row);
// Copies the first row-length bytes of `row` into the picture at row_number.
// A row number below 0 or not below the row count, or a row shorter than the
// row length, is ignored; a manager error loses the row without a report.
void store_row(std::span<const uint8_t> row, int row_number);

}  // namespace res
