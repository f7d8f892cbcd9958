// The parallel printer ports LPT1-LPT3 and the BIOS printer service over
// them (status, print character). Each port sends its bytes to a host
// destination, set by INKM_LPT1..INKM_LPT3:
//   FILE       a file, appended to (created when missing);
//   DEVICE     a path that exists and is not a regular file (a printer
//              device, a FIFO), written without blocking;
//   |COMMAND   a program that gets the bytes on its standard input, for
//              example "|lp -d QUEUE -o raw". The text is split into words
//              at blanks, '...' and "..." keep blanks in a word, and nothing
//              else is special: no shell runs, nothing is expanded. The
//              program is looked up on the PATH; its standard output goes
//              to /dev/null, its standard error stays the program's.
// The default is the file lptN.prn in the current folder.
//
// A job is what goes to a port between two end_printer_job calls: the
// destination opens at the job's first status or character and closes at
// its end. A destination that cannot be opened, refuses a byte or takes
// none for the stall limit has failed: the status says so (time-out and I/O
// error) and the rest of the job's bytes are dropped, so no caller waits for
// ever and none takes a failure for success.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The bits of the BIOS printer status byte.
enum PrinterStatusBit : uint8_t {
    kPrinterTimeOut = 0x01,
    kPrinterIoError = 0x08,
    kPrinterSelected = 0x10,
    kPrinterOutOfPaper = 0x20,
    kPrinterAcknowledge = 0x40,
    kPrinterNotBusy = 0x80,
};
inline constexpr uint8_t kPrinterFailed = kPrinterTimeOut | kPrinterIoError;

inline constexpr int kPrinterPortCount = 3;

struct PrinterStream;  // the open destination of a job

struct PrinterPort {
    std::string destination;
    // A destination that takes no byte for this long (real time) has failed.
    uint32_t stall_limit_ms = 15000;
    std::unique_ptr<PrinterStream> stream;  // while a job is under way
    std::string failure;                    // why the last job failed, empty when it did not

    PrinterPort();
    explicit PrinterPort(std::string destination_);
    PrinterPort(PrinterPort&&) noexcept;
    PrinterPort& operator=(PrinterPort&&) noexcept;
    ~PrinterPort();
};

using PrinterPorts = std::array<PrinterPort, kPrinterPortCount>;

// "lpt1.prn" for port 0.
std::string default_printer_destination(int port);
// The ports as INKM_LPT1..INKM_LPT3 set them (unset or empty: the default).
PrinterPorts printer_ports_from_environment();

// The words of a "|command" destination (without the bar), split as above.
std::vector<std::string> split_command_words(std::string_view command);

// --- BIOS printer service (interrupt 0x17) on the machine's ports ---
// Service 2: not busy once the port can take a byte; time-out and I/O error
// once the job's destination has failed. A full destination makes it wait a
// few milliseconds before it answers busy.
uint8_t printer_status(int port);
// Service 0: queues the byte for the destination; the status after it.
uint8_t print_character(int port, uint8_t byte);
// Ends the job: sends what is queued (waiting at most the stall limit),
// closes the destination and, for a command, waits for it (as long again,
// then stops it). True when every byte of the job got there and the command
// exited with status 0 (or nothing was sent); otherwise the port's
// `failure` says why.
bool end_printer_job(int port);

}  // namespace platform
