// Packing a printer-driver module (a shared object) as a PDRV resource.
#pragma once

#include <string_view>

#include "mkres/encode.h"

namespace mkres {

// The resource for a module file: magic, entry table, the band height and
// name the module declares, the shared object, and the CRC-32 of all of it
// after the magic; the module's bytes are scrambled.
Result<Bytes> encode_printer_module(const Source& src);

// The same from the parts (used by the above and by tests).
Result<Bytes> pack_printer_driver(std::string_view printer_name, uint16_t band_height, uint16_t entry_count,
                                  std::span<const uint8_t> code, std::string_view name);

}  // namespace mkres
