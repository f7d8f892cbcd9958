/*
 * Keeps a file of image entries and runs the modal window that pages through it. The file
 * functions work on a host path or an open handle; the window's command holds a read-only handle
 * for showing entries and leaves every change to gallery_add and gallery_remove. After a
 * successful change it reopens the file, because the old handle still reads the old contents. Its
 * refresh step then sets the buttons, the preview and the caption from one index, so whatever
 * moves the index or changes the file must be followed by a refresh.
 */
#include "clipboard/gallery.h"

#include <vector>

#include "clipboard/clipboard.h"
#include "platform/dos_files.h"
#include "platform/heap.h"
#include "resources/replace.h"
#include "state/config_block.h"
#include "state/state.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/messages.h"

namespace clipboard {
namespace {

// Indexes count entries of this type only, so an entry of another type in the file neither shows
// nor shifts the ones after it.
constexpr res::Type kEntryType = "BTMP";
enum Msg : int {
    kMsgClear = 5, kMsgPaste = 7, kMsgNext = 10, kMsgPrevious = 11, kMsgCopy = 14, kMsgGallery = 63,
    kMsgCantCreate = 64, kMsgDamaged = 65, kMsgErrorReading = 66, kMsgErrorFinding = 67, kMsgEmpty = 68,
    kMsgItems = 69, kMsgNoImage = 70, kMsgNothingToPaste = 71, kMsgCantAdd = 72, kMsgErrorRemoving = 73,
    kMsgDone = 106,
};

void set_enabled(ui::PushButton& b, bool on) {
    b.mask = on ? ui::kEnabled : ui::kDisabled;
    ui::draw(b);
}

}  // namespace

// The name is joined straight onto the configured directory, which must therefore end in its
// separator: "T:\" gives "T:\GALLERY.RES".
std::optional<std::string> gallery_path() {
    return platform::host_path(app::config().text(app::kResourceDirectory) + std::string(kGalleryName));
}

bool gallery_add(const std::string& host_path, const canvas::ImageBlock& image) {
    return res::change_container(host_path, [&](res::ResourceFile& f) {
        // The number is sought in the copy being changed, not in the window's handle, which may be
        // older. With 0 and 2 taken, the new entry gets 1.
        const uint32_t number = f.first_free_number(kEntryType);
        return f.add(kEntryType, number, image.bytes);
    });
}

RemoveResult gallery_remove(const std::string& host_path, uint32_t index) {
    // Turns the position into the entry's number, since removal goes by number. The read handle is
    // closed before the change starts; only the header found through it is kept.
    auto f = res::open(host_path, res::Access::ReadOnly);
    const auto entry = f ? f->find_by_index(kEntryType, index) : std::nullopt;
    if (!entry) return RemoveResult::NotFound;
    f.reset();
    const bool removed = res::change_container(
        host_path, [&](res::ResourceFile& copy) { return copy.remove(kEntryType, entry->number); });
    return removed ? RemoveResult::Removed : RemoveResult::Failed;
}

std::optional<canvas::ImageBlock> gallery_entry(res::ResourceFile& f, uint32_t index, bool& no_memory) {
    no_memory = false;
    const auto entry = f.find_by_index(kEntryType, index);
    if (!entry) return std::nullopt;
    // The buffer takes its size from the entry's header. read_data names no entry, so it relies on
    // find_by_index having just found this one: put no other call on the file between them.
    std::vector<uint8_t> data(entry->size);
    if (!f.read_data(data)) return std::nullopt;
    auto image = canvas::ImageBlock::from_bytes(data);
    // Only a whole image block is an entry: bytes beyond its rows are not part of it.
    if (!image || image->bytes.size() > canvas::kMaxBlockBytes) return std::nullopt;
    // Cuts the block to its header and rows. An 8 x 8 image needs 4 + 8 = 12 bytes, so an entry of
    // 20 bytes comes back as 12.
    image->bytes.resize(canvas::kBlockHeaderBytes + image->data_size());
    return image;
}

void gallery_command(int) {
    app::AppState& st = app::state();
    std::optional<canvas::ImageBlock> preview = canvas::ImageBlock::create(kPreviewSide, kPreviewSide, 0xFF);
    // Counts the preview against the program's heap budget for as long as the window is up. Both
    // are obtained before the dialog opens, so a failure leaves nothing on screen to undo.
    auto preview_charge = platform::HeapBlock::allocate(preview ? preview->bytes.size() : 0);
    if (!preview || !preview_charge) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    ui::Dialog d;
    if (!ui::open_or_beep(d, ui::make_rect(32, 16, 270, 324))) return;
    const ui::Rect& r = d.rect;
    ui::StaticText title, caption;
    ui::create(d, title, r.left + 8, r.top + 10, ui::message(kMsgGallery));
    ui::PushButton previous, next, clearing, pasting, copying, done;
    const auto row = [&](int y, std::initializer_list<std::pair<ui::PushButton*, int>> buttons, uint16_t first_mask,
                         uint16_t second_mask) {
        // Each button starts 8 pixels right of the one before. Only the first two take the masks
        // passed in; later ones start enabled.
        int x = r.left + 8, i = 0;
        for (const auto& [b, msg] : buttons) {
            b->rect = ui::label_rect(ui::message(msg), x, y);
            ui::create(d, *b, ui::message(msg), i == 0 ? first_mask : i == 1 ? second_mask : ui::kEnabled);
            x = b->rect.right + 8;
            ++i;
        }
    };
    // Done is the last button: Esc presses it.
    d.escape_button = 6;
    row(r.bottom - 47, {{&previous, kMsgPrevious}, {&next, kMsgNext}, {&clearing, kMsgClear}}, ui::kEnabled,
        ui::kEnabled);
    const bool picture = st.picture_open;
    // These follow the first row's three buttons, so Done is created sixth. The order of the two
    // calls and of the buttons in them must agree with escape_button.
    row(r.bottom - 23, {{&pasting, kMsgPaste}, {&copying, kMsgCopy}, {&done, kMsgDone}},
        picture && contents().image ? ui::kEnabled : ui::kDisabled, picture ? ui::kEnabled : ui::kDisabled);
    ui::IconButton shown;
    std::string caption_text;
    create_preview(d, r.left + 8, r.top + 30, *preview, shown, caption, caption_text);

    const auto host = gallery_path();
    ui::busy_pointer();
    const std::string dos = app::config().text(app::kResourceDirectory) + std::string(kGalleryName);
    if (!host || (!platform::file_exists(dos) && !res::write_container(*host, kGalleryDescription, {}))) {
        ui::arrow_pointer();
        ui::alert(ui::message(kMsgCantCreate));
        return;
    }
    std::optional<res::ResourceFile> file = res::open(*host, res::Access::ReadOnly);
    // A chain that ends before its count would show as empty and refuse
    // every change: it is a damaged gallery as much as a bad magic is.
    if (file && !file->enumerate([](const res::EntryHeader&, res::ResourceFile&, uint16_t) { return true; }))
        file.reset();
    ui::arrow_pointer();
    if (!file) {
        ui::alert(ui::message(kMsgDamaged));
        return;
    }
    // After a change the new file stands under the name; the old handle
    // still shows the old one.
    const auto reopen = [&] {
        // If the reopen fails, the old handle stays, so refresh can dereference `file` without a
        // test.
        if (auto again = res::open(*host, res::Access::ReadOnly)) file = std::move(again);
    };

    uint32_t index = 0;
    std::optional<canvas::ImageBlock> entry;
    std::optional<platform::HeapBlock> entry_charge;
    const auto refresh = [&] {
        ui::busy_pointer();
        const uint16_t count = file->count(kEntryType);
        // The old entry and its charge go before the next is loaded, so the heap need hold only
        // one of them at a time.
        entry.reset();
        entry_charge.reset();
        bool beep = false, unreadable = false;
        if (count > 0) {
            set_enabled(next, index + 1 < count);
            set_enabled(previous, index >= 1);
            // Enabled by the presence of entries alone, even without an open picture; the press
            // handler answers that case with an alert.
            set_enabled(copying, true);
            set_enabled(clearing, true);
            bool no_memory = false;
            entry = gallery_entry(*file, index, no_memory);
            if (entry) entry_charge = platform::HeapBlock::allocate(entry->bytes.size());
            if (entry && !entry_charge) {
                entry.reset();
                no_memory = true;
            }
            beep = no_memory;
            unreadable = !entry && !no_memory;
        } else {
            for (ui::PushButton* b : {&next, &previous, &copying, &clearing}) set_enabled(*b, false);
        }
        ui::arrow_pointer();
        if (unreadable) ui::alert(ui::message(kMsgErrorReading));
        if (beep) ui::error_beep();
        *preview = preview_of(entry ? &*entry : nullptr);
        caption_text = count > 0 ? ui::fill_message(kMsgItems, {std::to_string(index + 1), std::to_string(count)})
                                 : std::string(ui::message(kMsgEmpty));
        caption.text = caption_text;
        ui::draw(shown);
        ui::draw(caption);
    };
    refresh();

    ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
        if (!(flags & ui::kHitPushButton)) return ui::Step::Beep;
        ui::PushButton* b = ui::find_push_button(d, p);
        ui::press_button(b);
        // Next and Clear rely on this test to keep the index in range. With three entries and
        // index 2, refresh has disabled Next because 3 < 3 is false, so ++index is not reached.
        if (!b || b->mask != ui::kEnabled) return ui::Step::Continue;
        if (b == &done) return ui::Step::Close;
        if (b == &copying) {
            if (!st.picture_open)
                ui::alert(ui::message(kMsgNoImage));
            else if (entry)
                set_image(*entry);
        } else if (b == &pasting) {
            if (const auto& image = contents().image) {
                ui::busy_pointer();
                const bool added = gallery_add(*host, *image);
                ui::arrow_pointer();
                if (added) reopen();
                else ui::alert(ui::message(kMsgCantAdd));
            } else {
                ui::alert(ui::message(kMsgNothingToPaste));
            }
            refresh();
        } else if (b == &next) {
            ++index;
            refresh();
        } else if (b == &previous) {
            if (index > 0) --index;
            refresh();
        } else if (b == &clearing) {
            ui::busy_pointer();
            const RemoveResult result = gallery_remove(*host, index);
            ui::arrow_pointer();
            if (result == RemoveResult::NotFound) ui::alert(ui::message(kMsgErrorFinding));
            if (result == RemoveResult::Failed) ui::alert(ui::message(kMsgErrorRemoving));
            if (result == RemoveResult::Removed) {
                reopen();
                // Steps back to the entry before the removed one. Clearing the last of three moves
                // index 2 to 1, shown as "2 of 2"; clearing the first stays at 0 and shows the
                // former second.
                if (index > 0) --index;
            }
            refresh();
        }
        return ui::Step::Continue;
    });
    d.close();
}

}  // namespace clipboard
