/*
 * Holds one black-and-white image, with an optional mask, and moves it between the floating
 * selection, image files and the desktop's clipboard. Copy fills it from the selection and offers
 * it to the desktop. Paste first lets a picture found on the desktop replace it, then floats a
 * copy of it at the window's top-left corner. Import receives rows from a file driver and Export
 * hands rows to one. Code that fills the clipboard frees the old blocks first and charges the new
 * ones to the heap afterwards; a failed charge leaves it empty with Paste disabled.
 */
#include "clipboard/clipboard.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "documents/convert.h"
#include "documents/registry.h"
#include "documents/transfer.h"
#include "imageops/transforms.h"
#include "platform/bytes.h"
#include "platform/desktop_clipboard.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "state/config_block.h"
#include "state/fixed_menus.h"
#include "state/state.h"
#include "tools/selection.h"
#include "tools/text.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/file_selector.h"
#include "ui/messages.h"
#include "view/picture_window.h"

namespace clipboard {
namespace {

constexpr int kSelectorX = 48, kSelectorY = 48;
// Longer typed names are cut to this, the limit of a DOS 8.3 name.
constexpr size_t kNameChars = 8;
// Numbers handed to ui::message. kMsgTooLargeToPaste answers for three checks: a picture from the
// desktop, the clipboard's own image in paste(), and a file in import_file().
enum Msg : int {
    kMsgClear = 5, kMsgImport = 12, kMsgExport = 13, kMsgOverwrite = 41, kMsgTooLargeToPaste = 54,
    kMsgNothingToExport = 74, kMsgClipboard = 75, kMsgEmptyClipboard = 77, kMsgDone = 106,
};

// import_sink and export_row are given a null context and reach the clipboard through this global.
Clipboard g_clipboard;

// Clears paste_for_desktop whatever the new state is, so refresh_paste_item has to raise that flag
// after this call, not before it.
void paste_item(bool enabled) {
    g_clipboard.paste_for_desktop = false;
    app::set_item_state(app::kEditMenu, app::kPasteItem, enabled ? ui::kItemEnabled : ui::kItemDisabled);
}

// Leaves the Paste item alone, so each caller decides about it: clear_clipboard disables it, the
// Clear button of the Clipboard window does not touch it.
void free_blocks() {
    g_clipboard.image.reset();
    g_clipboard.mask.reset();
    g_clipboard.charge.reset();
}

// Charges the clipboard's blocks to the heap; false (and the clipboard
// emptied) when the heap cannot give them.
bool charge_blocks() {
    const size_t bytes = (g_clipboard.image ? g_clipboard.image->bytes.size() : 0) +
                         (g_clipboard.mask ? g_clipboard.mask->bytes.size() : 0);
    // The blocks keep their bytes themselves; this allocation only stands for their size on the
    // heap. Callers run free_blocks first, or the old charge would still be held while the new one
    // is asked for.
    g_clipboard.charge = platform::HeapBlock::allocate(bytes);
    if (g_clipboard.charge) return true;
    free_blocks();
    return false;
}

// Cut's and Clear's erasing: the selection goes down into the picture and
// what it covered turns white; through a lasso's mask only inside the outline.
void erase_selection() {
    // `s` refers to the live selection, which drop_selection ends, so the mask and the rectangle
    // are copied before that call. The dropping also has to come before the whitening, or the
    // floating image would land on top of the white.
    tools::Selection& s = tools::selection();
    std::optional<canvas::ImageBlock> inside;
    if (s.mask) {
        inside = *s.mask;
        // In a mask 1 is outside the outline and 0 inside. Inverted, it can be ORed in as white:
        // mask byte 0xF0 becomes 0x0F, and a black picture byte 0x00 turns into 0x0F, its right
        // four pixels white and the left four untouched.
        canvas::invert_block(*inside);
    }
    const canvas::Rect r = s.rect;
    tools::drop_selection();
    platform::Graphics& g = platform::machine().gfx;
    const ui::PointerHidden hidden;
    if (inside) {
        canvas::put(platform::machine().display, r.x1, r.y1, *inside, canvas::RasterOp::Or);
    } else {
        g.setwritemode(platform::COPY_PUT);
        // The highest colour is white here, as a 1 bit is. bar fills up to and including both
        // corners, which suits a Rect whose x2 and y2 are the last pixels covered.
        g.setfillstyle(platform::SOLID_FILL, g.getmaxcolor());
        g.bar(r.x1, r.y1, r.x2, r.y2);
    }
}

std::string picture_type() { return app::config().text(app::kPictureFileType); }

// The selector's drive and directory become the files directory.
struct Chosen {
    std::string directory, name, extension;
};
// Takes the directory from the selector and only name and extension from the typed text; a
// directory typed with the name is ignored. "T:\*.*" with "OUTPICTURE.PCX" gives "T:\", "OUTPICTU"
// and ".PCX". The extension brings its own dot, since import_file joins the parts without one.
Chosen chosen(const std::string& selector_path, const std::string& typed) {
    const platform::DosPath dir = platform::split_path(selector_path);
    const platform::DosPath file = platform::split_path(typed);
    return {dir.drive + dir.directory, file.name.substr(0, kNameChars), file.extension};
}

// Answers 1 for a row taken and 0 for one refused. The index is checked against the block, so a
// driver that sends more rows than its header announced cannot write past the end. `row` must hold
// at least one full stride of the image.
uint16_t import_sink(void*, const uint8_t* row, uint16_t index) {
    if (!g_clipboard.image || index >= g_clipboard.image->height()) return 0;
    const std::span<uint8_t> dest = g_clipboard.image->row(index);
    std::copy_n(row, dest.size(), dest.begin());
    return 1;
}

// A colour file's grey rows made black and white into the clipboard picture.
uint16_t import_grey_sink(void* context, const uint8_t* grey, uint16_t index) {
    // The context is the conversion of the current attempt, which lives only as long as the
    // load_rows call it was made for. The conversion passes finished rows on through rows_into.
    if (!g_clipboard.image) return 0;
    static_cast<documents::GreyConversion*>(context)->take(grey, index);
    return 1;
}

// Where the converted rows of a colour picture go: row `index` of `block`.
documents::GreyConversion::Store rows_into(canvas::ImageBlock& block) {
    // Captures the block by reference: it has to stay in place until the conversion is finished,
    // and a row must not be longer than the block's stride.
    return [&block](uint32_t index, std::span<const uint8_t> row) {
        std::copy(row.begin(), row.end(), block.row(static_cast<int>(index)).begin());
    };
}

// Null tells the caller there is no such row. Otherwise the pointer leads straight into the
// clipboard's image and holds only while that image is not replaced.
const uint8_t* export_row(void*, uint16_t index) {
    if (!g_clipboard.image || index >= g_clipboard.image->height()) return nullptr;
    return g_clipboard.image->row(index).data();
}

// The clipboard's picture as the desktop gets it: through a lasso's mask,
// what lay outside the outline is white.
void offer_to_desktop() {
    // Needs an image; copy() calls this only once the charge has succeeded.
    const canvas::ImageBlock& image = *g_clipboard.image;
    platform::MonoPicture p{image.width(), image.height(), {}};
    p.rows.reserve(static_cast<size_t>(image.stride()) * static_cast<size_t>(image.height()));
    for (int r = 0; r < image.height(); ++r) {
        const std::span<const uint8_t> row = image.row(r);
        // Mask bits are 1 outside the outline, so OR makes those pixels white: image byte 0x3C
        // under mask byte 0xF0 goes out as 0xFC. Image and mask are walked with the same row and
        // byte index, so they must be of one size. Rows follow each other without gaps, pad bits
        // included.
        for (size_t i = 0; i < row.size(); ++i)
            p.rows.push_back(static_cast<uint8_t>(row[i] | (g_clipboard.mask ? g_clipboard.mask->row(r)[i] : 0)));
    }
    platform::machine().desktop_clipboard->offer(p);
}

// Another program's picture as an image block: a two-colour one as it is,
// any other through the question and the method dialog Open uses, under
// the clipboard's name. 0, the user's "Too many colours" (10) when they
// declined, or the conversion's error code.
uint16_t block_of(const platform::GreyPicture& picture, std::optional<canvas::ImageBlock>& block) {
    const auto w = static_cast<uint16_t>(picture.width), h = static_cast<uint16_t>(picture.height);
    // Every call starts from a new white block, so an attempt with another method inherits nothing
    // from the one before. The block must exist before the conversion is made, because rows_into
    // keeps a reference to it.
    const auto convert = [&](imageops::Dither method, documents::GreyPreview* preview) -> uint16_t {
        block = canvas::ImageBlock::create(w, h, 0xFF);
        if (!block) return ui::kErrAllocatingMemory;
        documents::GreyConversion conversion(method, w, h, preview, rows_into(*block));
        // The greys are one byte per pixel, row after row, so row r starts at r * w; size_t keeps
        // that product from overflowing an int.
        for (uint16_t r = 0; r < h; ++r) conversion.take(&picture.grey[size_t{r} * w], r);
        conversion.finish();
        return 0;
    };
    // With only two colours there is nothing to choose, so no question is asked and no preview
    // shown. The other path hands over a callback that empties `block` again.
    if (picture.two_colour()) return convert(imageops::Dither::Threshold, nullptr);
    return documents::convert_with_questions(ui::message(kMsgClipboard), convert, [&] { block.reset(); });
}

// The same pixels, the bits past the width aside.
bool same_pixels(const canvas::ImageBlock& a, const canvas::ImageBlock& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    // Selects the real pixels of a row's last byte. Width 20 leaves 4 pixels there and gives 0xF0;
    // width 16 shifts by (8 - 0) % 8 = 0 and gives 0xFF, the whole byte. Both widths must be at
    // least 1, as the loop below reads byte n - 1.
    const uint8_t last = static_cast<uint8_t>(0xFF << ((8 - a.width() % 8) % 8));
    for (int r = 0; r < a.height(); ++r) {
        const std::span<const uint8_t> x = a.row(r), y = b.row(r);
        const size_t n = x.size();
        if (!std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n - 1), y.begin())) return false;
        if (((x[n - 1] ^ y[n - 1]) & last) != 0) return false;
    }
    return true;
}

// Paste's first look: a picture another program has put on the desktop's
// clipboard since the last Copy becomes the clipboard's; false (and said
// why) when it cannot be pasted. One that is the clipboard's own picture
// (a clipboard manager holding the program's offer) leaves the clipboard
// as it is, with its lasso mask.
bool take_from_desktop(const platform::DesktopPicture& d) {
    // Nothing on the desktop is not a failure: paste() has already made sure that the clipboard
    // then has an image of its own.
    switch (d.outcome) {
        case platform::DesktopOutcome::Nothing: return true;
        case platform::DesktopOutcome::TooLarge: ui::alert(ui::message(kMsgTooLargeToPaste)); return false;
        case platform::DesktopOutcome::Unreadable: ui::report_error(ui::kErrBadData); return false;
        case platform::DesktopOutcome::Picture: break;
    }
    std::optional<canvas::ImageBlock> block;
    if (const uint16_t code = block_of(d.picture, block); code != 0) {
        // Declined: nothing is pasted, and nothing more said.
        if (code != ui::kErrTooManyColours) ui::report_error(code);
        return false;
    }
    // Going on to set_image would replace the image by an equal one and lose the mask. The
    // comparison works for a lasso too, provided its image is already white outside the outline,
    // since that is how it was offered.
    if (g_clipboard.image && same_pixels(*block, *g_clipboard.image)) return true;
    return set_image(std::move(*block));
}

}  // namespace

const Clipboard& contents() { return g_clipboard; }

void clear_clipboard() {
    free_blocks();
    paste_item(false);
}

void refresh_paste_item() {
    // The desktop is asked only while a picture is open; with none open an offer counts as absent.
    const bool offered = app::state().picture_open && platform::machine().desktop_clipboard->has_picture();
    const bool enabled =
        ui::item_state(app::fixed_menu(app::kEditMenu).items[app::kPasteItem]) == ui::kItemEnabled;
    // The flag is raised only when Paste was off before. If the clipboard's own image had already
    // enabled it, the flag stays down and a vanishing offer later changes nothing.
    if (offered && !enabled) {
        paste_item(true);
        g_clipboard.paste_for_desktop = true;
    } else if (!offered && g_clipboard.paste_for_desktop) {
        // The offer is gone, so Paste falls back to whether the clipboard has an image. paste_item
        // also lowers the flag, so the next round does nothing.
        paste_item(!!g_clipboard.image);
    }
}

// Leaves the selection floating and the picture unchanged. The old blocks go before the new ones
// are charged, so a failure here costs the previous clipboard as well.
int copy() {
    const tools::Selection& s = tools::selection();
    if (!app::state().picture_open || !s.active || !s.image) return 0;
    free_blocks();
    g_clipboard.image = *s.image;
    g_clipboard.mask = s.mask;
    if (!charge_blocks()) {
        paste_item(false);
        ui::report_error(ui::kErrAllocatingMemory);
        return 0;
    }
    paste_item(true);
    // Offered last, so the desktop never gets a picture the clipboard itself could not hold.
    offer_to_desktop();
    return 1;
}

void cut() {
    if (!app::state().picture_open || !tools::selection().active) return;
    // If the copy failed the selection is left as it was, or its pixels would be lost.
    if (!copy()) return;
    erase_selection();
}

// Unlike cut() it touches neither the clipboard nor the Paste item.
void clear() {
    if (!app::state().picture_open || !tools::selection().active) return;
    erase_selection();
}

int paste() {
    app::AppState& st = app::state();
    if (!st.picture_open) return 0;
    // The limits are one pixel below the window's size, matching the check further down: a 320 x
    // 200 window takes at most 319 x 199. This is asked before the old selection is dropped, so a
    // Paste with nothing to paste changes nothing.
    const platform::DesktopPicture desktop =
        platform::machine().desktop_clipboard->take(st.window.width - 1, st.window.height - 1);
    if (desktop.outcome == platform::DesktopOutcome::Nothing && !g_clipboard.image) return 0;
    tools::commit_pending_text();
    tools::drop_selection();
    if (!take_from_desktop(desktop)) return 0;
    // An image is certain here: either the desktop had nothing and the clipboard was checked
    // above, or take_from_desktop kept or set one. Its size still needs checking, because Copy and
    // Import accept images larger than this window.
    const int w = g_clipboard.image->width(), h = g_clipboard.image->height();
    // The selection covers one pixel more each way than the image (as after
    // a rotation), and that must still lie inside the window.
    if (w >= st.window.width || h >= st.window.height) {
        ui::alert(ui::message(kMsgTooLargeToPaste));
        return 0;
    }
    view::write_back_if_dirty();
    const int x = st.window.left, y = st.window.top;
    // The selection gets copies, so the clipboard keeps its blocks and can be pasted again.
    canvas::ImageBlock image = *g_clipboard.image;
    std::optional<canvas::ImageBlock> mask = g_clipboard.mask;
    // x + w lies one column past the image's last: 32 pixels pasted at 88 fill columns 88 to 119
    // and the rectangle ends at 120.
    if (!tools::create_selection(image, {x, y, x + w, y + h}, mask)) {
        ui::report_error(ui::kErrAllocatingMemory);
        return 0;
    }
    const tools::Selection& s = tools::selection();
    {
        // The inner block ends the life of PointerHidden before the marquee is drawn again below.
        platform::Display& d = platform::machine().display;
        const bool ctrl = (ui::shift_state() & ui::kCtrl) != 0;
        // The marquee is lifted while the image goes down, or the image
        // would cover its top and left edges.
        tools::draw_marquee(s.rect);
        const ui::PointerHidden hidden;
        // AND lets only black through: 1 bits of the image leave the screen as it is. Ctrl is
        // tested before the mask and needs none, since white outside a lasso's outline changes
        // nothing under AND.
        if (ctrl)
            canvas::put(d, x, y, *s.image, canvas::RasterOp::And);
        else if (!s.mask)
            canvas::put(d, x, y, *s.image, canvas::RasterOp::Copy);
        else
            canvas::masked_put(d, x, y, *s.image, canvas::MaskMode::Copy, *s.mask);
    }
    // The marquee is XORed onto the screen, so the call before the image took it away and this one
    // brings it back.
    tools::draw_marquee(s.rect);
    st.modified = true;
    return 1;
}

// Adapters for the menu, which passes an item number; that number and the results of copy() and
// paste() are dropped.
void cut_command(int) { cut(); }
void copy_command(int) { copy(); }
void paste_command(int) { paste(); }
void clear_command(int) { clear(); }

// The image comes by value, so even a copy of the clipboard's own image survives free_blocks.
bool set_image(canvas::ImageBlock image) {
    free_blocks();
    g_clipboard.image = std::move(image);
    if (!charge_blocks()) {
        paste_item(false);
        ui::report_error(ui::kErrAllocatingMemory);
        return false;
    }
    paste_item(true);
    return true;
}

// The Clipboard window refills the same preview block and redraws `shown`, so `preview` must
// outlive the dialog.
void create_preview(ui::Dialog& d, int x, int y, const canvas::ImageBlock& preview, ui::IconButton& shown,
                    ui::StaticText& caption, const std::string& caption_text) {
    ui::create(d, shown, x, y, preview, 0, nullptr, ui::kEnabled);
    ui::create(d, caption, x, y + kPreviewSide + 10, caption_text);
    platform::Graphics& g = platform::machine().gfx;
    const ui::PointerHidden hidden;
    g.setwritemode(platform::COPY_PUT);
    g.setcolor(0);
    g.setlinestyle(platform::SOLID_LINE, 0, platform::NORM_WIDTH);
    // The preview covers x to x + 207. The frame's left side at x - 2 therefore leaves a one-pixel
    // gap, while the right side at x + 208 touches the preview; top and bottom do the same.
    g.rectangle(x - 2, y - 2, x + kPreviewSide, y + kPreviewSide);
}

canvas::ImageBlock preview_block() { return preview_of(g_clipboard.image ? &*g_clipboard.image : nullptr); }

canvas::ImageBlock preview_of(const canvas::ImageBlock* image) {
    constexpr int kBytes = kPreviewSide / 8;
    // Starts as zeros, which the inversion below turns into 0xFF and the inverted drawing of the
    // button into black.
    auto preview = canvas::ImageBlock::create(kPreviewSide, kPreviewSide, 0x00);
    for (int r = 0; r < kPreviewSide; ++r) {
        const std::span<uint8_t> dest = preview->row(r);
        if (image && r < image->height()) {
            const std::span<const uint8_t> src = image->row(r);
            // At most 26 bytes fit across: a 300-pixel image has 38 bytes a row and loses the last
            // 12.
            const int n = std::min(image->stride(), kBytes);
            std::copy_n(src.begin(), n, dest.begin());
            // The bits past the width are whatever lay beside the selection:
            // they show black like the rest beyond the clipboard.
            const int pad = (8 - image->width() % 8) % 8;
            // Width 21 gives pad 3 and mask 0xF8, clearing the last three bits. An image wider
            // than the preview is skipped, because its last copied byte holds only real pixels.
            if (pad != 0 && image->stride() <= kBytes)
                dest[static_cast<size_t>(n - 1)] &= static_cast<uint8_t>(0xFF << pad);
        }
        // Done for rows below the image too, or they would show white.
        canvas::invert_bytes(dest);
    }
    return std::move(*preview);
}

// Failures up to the size check leave the old clipboard as it was. From free_blocks on it is gone,
// and a failure ends with an empty clipboard and Paste disabled.
void import_file() {
    app::AppState& st = app::state();
    documents::ImageInfo info{};
    std::string path = st.files_directory + "*.*";
    std::string typed;
    platform::machine().gfx.setwritemode(platform::COPY_PUT);
    if (!ui::select_file(path, typed, kSelectorX, kSelectorY, app::config().text(app::kDriveMap),
                         documents::accept_file_name))
        return;
    const Chosen c = chosen(path, typed);
    // Remembered even when the import fails afterwards.
    st.files_directory = c.directory;
    const std::string full = c.directory + c.name + c.extension;

    documents::unload_all_drivers();
    const documents::Driver* driver = documents::find_driver(full);
    if (!driver) {
        ui::report_error(ui::kErrFormatResource);
        return;
    }
    // Only a regular file is read (a FIFO or a device would never end), and
    // the driver reads the very file checked.
    const auto host = platform::host_path(full);
    const auto file = host ? platform::File::open_read(*host) : std::nullopt;
    if (!file) {
        ui::report_error(1);
        return;
    }
    // This path stands for the open descriptor, so `file` has to stay open until the last
    // load_rows has returned.
    const std::string checked = file->descriptor_path();
    if (const uint16_t code = driver->read_header(info.data(), checked.c_str()); code != 0) {
        ui::report_error(code);
        return;
    }
    // A field that cannot be read counts as 0 and is refused just below, so the later code can
    // rely on a width and height of at least 1.
    const uint16_t width = le::get16(info, INKM_INFO_WIDTH).value_or(0);
    const uint16_t height = le::get16(info, INKM_INFO_HEIGHT).value_or(0);
    if (width == 0 || height == 0) {
        ui::report_error(ui::kErrBadData);
        return;
    }
    // The record's unpacked size is the driver's word; the rows themselves decide.
    const uint32_t unpacked = std::max(le::get32(info, INKM_INFO_UNPACKED_SIZE).value_or(0),
                                       uint32_t{(width + 7u) / 8u} * height);
    const platform::Graphics& g = platform::machine().gfx;
    // 600 x 440 needs 75 * 440 = 33000 bytes and is refused; 639 x 409 needs 80 * 409 = 32720 and
    // passes. getmaxx is the last column, 639 on a 640-pixel screen, so an image has to be at
    // least one pixel narrower than the screen.
    if (unpacked > kMaxImportBytes || width > g.getmaxx() || height > g.getmaxy()) {
        ui::alert(ui::message(kMsgTooLargeToPaste));
        return;
    }
    free_blocks();
    g_clipboard.image = canvas::ImageBlock::create(width, height, 0xFF);
    if (!g_clipboard.image || !charge_blocks()) {
        paste_item(false);
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    // Stands for a file that is neither one-bit nor available as grey rows: no branch below runs,
    // and this is what gets reported.
    uint16_t code = ui::kErrTooManyColours;
    if (le::get16(info, INKM_INFO_BITS_PER_PIXEL).value_or(0) <= 1) {
        ui::busy_pointer();
        const InkmRowSink sink{import_sink, nullptr};
        code = driver->load_rows(info.data(), checked.c_str(), &sink, INKM_FLAGS_PICTURE);
        ui::arrow_pointer();
    } else if (documents::grey_rows(info)) {
        // A colour file is offered for conversion, as Open offers it.
        const documents::DriverInUse in_use(driver);
        // Each attempt makes its own conversion and reads the file from the start again, writing
        // over the same image. The last callback is empty because a refusal or an error is cleaned
        // up below, where free_blocks drops the image.
        code = documents::convert_with_questions(
            c.name + c.extension,
            [&](imageops::Dither method, documents::GreyPreview* preview) {
                documents::GreyConversion conversion(method, width, height, preview,
                                                     rows_into(*g_clipboard.image));
                const InkmRowSink sink{import_grey_sink, &conversion};
                ui::busy_pointer();
                const uint16_t result = driver->load_rows(info.data(), checked.c_str(), &sink,
                                                          INKM_FLAGS_PICTURE | INKM_FLAGS_GREY);
                // Only a complete set of rows is finished; after an error the image is thrown
                // away.
                if (result == 0) conversion.finish();
                ui::arrow_pointer();
                return result;
            },
            [] {});
    }
    if (code != 0) {
        paste_item(false);
        ui::report_error(code);
        free_blocks();
        return;
    }
    // Without an open picture the clipboard is filled but Paste is not turned on.
    if (st.picture_open) paste_item(true);
}

uint16_t export_file() {
    app::AppState& st = app::state();
    if (!g_clipboard.image) {
        ui::alert(ui::message(kMsgNothingToExport));
        return 0;
    }
    documents::ImageInfo info = documents::picture_info(static_cast<uint16_t>(g_clipboard.image->width()),
                                                        static_cast<uint16_t>(g_clipboard.image->height()));
    const std::string type = picture_type();
    std::string path = st.files_directory + "*." + type;
    std::string typed;
    if (!ui::select_file(path, typed, kSelectorX, kSelectorY, app::config().text(app::kDriveMap),
                         documents::accept_file_name))
        return 0;
    const Chosen c = chosen(path, typed);
    st.files_directory = c.directory;
    // The file is of the picture file type whatever extension was typed.
    const std::string full = st.files_directory + c.name + "." + type;
    // "." and ".." name folders, and would make hidden files such as "..PCX".
    if (!platform::is_dos_name(c.name + "." + type)) {
        ui::report_error(ui::kErrCreatingFile);
        return ui::kErrCreatingFile;
    }
    if (platform::file_exists(full) && !ui::confirm(ui::message(kMsgOverwrite), c.name)) return 0;
    // The driver draws the rows through export_row. The mask is not written; the file gets the
    // image alone.
    const uint16_t code = documents::save_rows_to_file(full, info, {export_row, nullptr});
    if (code != 0) ui::report_error(code);
    return code;
}

void clipboard_window_command(int) {
    // The preview lives as long as the window; each refresh makes the next
    // one beside it, so the heap holds two.
    const auto charge = platform::HeapBlock::allocate(2 * imageops::block_bytes(kPreviewSide, kPreviewSide));
    std::optional<canvas::ImageBlock> preview =
        charge ? canvas::ImageBlock::create(kPreviewSide, kPreviewSide, 0xFF) : std::nullopt;
    if (!preview) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    ui::Dialog d;
    if (!ui::open_or_beep(d, ui::make_rect(32, 32, 316, 320))) return;
    const ui::Rect& r = d.rect;
    ui::StaticText title, caption;
    ui::create(d, title, r.left + 8, r.top + 10, ui::message(kMsgClipboard));
    ui::PushButton done, import, exporting, clearing;
    const int by = r.bottom - 23;
    // Each button starts 8 pixels after the right edge of the one before, so the rectangles have
    // to be set in this order.
    done.rect = ui::label_rect(ui::message(kMsgDone), r.left + 8, by);
    ui::create(d, done, ui::message(kMsgDone));
    import.rect = ui::label_rect(ui::message(kMsgImport), done.rect.right + 8, by);
    ui::create(d, import, ui::message(kMsgImport));
    exporting.rect = ui::label_rect(ui::message(kMsgExport), import.rect.right + 8, by);
    ui::create(d, exporting, ui::message(kMsgExport));
    clearing.rect = ui::label_rect(ui::message(kMsgClear), exporting.rect.right + 8, by);
    ui::create(d, clearing, ui::message(kMsgClear));
    ui::IconButton shown;
    std::string caption_text;
    create_preview(d, r.left + 8, r.top + 30, *preview, shown, caption, caption_text);

    // Run after each change of the clipboard. Export and Clear need an image, while Import and
    // Done stay on.
    const auto refresh = [&] {
        const uint16_t mask = g_clipboard.image ? ui::kEnabled : ui::kDisabled;
        exporting.mask = clearing.mask = mask;
        ui::draw(exporting);
        ui::draw(clearing);
        *preview = preview_block();
        if (g_clipboard.image) {
            char text[40];
            // The trailing blanks cover the tail of a longer caption drawn earlier. Two ten-digit
            // numbers with the fixed text come to 32 characters, so 40 is enough.
            std::snprintf(text, sizeof text, "%u x %u         ", unsigned(g_clipboard.image->width()),
                          unsigned(g_clipboard.image->height()));
            caption_text = text;
        } else {
            caption_text = std::string(ui::message(kMsgEmptyClipboard));
        }
        caption.text = caption_text;
        ui::draw(shown);
        ui::draw(caption);
    };
    refresh();

    ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
        if (!(flags & ui::kHitPushButton)) return ui::Step::Beep;
        ui::PushButton* b = ui::find_push_button(d, p);
        ui::press_button(b);
        if (b == &done) return ui::Step::Close;
        if (b == &import) {
            // Refreshed whatever the outcome, since a failed import may have emptied the
            // clipboard. Export changes nothing in it and needs no refresh.
            import_file();
            refresh();
        } else if (b == &exporting) {
            export_file();
        } else if (b == &clearing) {
            // Calls free_blocks and not clear_clipboard, so the Paste item keeps its state.
            free_blocks();
            refresh();
        }
        return ui::Step::Continue;
    });
}

}  // namespace clipboard
