/*
 * Runs the Print dialog and the print job it starts. The dialog writes the chosen printer kind to
 * the configuration block, and the job reads it back from there, so the two share no other record
 * of the choice. The job opens the printer port, fetches the picture a row at a time from image
 * memory, hands each row to the output routines and closes the port again, whatever happened in
 * between. The first non-zero result ends the row loop and travels back to the dialog code, which
 * shows an alert unless the job was cancelled.
 */
#include "printing/print.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "drivers/sdk/inkm_driver.h"
#include "platform/machine.h"
#include "printing/output.h"
#include "printing/printer_driver.h"
#include "resources/image_memory.h"
#include "state/config_block.h"
#include "state/state.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/messages.h"
#include "view/picture_window.h"

namespace printing {
namespace {

enum Msg : int { kMsgPrinting = 38, kMsgHitEsc = 39, kMsgPrint = 50, kMsgCopies = 51 };

// The position in this list is the kind number that the configuration block stores and the output
// routines switch on, so the order must not change. The last label shows only while no driver is
// loaded.
constexpr std::array<std::string_view, kPrinterKinds> kPrinterList = {
    "LaserJet 75 DPI",   "LaserJet 100 DPI",   "LaserJet 150 DPI",   "LaserJet 300 DPI", "PostScript 75 DPI",
    "PostScript 100 DPI", "PostScript 150 DPI", "PostScript 300 DPI", "Undefined",
};
constexpr int kCopiesFieldCapacity = 4;  // three digits
constexpr int kMaxCopies = 99;
constexpr int kProgressCells = 20;
constexpr char kFullBlock = '\xDB';  // character 219

uint16_t digits_only(uint16_t key) { return key >= '0' && key <= '9' ? key : 0; }

// A stored value outside 0-8 counts as kind 0, which keeps it from reaching the bounds-checked
// lookup in printer_label.
int current_kind() {
    const uint16_t k = app::config().word(app::Word::DefaultPrinter);
    return k < kPrinterKinds ? k : 0;
}

}  // namespace

std::string_view printer_label(int kind) {
    if (kind == kDriverKind && printer_driver()) return printer_driver()->name;
    return kPrinterList.at(static_cast<size_t>(kind));
}

// The lower limit of 1 avoids a division by zero for pictures of fewer than 19 rows. With 480 rows
// the step is 25, so row 50 fills cell 2 and row 475 cell 19. With 37 rows the step is 1, and rows
// 19 to 36 all give cell 19.
int progress_cell(int row, int height) {
    const int step = std::max(height / 19, 1);
    return row % step == 0 ? std::min(row / step, kProgressCells - 1) : -1;
}

// An empty text reads as 0 and so becomes 1. The copy into a string gives atoi the terminating
// zero that a view need not have.
int normalise_copies(std::string_view typed) {
    const int n = std::atoi(std::string(typed).c_str());
    return std::clamp(n, 1, kMaxCopies);
}

uint16_t print_job(int copies) {
    const app::AppState& s = app::state();
    auto text = platform::HeapBlock::allocate(kTextBufferBytes);
    if (!text) return INKM_ERR_MEMORY;  // nothing printed, and the user is told
    ui::Dialog progress;
    if (!progress.open(ui::make_rect(128, 96, 320, 160))) {
        ui::error_beep();
        return 0;
    }
    const ui::Rect& r = progress.rect;
    ui::StaticText printing_text, hint, line;
    std::string cells(kProgressCells, ' ');
    ui::create(progress, printing_text, r.left + 8, r.top + 10, ui::message(kMsgPrinting));
    ui::create(progress, hint, r.left + 8, r.top + 20, ui::message(kMsgHitEsc));
    ui::create(progress, line, r.left + 8, r.top + 40, cells);
    ui::busy_pointer();

    Output out;
    out.kind = current_kind();
    out.width = s.picture_width;
    out.height = s.picture_height;
    out.bytes_per_row = s.row_length();
    // Only borrowed: the heap block must outlive every call that gets this output.
    out.text = {reinterpret_cast<char*>(text->data()), text->size()};
    // A named string, because the output keeps just a view of the title.
    const std::string title = s.document_name.empty() ? "Untitled" : s.document_name;
    out.title = title;
    // The print service converts PostScript for any printer; the other
    // languages are the printer's own and go as they are.
    const bool postscript = out.kind >= 4 && out.kind < kDriverKind;
    // Must come before begin_output, which may already send bytes to the port.
    platform::begin_printer_job(printer_port(),
                                {title, postscript ? platform::PrinterData::PostScript : platform::PrinterData::Raw});
    uint16_t result = begin_output(out);
    // When the output could not begin, the rows and the ending are skipped, but the port job
    // opened above is still finished below.
    const bool begun = result == 0;
    if (begun) {
        for (int i = 0; i < s.picture_height; ++i) {
            if (const int cell = progress_cell(i, s.picture_height); cell >= 0) {
                cells[static_cast<size_t>(cell)] = kFullBlock;
                ui::draw(line);
            }
            // Takes at most one key per row and drops any other than Esc. An Esc pressed while the
            // port is waiting shows up through job_stopped instead.
            if (ui::key_waiting() && ui::read_key() == ui::kKeyEsc) {
                result = INKM_ERR_CANCELLED;
                break;
            }
            const uint8_t* row = res::fetch_row(i);
            // A row that cannot be fetched ends the job like Esc does, so the printer drops the
            // page and no alert follows.
            if (!row) {
                result = INKM_ERR_CANCELLED;
                break;
            }
            send_row(out, std::span(row, out.bytes_per_row), i);
            // Tested before the port's failure, so a job that is both stopped and failed counts as
            // stopped.
            if (job_stopped()) {
                result = INKM_ERR_CANCELLED;
                break;
            }
            if (port_failed()) {
                result = INKM_ERR_BAD_DEVICE;
                break;
            }
        }
        // A stopped job's ending is the last the port takes, and it waits
        // for nothing: a port that takes no more drops it.
        if (result == INKM_ERR_CANCELLED) platform::cancel_printer_job(printer_port());
        end_output(out, copies, result);
    }
    // A destination that fails at the end (a command that exits non-zero, a
    // job the print service refuses) fails the job as surely as one that
    // failed on the way; Esc while the port finishes still stops it.
    const uint16_t ending = finish_port_job();
    // The earlier result wins: a job cancelled with 6 stays 6 even if finishing the port gives 11.
    if (result == 0) result = ending;
    ui::arrow_pointer();
    progress.close();
    return result;
}

void print_command(int) {
    app::AppState& s = app::state();
    if (!s.picture_open) return;
    // The job reads its rows from image memory, so pending changes have to be stored there first.
    view::write_back_if_dirty();
    uint16_t result = 0;
    bool printed = false;
    {
        ui::Dialog d;
        if (!ui::open_or_beep(d, ui::make_rect(48, 52, 300, 324))) return;
        const ui::Rect& r = d.rect;
        ui::StaticText title, copies_label;
        ui::create(d, title, r.left + 8, r.top + 10, ui::message(kMsgPrint));
        ui::create(d, copies_label, r.left + 8, r.top + 210, ui::message(kMsgCopies));
        // The edit field works on this string, which is read again when Ok is pressed.
        std::string copies_text = "1";
        ui::EditField copies;
        ui::create(d, copies, r.left + 72, r.top + 210, kCopiesFieldCapacity, copies_text, digits_only);
        std::array<ui::CheckBox, kPrinterKinds> kinds;
        for (int i = 0; i < kPrinterKinds; ++i) {
            // If the configuration already holds kind 8 and no driver is loaded, its box is ticked
            // but disabled, and Ok then ends in result 12.
            const uint16_t mask = i == kDriverKind && !printer_driver() ? ui::kDisabled : ui::kEnabled;
            ui::create(d, kinds[static_cast<size_t>(i)], r.left + 8, r.top + 30 + 20 * i, printer_label(i),
                       i == current_kind() ? 1 : 0, mask);
        }
        ui::PushButton ok, cancel;
        ui::create_ok_cancel(d, ok, &cancel);
        ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
            if (flags & ui::kHitCheckBox) {
                ui::CheckBox* c = ui::find_check_box(d, p);
                if (!c) return ui::Step::Beep;
                ui::press_check_box(*c);
                // The nine boxes are one group: the kind pressed is the one ticked.
                for (ui::CheckBox& b : kinds) {
                    b.state = &b == c ? 1 : 0;
                    ui::draw(b);
                }
                // The boxes lie in one array in kind order, so the pointer difference is the kind.
                // It is stored at once, so the choice stays even when the dialog is cancelled.
                app::config().set_word(app::Word::DefaultPrinter, static_cast<uint16_t>(c - kinds.data()));
                return ui::Step::Continue;
            }
            if (flags & ui::kHitEditField) {
                if (ui::EditField* e = ui::find_edit_field(d, p)) {
                    ui::activate_edit_field(*e);
                    // Clicking the field tidies what was typed so far: "050" becomes "50", and a
                    // cursor at 3 is pulled back to 2, the end of the shorter text.
                    copies_text = std::to_string(normalise_copies(copies_text));
                    e->cursor = std::min(e->cursor, static_cast<int>(copies_text.size()));
                    ui::draw(*e);
                }
                return ui::Step::Continue;
            }
            if (!(flags & ui::kHitPushButton)) return ui::Step::Beep;
            ui::PushButton* b = ui::find_push_button(d, p);
            ui::press_button(b);
            if (b == &ok) {
                // Normalised again because the text may have changed since the last click. The job
                // runs with this dialog still open beneath its progress dialog.
                result = print_job(normalise_copies(copies_text));
                printed = true;
                return ui::Step::Close;
            }
            return b == &cancel ? ui::Step::Close : ui::Step::Continue;
        });
        d.close();
    }
    // Drops keys left over from the job before an alert can open, so that they do not answer it.
    platform::bios_flush_keys();
    // The job's result is the user's to know when the printer did not get
    // the picture; a job the user stopped needs no word.
    if (printed && result != 0 && result != INKM_ERR_CANCELLED) ui::report_error(result);
}

}  // namespace printing
