// Loading a picture file into image memory, with its progress window, and
// saving rows to a file, both through the format drivers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/sdk/inkm_driver.h"
#include "imageops/grey_to_mono.h"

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

// A scaled-down grey view of a colour picture, for choosing how to make it
// black and white. It starts as the box of the method dialog; the
// conversion sets the view's size inside it, in the picture's proportions
// and never above its size.
inline constexpr uint16_t kPreviewWidth = 128, kPreviewHeight = 96;
struct GreyPreview {
    uint16_t width = kPreviewWidth, height = kPreviewHeight;
    std::vector<uint8_t> grey;  // width x height, 0 black to 255 white, rows top first
};

// Fills a preview from grey rows of a picture of `width` x `height`, handed
// over top first, all of them or only those it asks for: the preview's size
// is set at once, inside the box it starts as.
class PreviewSampler {
public:
    PreviewSampler(GreyPreview& preview, uint16_t width, uint16_t height);
    // Takes grey row `index` into the view rows that sample it; the index
    // of the next picture row the view needs, the height when it has all.
    uint16_t take(const uint8_t* grey, uint16_t index);

private:
    GreyPreview& preview_;
    uint16_t width_, height_;
    uint16_t next_row_ = 0;  // of the view
};

// Grey rows of `width` pixels, as a driver delivers them under
// INKM_FLAGS_GREY, made black and white with `method`, top first, each
// handed to `store` with its index; a large picture is converted on worker
// threads while the driver reads on. `preview`, when given (its size the
// box it must fit), gets the scaled-down view on the way.
class GreyConversion {
public:
    using Store = imageops::ParallelGreyToMono::RowDone;
    GreyConversion(imageops::Dither method, uint16_t width, uint16_t height, GreyPreview* preview, Store store);
    // Grey row `index`; a row past the height is dropped. Earlier rows may
    // reach `store` meanwhile.
    void take(const uint8_t* grey, uint16_t index);
    // Every row taken reaches `store`: call it once the driver has
    // delivered the picture. Without it the rows still in hand are dropped.
    void finish();

private:
    std::optional<PreviewSampler> preview_;
    uint16_t width_, height_;
    imageops::ParallelGreyToMono mono_;
};

// A DOS path's file name and extension, as the progress window and the
// questions about the file show it.
std::string display_name(std::string_view dos_path);

// Whether the driver that filled `info` delivers the picture as grey rows.
bool grey_rows(const ImageInfo& info);

// As load_picture_file, but a picture of more than two colours is read as
// the driver's grey rows (INKM_FLAGS_GREY), when the driver offers them, and
// made black and white with `method` row by row, at its own size; `preview`, when given, is filled on
// the way. A two-colour picture loads as load_picture_file loads it.
uint16_t load_converted_picture(ImageInfo& info, std::string_view dos_path, imageops::Dither method,
                                GreyPreview* preview = nullptr);

// Whether the driver that filled `info` can hand over only the rows a
// preview needs (INKM_GREY_ROWS_SKIP), so that a preview costs next to
// nothing before the picture is converted.
bool grey_rows_skip(const ImageInfo& info);

// Only the preview of the colour picture at a DOS path, from the few rows
// it needs; no image memory is taken. 0, or the driver's code.
uint16_t sample_preview(ImageInfo& info, std::string_view dos_path, GreyPreview& preview);

// Writes the rows through the driver for the path's extension. The driver
// writes a new unnamed file beside the target, which replaces the target
// (its mode and owner kept; through a link, the link's target) only when the
// driver answered 0 and the file is on the disk, so a failed or killed save
// leaves the previous file as it was. 2 (creating) for a target that is not
// a regular file or that the user could not write in place.
// `flags` tells the driver a picture (or the clipboard) from a screen.
uint16_t save_rows_to_file(std::string_view dos_path, ImageInfo& info, const InkmRowSource& source,
                           uint16_t flags = INKM_FLAGS_PICTURE);

// While it lives, the drivers' host service inkm_host_file_name answers
// `name` (host_services.cpp): the file name of the picture being saved.
class SavedFileName {
public:
    explicit SavedFileName(const std::string& name);
    ~SavedFileName();
    SavedFileName(const SavedFileName&) = delete;
    SavedFileName& operator=(const SavedFileName&) = delete;
};

// Cells of the progress bar after `rows` of `height` rows: rows x 21 / height, at most 20.
int progress_cells(uint32_t rows, uint32_t height);

// Row i of image memory, for saving the picture.
InkmRowSource picture_row_source();

}  // namespace documents
