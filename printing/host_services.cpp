// The service the program offers its printer driver, by C name.
#include "drivers/sdk/inkm_driver.h"
#include "drivers/sdk/inkm_printer.h"
#include "platform/machine.h"
#include "printing/output.h"

extern "C" int inkm_host_printer_send(uint16_t port, const uint8_t* bytes, size_t count) {
    // The driver names the port it read from the configuration block; the
    // one the job is on is the same field.
    if (port >= platform::kPrinterPortCount || static_cast<int>(port) != printing::printer_port())
        return INKM_ERR_BAD_DEVICE;
    return printing::send_bytes({bytes, count}) ? 0 : INKM_ERR_BAD_DEVICE;
}
