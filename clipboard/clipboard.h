// The clipboard: one image, with the lasso mask it came with, taken from the
// floating selection by Cut or Copy or imported from an image file; Paste
// turns it back into a floating selection. The Clipboard window previews it
// and offers Import, Export and Clear.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "canvas/image_block.h"
#include "platform/heap.h"
#include "ui/dialog.h"

namespace clipboard {

// The largest image Import takes (unpacked bytes); a pasted selection's
// background must still fit one block beside it.
inline constexpr uint32_t kMaxImportBytes = 32767;
// The preview square of the Clipboard window.
inline constexpr int kPreviewSide = 208;

struct Clipboard {
    std::optional<canvas::ImageBlock> image;
    std::optional<canvas::ImageBlock> mask;  // only when the selection had one
    std::optional<platform::HeapBlock> charge;  // both blocks' bytes on the heap
    // Paste is on only because another program offers a picture on the
    // desktop's clipboard (the clipboard's own operations set it otherwise).
    bool paste_for_desktop = false;
};

// The one clipboard of the run. Only the operations below replace its blocks.
const Clipboard& contents();

// Edit menu. Copy and Paste answer 1 on success, 0 otherwise.
int copy();
void cut();
int paste();
void clear();
void cut_command(int item);
void copy_command(int item);
void paste_command(int item);
void clear_command(int item);

// Desk menu: the Clipboard window.
void clipboard_window_command(int item);

// Fills the clipboard from an image file the user picks.
void import_file();
// Writes the clipboard to a file of the picture file type; the driver's
// code, or 0 when nothing was written.
uint16_t export_file();

// Empties the clipboard (a picture starts without one) and disables Paste.
void clear_clipboard();

// Paste is offered while a picture is open and the clipboard holds an
// image or another program offers a picture on the desktop's clipboard;
// the main loop keeps it so.
void refresh_paste_item();

// The clipboard becomes a copy of `image`, without a mask, and Paste is
// enabled. When the heap cannot hold it: "Error allocating memory", the
// clipboard empty and Paste disabled; false then.
bool set_image(canvas::ImageBlock image);

// The preview rows of the Clipboard window: the clipboard's top-left
// 208 x 208 pixels as they show through the inverted drawing mode, with
// everything beyond the clipboard black.
canvas::ImageBlock preview_block();
// The same square for any image, or all black for none.
canvas::ImageBlock preview_of(const canvas::ImageBlock* image);
// The preview square at (x, y) as an icon button drawn inverted, its caption
// line 10 pixels below and a black frame around it (the Clipboard and
// Gallery windows).
void create_preview(ui::Dialog& d, int x, int y, const canvas::ImageBlock& preview, ui::IconButton& shown,
                    ui::StaticText& caption, const std::string& caption_text);

}  // namespace clipboard
