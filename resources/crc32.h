// CRC-32 (the polynomial of zip and PNG, reflected, 0xEDB88320), the digest
// mkres records after each driver module and the loader checks before the
// module is handed to the dynamic loader. It catches every single flipped
// bit and every burst of up to 32 bits, which is the damage a copy or a disk
// does to a file.
#pragma once

#include <cstdint>
#include <span>

namespace res {

uint32_t crc32(std::span<const uint8_t> bytes);

}  // namespace res
