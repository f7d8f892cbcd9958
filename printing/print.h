// Print (File menu): the Print dialog, which chooses the printer kind and
// the copies, and the print job, which walks the picture row by row from
// image memory to the printer with a progress line and stops on Esc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace printing {

void print_command(int item);

// The printer list, as the dialog labels its kinds ("Undefined" for kind 8
// until a printer driver is loaded, then the driver's name).
std::string_view printer_label(int kind);

// Copies as typed: 0 or none gives 1, more than 99 gives 99.
int normalise_copies(std::string_view typed);

// The cell (0-19) of the progress line that row `row` of a picture of
// `height` rows fills with a full block, or -1 when that row fills none:
// with step height / 19 (at least 1), every row that is a multiple of it.
int progress_cell(int row, int height);

// Prints the picture with the configuration block's default printer:
// 0, 6 (stopped with Esc, or a row missing), 7 (no text buffer, or kind 8
// without its band buffer), 12 (kind 8 without a driver), 11 (the printer
// port failed). 0 when the progress dialog cannot open (the error beep
// says so), as nothing was sent.
uint16_t print_job(int copies);

}  // namespace printing
