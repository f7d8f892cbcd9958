/*
 * Runs two modal dialogs, one that prints a picture file's facts and one that sets the extension
 * pictures are saved with. For the first, the selector's path picks a driver, inspect() gets the
 * header bytes and the directory entry, and file_info_lines() makes text of both. The second shows
 * the registered drivers as check boxes that act like radio buttons and stores the choice at the
 * press, so Ok has nothing left to store.
 */
#include "documents/file_info.h"

#include <cstdio>
#include <vector>

#include "documents/registry.h"
#include "platform/bytes.h"
#include "platform/dos_files.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "state/config_block.h"
#include "state/state.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/file_selector.h"
#include "ui/messages.h"

namespace documents {
namespace {

enum Msg : int {
    kMsgSetFileType = 21,
    kMsgFile = 22,
    kMsgPacked = 23,
    kMsgUnpacked = 24,
    kMsgDimensions = 25,
    kMsgColours = 26,
    kMsgDate = 27,
    kMsgTime = 28,
    kMsgGetInfo = 29,
    kMsgInfinite = 30,
    kMsgErrorReading = 31,
};
constexpr int kSelectorX = 48, kSelectorY = 48;
constexpr int kInfoLeft = 48, kInfoTop = 48, kInfoRight = 325, kInfoBottom = 180;
// kTypeBottom is the bottom edge for no drivers. Each driver adds kTypeRow, so three of them put
// it at 120 + 60 = 180.
constexpr int kTypeLeft = 48, kTypeTop = 56, kTypeRight = 300, kTypeBottom = 120, kTypeRow = 20;
constexpr int kTypeBoxX = 8;  // the check boxes' x in the dialog
// Every description the registry keeps ends inside the dialog's frame.
static_assert(ui::check_box_label_left(kTypeLeft + kTypeBoxX) + 8 * INKM_DRIVER_DESCRIPTION_SHOWN < kTypeRight);
constexpr int kTrueColour = 24;

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A dialog that only an Ok button closes; other presses beep.
void run_until_ok(ui::Dialog& d) {
    ui::PushButton ok;
    ui::create_ok_cancel(d, ok);
    ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
        if (!(flags & ui::kHitPushButton) || ui::find_push_button(d, p) != &ok)
            return ui::Step::Beep;
        ui::press_button(&ok);
        return ui::Step::Close;
    });
}

// The chosen file's header as its driver reads it, and its directory
// entry; nothing when either cannot be had.
struct Inspected {
    ImageInfo info{};
    platform::DirEntry entry;
};
std::optional<Inspected> inspect(const Driver& driver, std::string_view dos_path) {
    // Only a regular file is read (a FIFO would never answer), and the
    // driver reads the very file checked.
    const auto host = platform::host_path(dos_path);
    const auto file = host ? platform::File::open_read(*host) : std::nullopt;
    if (!file) return std::nullopt;
    Inspected out;
    // The driver answers 0 for success. The file stays open across the call because the path
    // handed over comes from its descriptor.
    if (driver.read_header(out.info.data(), file->descriptor_path().c_str()) != 0)
        return std::nullopt;
    const auto entry = platform::file_info(dos_path);
    if (!entry) return std::nullopt;
    out.entry = *entry;
    return out;
}

}  // namespace

std::string date_text(uint16_t dos_date) {
    // March 5, 1993 is the word 6757: its low five bits give 5, 6757 >> 5 is 211, whose low four
    // bits give 3, and 6757 >> 9 is 13, so 1993.
    const unsigned day = dos_date & 0x1F, month = (dos_date >> 5) & 0x0F,
                   year = 1980u + (dos_date >> 9);
    // Four bits can also hold 0 and 13 to 15, which would index outside the table. The day is
    // printed unchecked.
    const char* name = month >= 1 && month <= 12 ? kMonths[month - 1] : "???";
    char out[24];
    std::snprintf(out, sizeof out, "%s %u,%4.4u", name, day, year);
    return out;
}

std::string time_text(uint16_t dos_time) {
    // For 1:05pm the word is 26784: 26784 >> 11 is 13, and 26784 >> 5 is 837, whose low six bits
    // give 5.
    const unsigned hour = dos_time >> 11, minutes = (dos_time >> 5) & 0x3F;
    const unsigned shown = hour % 12 == 0 ? 12 : hour % 12;
    char out[16];
    std::snprintf(out, sizeof out, "%u:%.2u%s", shown, minutes, hour >= 12 ? "pm" : "am");
    return out;
}

std::string colours_text(uint16_t bits_per_pixel) {
    // Testing the depth first keeps the shift below 24, well inside 32 bits. A depth of 0, which a
    // field that cannot be read also counts as, gives "1".
    if (bits_per_pixel >= kTrueColour) return std::string(ui::message(kMsgInfinite));
    return std::to_string(uint32_t{1} << bits_per_pixel);
}

// The order is the screen order, since the caller puts element k on row k. A header field that
// cannot be read shows as 0.
std::array<std::string, 7> file_info_lines(std::string_view file_name, uint32_t packed_size,
                                           const ImageInfo& info, uint16_t dos_date,
                                           uint16_t dos_time) {
    const auto word = [&](size_t at) { return std::to_string(le::get16(info, at).value_or(0)); };
    const std::string unpacked =
        std::to_string(le::get32(info, INKM_INFO_UNPACKED_SIZE).value_or(0));
    const std::string colours = colours_text(le::get16(info, INKM_INFO_BITS_PER_PIXEL).value_or(0));
    return {
        ui::fill_message(kMsgFile, {file_name}),
        ui::fill_message(kMsgPacked, {std::to_string(packed_size)}),
        ui::fill_message(kMsgUnpacked, {unpacked}),
        ui::fill_message(kMsgDimensions, {word(INKM_INFO_WIDTH), word(INKM_INFO_HEIGHT)}),
        ui::fill_message(kMsgColours, {colours}),
        ui::fill_message(kMsgDate, {date_text(dos_date)}),
        ui::fill_message(kMsgTime, {time_text(dos_time)}),
    };
}

void get_info_command(int) {
    app::AppState& s = app::state();
    std::string path = s.files_directory + "*.*";
    std::string name;
    if (!ui::select_file(path, name, kSelectorX, kSelectorY, app::config().text(app::kDriveMap),
                         accept_file_name))
        return;
    const platform::DosPath dir = platform::split_path(path);
    // Kept from here on, even if no driver or dialog can be had, so the next selector starts in
    // this directory.
    s.files_directory = dir.drive + dir.directory;
    const std::string full = s.files_directory + name;
    // Drops the idle modules of other extensions first, so that their heap is free when
    // find_driver loads this one.
    keep_only_driver_for(full);
    const Driver* driver = find_driver(full);
    if (!driver) {
        ui::error_beep();
        return;
    }
    ui::Dialog d;
    if (!ui::open_or_beep(d, ui::make_rect(kInfoLeft, kInfoTop, kInfoRight, kInfoBottom))) return;
    const ui::Rect& r = d.rect;
    const std::optional<Inspected> seen = inspect(*driver, full);
    // These are declared outside the branches so that they last until run_until_ok returns.
    ui::StaticText title;
    std::array<ui::StaticText, 7> line_texts;
    std::array<std::string, 7> lines;
    std::string error;
    if (!seen) {
        error = ui::fill_message(kMsgErrorReading, {name});
        ui::create(d, title, r.left + 8, r.top + 4, error);
        ui::error_beep();
    } else {
        lines =
            file_info_lines(name, seen->entry.size, seen->info, seen->entry.date, seen->entry.time);
        ui::create(d, title, r.left + 8, r.top + 10, ui::message(kMsgGetInfo));
        // Seven rows ten pixels apart from y 78 put the last at 138, above the bottom edge at 180.
        for (size_t k = 0; k < lines.size(); ++k)
            ui::create(d, line_texts[k], r.left + 8, r.top + 30 + 10 * static_cast<int>(k),
                       lines[k]);
    }
    run_until_ok(d);
}

void file_type_command(int) {
    const std::vector<DriverRecord>& records = drivers();
    const size_t n = records.size();
    // The check boxes are the dialog's one heap block beside its saved background.
    const auto charge = platform::HeapBlock::allocate(n * sizeof(ui::CheckBox));
    if (!charge) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    // The boxes themselves live here; charge holds the same amount of the program's heap until the
    // command returns. The vector must not grow later, as the press handler works with addresses
    // inside it.
    std::vector<ui::CheckBox> boxes(n);
    ui::Dialog d;
    if (!ui::open_or_beep(d, ui::make_rect(kTypeLeft, kTypeTop, kTypeRight,
                                           kTypeBottom + kTypeRow * static_cast<int>(n))))
        return;
    const ui::Rect& r = d.rect;
    ui::StaticText title;
    ui::create(d, title, r.left + 16, r.top + 16, ui::message(kMsgSetFileType));
    ui::PushButton ok;
    ui::create_ok_cancel(d, ok);
    // A picture file type that no driver has ticks the first.
    const size_t current = static_cast<size_t>(picture_type_index());
    for (size_t i = 0; i < n; ++i)
        ui::create(d, boxes[i], r.left + kTypeBoxX, r.top + 36 + kTypeRow * static_cast<int>(i),
                   records[i].description, i == current ? 1 : 0);
    ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
        if (flags & ui::kHitPushButton) {
            if (ui::find_push_button(d, p) != &ok) return ui::Step::Beep;
            ui::press_button(&ok);
            return ui::Step::Close;
        }
        ui::CheckBox* box = (flags & ui::kHitCheckBox) ? ui::find_check_box(d, p) : nullptr;
        if (!box) return ui::Step::Beep;
        ui::press_check_box(*box);
        // Only a box that was ticked is redrawn here. The pressed one is left out because it is
        // set below.
        for (ui::CheckBox& b : boxes)
            if (b.state && &b != box) {
                b.state = 0;
                ui::draw(b);
            }
        // Set outright, so pressing the box that is already ticked leaves it ticked.
        box->state = 1;
        ui::draw(*box);
        // Boxes and records share their order, so the box's offset in the vector is the driver's
        // index: the second box has offset 1 and gives records[1].
        app::config().set_text(app::kPictureFileType,
                               records[static_cast<size_t>(box - boxes.data())].extension);
        app::state().document_type.clear();  // the open picture too is saved with the chosen type
        return ui::Step::Continue;
    });
}

}  // namespace documents
