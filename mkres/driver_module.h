// Packing a format-driver module (a shared object) as an IFMT resource.
#pragma once

#include <string_view>

#include "mkres/encode.h"

namespace mkres {

// The resource for a module file: magic, entry table, the extension and
// description the module declares, the shared object, and the CRC-32 of all
// of it after the magic; everything after the magic is scrambled.
Result<Bytes> encode_driver_module(const Source& src);

// The same from the parts (used by the above and by tests).
Result<Bytes> pack_driver(std::string_view extension, std::string_view description, uint16_t entry_count,
                          std::span<const uint8_t> code, std::string_view name);

// Ends a packed module (format or printer driver) whose last 4 bytes are
// room for its digest: the CRC-32 of everything after its `magic_size`-byte
// magic up to the digest, so that a damaged entry table is refused as surely
// as damaged code; then everything after the magic is scrambled.
void seal_module(Bytes& out, size_t magic_size);

}  // namespace mkres
