// The ESC/P 24-pin printer driver module: the encoder behind the printer
// entry table. The program calls begin, a band at a time, and finish; the
// bytes go out through the program's printer port on the port the
// configuration block names.
#include <cstring>

#include "drivers/sdk/inkm_printer.h"
#include "escp24.h"

namespace {

struct Job {
    uint16_t width = 0, bytes_per_row = 0, port = 0;
    bool failed = false;  // the port gave up: nothing more is sent
};
Job g_job;

void send(const std::vector<uint8_t>& bytes) {
    if (!inkm_host_printer_send) g_job.failed = true;
    if (!g_job.failed) g_job.failed = inkm_host_printer_send(g_job.port, bytes.data(), bytes.size()) != 0;
}

void begin(uint16_t width, uint16_t, uint16_t bytes_per_row, const uint8_t* config, const char*) {
    g_job = Job{width, bytes_per_row, 0, false};
    if (config) g_job.port = static_cast<uint16_t>(config[INKM_CONFIG_PRINTER_PORT] | config[INKM_CONFIG_PRINTER_PORT + 1] << 8);
    send(escp24::page_start());
}

void print_band(const uint8_t* rows) {
    const size_t size = size_t{escp24::kBandHeight} * g_job.bytes_per_row;
    send(escp24::band({rows, size}, g_job.width, g_job.bytes_per_row));
}

void finish() { send(escp24::page_end()); }

}  // namespace

extern "C" {

INKM_PRINTER_EXPORT extern const InkmPrinterInfo inkm_printer_info;
INKM_PRINTER_EXPORT extern const InkmPrinterEntry inkm_printer_entries[];

const InkmPrinterInfo inkm_printer_info = {"ESC/P 24-pin", escp24::kBandHeight, 3};

const InkmPrinterEntry inkm_printer_entries[] = {
    reinterpret_cast<InkmPrinterEntry>(static_cast<InkmPrinterBegin>(&begin)),
    reinterpret_cast<InkmPrinterEntry>(static_cast<InkmPrinterBand>(&print_band)),
    reinterpret_cast<InkmPrinterEntry>(static_cast<InkmPrinterFinish>(&finish)),
};

}  // extern "C"
