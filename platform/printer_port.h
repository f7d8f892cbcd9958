// The parallel printer ports LPT1-LPT3 and the BIOS printer service over
// them (status, print character). Each port sends its bytes to a host
// destination, set by INKM_LPT1..INKM_LPT3:
//   (unset)    the print service's default destination (CUPS), or the file
//              lptN.prn in the current folder when there is none (no
//              service, or no default printer);
//   cups:NAME  the print service's queue NAME;
//   FILE       a file, appended to (created when missing);
//   DEVICE     a path that exists and is not a regular file (a printer
//              device, a FIFO), written without blocking;
//   |COMMAND   a program that gets the bytes on its standard input, for
//              example "|lp -d QUEUE -o raw". The text is split into words
//              at blanks, '...' and "..." keep blanks in a word, and nothing
//              else is special: no shell runs, nothing is expanded. The
//              program is looked up on the PATH; its standard output goes
//              to /dev/null, its standard error stays the program's.
// The service is found through CUPS's own settings (CUPS_SERVER,
// client.conf); its job talks to it from a thread of its own, so that no
// call into the service can hold the program.
//
// A job is what goes to a port between begin_printer_job and the end of
// finish_printer_job (or cancel_printer_job): the destination opens at the
// job's first status or character and closes at its end. A destination
// that cannot be opened, refuses a byte or takes none for the stall limit
// has failed: the status says so (time-out and I/O error) and the rest of
// the job's bytes are dropped, so no caller waits for ever and none takes a
// failure for success. No call waits longer than a few milliseconds: the
// caller polls, and can stop the job meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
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

// What the print service is told of a job; the other destinations take the
// bytes alone.
enum class PrinterData { Raw, PostScript };
struct PrinterJobInfo {
    std::string title;  // the job's name at the service
    PrinterData data = PrinterData::Raw;
};

// Prefix of a destination that names a print service queue.
inline constexpr std::string_view kPrintServicePrefix = "cups:";

// One job's conversation with the print service, on the job's own thread,
// in this order: find, start, write for every stretch of bytes, finish.
// Any call may block; while one waits on the service it asks keep_waiting
// every few milliseconds and fails once that answers false. A session
// dropped before finish leaves no job at the service.
struct PrintServiceSession {
    enum class Found { Printer, NoDefault, Failed };
    virtual ~PrintServiceSession() = default;
    // The printer `queue` names (empty: the default printer), once it takes
    // jobs; NoDefault when the default is asked for and there is none (or
    // no service).
    virtual Found find(const std::string& queue, std::string& printer, std::string& why) = 0;
    virtual bool start(const std::string& printer, const PrinterJobInfo& info, std::string& why) = 0;
    virtual bool write(std::span<const uint8_t> bytes, std::string& why) = 0;
    virtual bool finish(std::string& why) = 0;
};
using KeepWaiting = std::function<bool()>;
using PrintService = std::function<std::unique_ptr<PrintServiceSession>(KeepWaiting, uint32_t stall_limit_ms)>;

struct PrinterPort {
    std::string destination;  // empty: the service's default, else lptN.prn
    // A destination that takes no byte for this long (real time) has failed.
    uint32_t stall_limit_ms = 15000;
    std::unique_ptr<PrinterStream> stream;  // while a job is under way
    std::string failure;                    // why the last job failed, empty when it did not
    std::string used;                       // where the last job went (a queue, a file, a command)
    PrinterJobInfo job;                     // of the next or current job
    PrintService service;                   // its sessions; empty: CUPS's

    PrinterPort();
    explicit PrinterPort(std::string destination_);
    PrinterPort(PrinterPort&&) noexcept;
    PrinterPort& operator=(PrinterPort&&) noexcept;
    ~PrinterPort();
};

using PrinterPorts = std::array<PrinterPort, kPrinterPortCount>;

// "lpt1.prn" for port 0.
std::string default_printer_destination(int port);
// The ports as INKM_LPT1..INKM_LPT3 set them (unset or empty: the default,
// an empty destination).
PrinterPorts printer_ports_from_environment();

// The words of a "|command" destination (without the bar), split as above.
std::vector<std::string> split_command_words(std::string_view command);

// --- BIOS printer service (interrupt 0x17) on the machine's ports ---
// Tells the port what the next job is (its title and kind of data).
void begin_printer_job(int port, PrinterJobInfo info);
// Service 2: not busy once the port can take a byte; time-out and I/O error
// once the job's destination has failed. A full destination makes it wait a
// few milliseconds before it answers busy.
uint8_t printer_status(int port);
// Service 0: queues the byte for the destination; the status after it.
uint8_t print_character(int port, uint8_t byte);

enum class JobEnd { Pending, Done, Failed };
// Ends the job, a step of a few milliseconds at a time: sends what is
// queued (for at most the stall limit), closes the destination and waits
// for a command to end (as long again, then stops it) or for the service to
// take the job. Pending until then; Failed, with the port's `failure`
// saying why, unless every byte got there and the command exited with
// status 0 (or nothing was sent: nothing opened).
JobEnd finish_printer_job(int port);
// The same, waiting for the end.
bool end_printer_job(int port);
// Stops the job at once: from now on the port never answers busy, and a
// byte it cannot queue is dropped; at its end the destination gets a moment
// to take what is queued (the stopped-job ending of a printer language),
// a command is ended, and the service cancels the job.
void cancel_printer_job(int port);
bool printer_job_cancelled(int port);

}  // namespace platform
