// What a print job sends for each printer kind, and the port routine every
// byte leaves through. A job calls begin, send row for every row from the
// top, and end, in that order.
//
//   kinds 0-3  HP LaserJet raster graphics at 75, 100, 150 or 300 dpi
//   kinds 4-7  a PostScript program with the picture as hexadecimal image
//              data, scaled for 75, 100, 150 or 300 dpi
//   kind 8     the printer driver module, a band of rows at a time
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/heap.h"

namespace printing {

inline constexpr int kPrinterKinds = 9;
inline constexpr int kDriverKind = 8;
inline constexpr size_t kTextBufferBytes = 4096;

// The divisor that turns a PostScript kind's pixel counts into points.
double postscript_divisor(int kind);

// --- The port routine, on the configuration block's printer port ---
// Waits while the printer is busy, then prints the byte; false once the
// port has failed (the byte and every later one of the job are dropped).
// While it waits, Esc stops the job (the port then drops what it cannot
// take at once, see job_stopped) and a termination signal is acted on.
bool send_byte(uint8_t byte);
bool send_bytes(std::span<const uint8_t> bytes);
bool send_text(std::string_view text);
// The port's failure, from the printer's status.
bool port_failed();
// The configured port, 0-2 (LPT1-LPT3); another value of the field means LPT1.
int printer_port();
// Esc was pressed while the port waited: the job is stopped.
bool job_stopped();
// Reads the keys waiting; true when one is Esc (the others are dropped).
bool esc_read();
// Ends the job at the port, waiting for it as send_byte does: 0, 6 when
// Esc stopped the job, or 11 when the destination failed (the reason is
// then on standard error).
uint16_t finish_port_job();

// One job's output.
struct Output {
    int kind = 0;
    uint16_t width = 0, height = 0, bytes_per_row = 0;  // the picture's stored width, a multiple of 8
    std::span<char> text;  // the job's text buffer
    // Kind 8: band height x bytes per row, white where no row is yet.
    std::optional<platform::HeapBlock> band;
    int band_rows = 0;
    std::string_view title;  // the picture's name, for the PostScript comments
};

// The job's result: 0, or for kind 8 12 (no driver) or 7 (no band buffer),
// when nothing is sent.
uint16_t begin_output(Output& o);
void send_row(Output& o, std::span<const uint8_t> row, int index);
// `result` 0 ends the page (with the copies); any other (6 when stopped)
// makes the printer drop it.
void end_output(Output& o, int copies, uint16_t result);

}  // namespace printing
