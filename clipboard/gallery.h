// Desk > Gallery: a scrapbook of images kept between runs in GALLERY.RES (in
// the resource directory of the configuration block), a resource file of
// BTMP entries, each one image block. The window pages through the entries
// and trades images with the rest of the program only through the clipboard.
//
// Every change is written as a new file put in place of the old one when
// whole, so a write that fails keeps every entry the gallery had.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "canvas/image_block.h"
#include "resources/container.h"

namespace clipboard {

inline constexpr std::string_view kGalleryName = "GALLERY.RES";
inline constexpr std::string_view kGalleryDescription = "Inkwellington gallery";

void gallery_command(int item);

// The gallery file's host path; nothing when its drive is not mapped.
std::optional<std::string> gallery_path();

// Adds the image as a BTMP entry under the lowest number no BTMP entry has.
bool gallery_add(const std::string& host_path, const canvas::ImageBlock& image);

enum class RemoveResult { Removed, NotFound, Failed };
// Removes the BTMP entry shown at `index` (0-based, in the file's order).
RemoveResult gallery_remove(const std::string& host_path, uint32_t index);

// The image of the BTMP entry at `index`; nothing when it is not there, is
// not a whole image block, or the heap cannot hold it (`no_memory` set).
std::optional<canvas::ImageBlock> gallery_entry(res::ResourceFile& f, uint32_t index, bool& no_memory);

}  // namespace clipboard
