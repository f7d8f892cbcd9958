// Loading a picture file into image memory, with its progress window, and
// saving rows to a file, both through the format drivers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "drivers/sdk/inkm_driver.h"

namespace documents {

using ImageInfo = std::array<uint8_t, INKM_INFO_SIZE>;

// The record the program hands a driver before a save: width, height, bytes
// per row, 1 bit per pixel, the unpacked size, black and white, the creator.
ImageInfo picture_info(uint16_t width, uint16_t height);

// Reads the file at a DOS path into freshly allocated image memory and sets
// the picture's geometry. 0 on success; 1 header unreadable, 5 no driver,
// 7 no image memory, 10 more than one bit per pixel, 0x4000 too large, or
// the driver's own code. On failure no image memory stays taken.
uint16_t load_picture_file(ImageInfo& info, std::string_view dos_path);

// Writes the rows through the driver for the path's extension. The driver
// writes beside the target and the target is replaced only when it answered
// 0, so a failed save leaves the previous file as it was.
uint16_t save_rows_to_file(std::string_view dos_path, ImageInfo& info, const InkmRowSource& source);

// Cells of the progress bar after `rows` of `height` rows: rows x 21 / height, at most 20.
int progress_cells(uint32_t rows, uint32_t height);

// Row i of image memory, for saving the picture.
InkmRowSource picture_row_source();

}  // namespace documents
