/*
 * Prints a one-bit picture on the configured port in one of three ways, chosen by the output's
 * kind: 0 to 3 as LaserJet commands, 4 to 7 as PostScript, any other through the registered
 * driver. begin_output comes first, then send_row for the rows from top to bottom, then
 * end_output, which prints the page or drops it; finish_port_job waits for the port to end the
 * job. Text and picture data alike pass through send_byte, where a busy port is waited for and Esc
 * is seen. The page functions don't report a failed send, so port_failed and job_stopped have to
 * be asked.
 */
#include "printing/output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "drivers/sdk/inkm_driver.h"
#include "drivers/sdk/inkm_printer.h"
#include "platform/machine.h"
#include "printing/printer_driver.h"
#include "state/config_block.h"
#include "state/state.h"
#include "ui/input.h"

namespace printing {
namespace {

constexpr int kLaserJetResolution[] = {75, 100, 150, 300};
// Dots per point, roughly the resolutions above over 72: a picture 416 dots wide is 400 points
// wide at kind 4 and 100 at kind 7.
constexpr double kPostScriptDivisor[] = {1.04, 1.39, 2.08, 4.16};
constexpr int kHexBytesPerLine = 32;
constexpr uint32_t kStopPauseMs = 1000;
constexpr uint8_t kCtrlC = 3, kFormFeed = 0x0C;

bool is_laserjet(int kind) { return kind >= 0 && kind < 4; }
bool is_postscript(int kind) { return kind >= 4 && kind < 8; }

// printf into the job's text buffer, then out.
template <typename... Args>
bool send_format(Output& o, const char* format, Args... args) {
    const int n = std::snprintf(o.text.data(), o.text.size(), format, args...);
    if (n < 0) return false;
    // snprintf returns the length of the whole text even when it was cut, so the count is held to
    // what the buffer has, less the closing zero.
    return send_text({o.text.data(), std::min(static_cast<size_t>(n), o.text.size() - 1)});
}

// The comments a spooler reads before the program: what the job is, and
// where the picture lies on the page (the program puts it at 25, 50 points).
void postscript_comments(Output& o, double pixwidth, double pixheight) {
    // Only printable ASCII is kept: a line break in the title would end the comment and turn the
    // rest into program text.
    std::string title;
    for (const char c : o.title)
        if (c >= ' ' && c <= '~') title += c;
    send_text("%!PS-Adobe-3.0\r\n");
    send_text("%%Creator: Inkwellington\r\n");
    send_format(o, "%%%%Title: %s\r\n", title.c_str());
    // Rounded up so the box never cuts the picture: 100 dots at 1.39 end at 96.94 points, written
    // as 97.
    send_format(o, "%%%%BoundingBox: 25 50 %d %d\r\n", static_cast<int>(std::ceil(25 + pixwidth)),
                static_cast<int>(std::ceil(50 + pixheight)));
    send_text("%%Pages: 1\r\n");
    send_text("%%EndComments\r\n");
}

void postscript_program(Output& o) {
    const double d = postscript_divisor(o.kind);
    postscript_comments(o, o.width / d, o.height / d);
    send_format(o, "/bytes %d def\r\n", o.bytes_per_row);
    // The image operator takes whole bytes for each row, so this width counts the padding bits
    // too.
    send_format(o, "/width %d def\r\n", o.bytes_per_row * 8);
    send_format(o, "/height %d def\r\n", o.height);
    send_format(o, "/pixwidth %f def\r\n", o.width / d);
    send_format(o, "/pixheight %f def\r\n", o.height / d);
    // The matrix's negative height turns the picture over: its first row lands at the top, though
    // PostScript counts upwards.
    for (const char* line : {"/picstr bytes string def", "/dopic {", "gsave width height 1",
                             "[width 0 0 height neg 0 height]", "{currentfile picstr readhexstring pop}",
                             "image grestore } def", "/showname {", "/Courier findfont 12 scalefont setfont"}) {
        send_text(line);
        send_text("\r\n");
    }
    send_format(o, "20 20 moveto (%s) show\r\n", "");
    // dopic has to come last, because it reads its hex digits from the file right behind itself,
    // where send_row puts them.
    for (const char* line : {"} def", "showname", "25 50 translate pixwidth pixheight scale", "dopic"}) {
        send_text(line);
        send_text("\r\n");
    }
}

}  // namespace

double postscript_divisor(int kind) { return is_postscript(kind) ? kPostScriptDivisor[kind - 4] : 1.0; }

// A port number out of range in the configuration counts as port 0.
int printer_port() {
    const uint16_t port = app::config().word(app::Word::PrinterPort);
    return port < platform::kPrinterPortCount ? port : 0;
}

bool port_failed() { return platform::printer_status(printer_port()) & platform::kPrinterFailed; }

bool job_stopped() { return platform::printer_job_cancelled(printer_port()); }

// Empties the whole key queue, so other keys pressed meanwhile are lost.
bool esc_read() {
    bool esc = false;
    while (ui::key_waiting())
        if (ui::read_key() == ui::kKeyEsc) esc = true;
    return esc;
}

// Esc only cancels the job; the loop itself ends when the port reports failure or readiness, and
// failure wins if both are set.
bool send_byte(uint8_t byte) {
    const int port = printer_port();
    for (;;) {
        const uint8_t status = platform::printer_status(port);
        if (status & platform::kPrinterFailed) return false;  // the port gives up after its stall limit
        if (status & platform::kPrinterNotBusy) break;
        // A busy port is one the user may give up on; the key check also
        // acts on a termination signal.
        if (esc_read()) platform::cancel_printer_job(port);
    }
    return !(platform::print_character(port, byte) & platform::kPrinterFailed);
}

uint16_t finish_port_job() {
    const int port = printer_port();
    platform::JobEnd end;
    bool stopped = false;
    while ((end = platform::finish_printer_job(port)) == platform::JobEnd::Pending) {
        if (esc_read()) platform::cancel_printer_job(port);
        // Remembered across rounds: a cancel seen while the job was pending is reported even if
        // the port then ends with Done.
        stopped = stopped || platform::printer_job_cancelled(port);
    }
    if (stopped) return INKM_ERR_CANCELLED;
    if (end == platform::JobEnd::Done) return 0;
    std::fprintf(stderr, "Inkwellington: the picture was not printed: %s\n",
                 platform::machine().printers.at(static_cast<size_t>(port)).failure.c_str());
    return INKM_ERR_BAD_DEVICE;
}

// Stops at the first byte refused; those before it have already gone out. No bytes at all counts
// as success.
bool send_bytes(std::span<const uint8_t> bytes) {
    for (const uint8_t b : bytes)
        if (!send_byte(b)) return false;
    return true;
}

bool send_text(std::string_view text) {
    for (const char c : text)
        if (!send_byte(static_cast<uint8_t>(c))) return false;
    return true;
}

// The result tells only of a missing driver or of no memory for its band.
uint16_t begin_output(Output& o) {
    if (is_laserjet(o.kind)) {
        send_text("\033E");
        send_format(o, "\033*t%dR", kLaserJetResolution[o.kind]);
        send_text("\033*p20X");
        send_text("\033*p20Y");
        // The raster starts at the cursor, so the position must be set before this.
        send_text("\033*r1A");
    } else if (is_postscript(o.kind)) {
        postscript_program(o);
    } else {
        const PrinterDriver* driver = printer_driver();
        if (!driver) return INKM_ERR_BAD_DRIVER;
        o.band = platform::HeapBlock::allocate(size_t{driver->band_height} * o.bytes_per_row);
        if (!o.band) return INKM_ERR_MEMORY;
        static const char kEmpty[] = "";
        driver->begin(o.width, o.height, o.bytes_per_row, app::config().bytes.data(), kEmpty);
        // Set bits are white here, so rows never filled print as blank paper.
        std::fill(o.band->span().begin(), o.band->span().end(), 0xFF);
        o.band_rows = 0;
    }
    return 0;
}

void send_row(Output& o, std::span<const uint8_t> row, int index) {
    if (is_laserjet(o.kind)) {
        // The printer takes exactly this many bytes as dots, so the row must be that long or
        // commands and picture get mixed.
        send_format(o, "\033*b%dW", o.bytes_per_row);
        for (const uint8_t b : row)
            if (!send_byte(static_cast<uint8_t>(b ^ 0xFF))) return;  // 1 is a black dot; the row stays
    } else if (is_postscript(o.kind)) {
        for (size_t i = 0; i < row.size(); ++i) {
            send_format(o, "%02.2X", row[i]);
            // An 80-byte row breaks after 32, 64 and 80 bytes. A 64-byte row gets an empty line as
            // well, which readhexstring skips.
            if ((i + 1) % kHexBytesPerLine == 0) send_text("\r\n");
        }
        send_text("\r\n");
    } else if (const PrinterDriver* driver = printer_driver(); driver && o.band) {
        std::copy(row.begin(), row.end(), o.band->data() + size_t{o.bytes_per_row} * o.band_rows);
        ++o.band_rows;
        // The last row sends a band that isn't full. With 100 rows and bands of 32, bands go out
        // after rows 31, 63, 95 and 99, the last with 4 picture rows and 28 white ones.
        if (o.band_rows == driver->band_height || index == o.height - 1) {
            driver->band(o.band->data());
            std::fill(o.band->span().begin(), o.band->span().end(), 0xFF);
            o.band_rows = 0;
        }
    }
}

void end_output(Output& o, int copies, uint16_t result) {
    if (is_laserjet(o.kind)) {
        if (result == 0) {
            send_text("\033*rB");
            // The copy count must precede the form feed, which prints the page.
            send_format(o, "\033&l%uX", static_cast<unsigned>(copies));
            send_byte(kFormFeed);
        } else {
            send_text("\033E");  // the reset drops the page
        }
    } else if (is_postscript(o.kind)) {
        if (result == 0) {
            // showpage reads #copies, so it is set before and put back to 1 after, lest it carry
            // over.
            send_format(o, "/#copies %d def\r\n", copies);
            send_text("showpage\r\n");
            send_text("/#copies 1 def\r\n");
        } else {
            // Two interrupts, a second apart, end the program and drop its page.
            platform::delay_ms(kStopPauseMs);
            send_byte(kCtrlC);
            platform::delay_ms(kStopPauseMs);
            send_byte(kCtrlC);
            platform::delay_ms(kStopPauseMs);
        }
    } else {
        // The driver is finished whatever the result, and the band is freed only afterwards.
        if (const PrinterDriver* driver = printer_driver()) driver->finish();
        o.band.reset();
    }
}

}  // namespace printing

// The service the program offers its printer driver, by C name (here, where
// every program that prints links it).
extern "C" int inkm_host_printer_send(uint16_t port, const uint8_t* bytes, size_t count) {
    // The driver names the port it read from the configuration block, the
    // field the job's port comes from.
    if (static_cast<int>(port) != printing::printer_port()) return INKM_ERR_BAD_DEVICE;
    // Esc works during a driver's sends too, since send_byte polls for it while the port is busy.
    return printing::send_bytes({bytes, count}) ? 0 : INKM_ERR_BAD_DEVICE;
}
