// The printer driver: the module of INKM.RES's PDRV resource (its layout in
// resources/printer_module.h), registered during the start-up walk and kept
// for the whole run. At most one is loaded: each PDRV entry the walk meets
// replaces the one before, so the file's last entry decides, and a damaged
// last entry leaves the program without a driver.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "drivers/sdk/inkm_printer.h"
#include "platform/heap.h"
#include "resources/loading.h"

namespace printing {

// A loaded driver's three called entries, its band height and its name.
struct PrinterDriver {
    InkmPrinterBegin begin = nullptr;
    InkmPrinterBand band = nullptr;
    InkmPrinterFinish finish = nullptr;
    uint16_t band_height = 0;
    std::string name;
};

// The loaded driver, or null.
const PrinterDriver* printer_driver();
void unload_printer_driver();

// The start-up walk's row for PDRV entries.
res::ConsumerRow printer_driver_consumer();

// Registers the driver of a PDRV entry's bytes (the whole entry, magic
// first, in a block of the heap that the driver keeps while it is loaded).
// Frees the driver loaded before in any case; false, and no driver, when the
// magic, the digest, the band height, the name or the entry table is wrong
// or the module does not load. Nothing of a refused module runs.
bool register_printer_driver(platform::HeapBlock entry);

// For tests of the print job: a driver of functions in the test itself.
void set_printer_driver_for_test(const PrinterDriver& driver);

}  // namespace printing
