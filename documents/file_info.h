// File > Get info... (a file's name, sizes, dimensions, colours and the date
// and time of its last write, read through its format driver without
// loading the picture) and File > File type (which registered driver
// pictures are saved with). Both work with or without a picture open.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "documents/transfer.h"

namespace documents {

// "Mar 5,1993" from a DOS date word (bits 0-4 day, 5-8 month, 9-15 years
// since 1980).
std::string date_text(uint16_t dos_date);
// "1:05pm" from a DOS time word (bits 5-10 minutes, 11-15 hours), on the
// 12-hour clock: the hours 0 and 12 show as 12, 0 to 11 are am.
std::string time_text(uint16_t dos_time);
// "2", "256", ...: 2 to the bits per pixel; "Infinite" for true colour (24)
// and anything deeper.
std::string colours_text(uint16_t bits_per_pixel);

// The seven lines Get info shows for a file whose header the driver read.
std::array<std::string, 7> file_info_lines(std::string_view file_name, uint32_t packed_size,
                                           const ImageInfo& info, uint16_t dos_date,
                                           uint16_t dos_time);

void get_info_command(int item);
void file_type_command(int item);

}  // namespace documents
