// Fuzz target for the PDRV registration: the bytes of a PDRV entry of a
// damaged INKM.RES. A damaged module must be refused before anything of it
// runs: a driver is only ever registered from an entry whose digest holds,
// and then with a band height and a name the Print dialog can use.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/bytes.h"
#include "platform/test_machine.h"
#include "printing/printer_driver.h"
#include "resources/crc32.h"
#include "resources/printer_module.h"
#include "resources/scramble.h"
#include "tests/fuzz/fuzz_check.h"

namespace {
// The digest of the entry as the packer made it: over the plain bytes.
bool digest_holds(std::span<const uint8_t> entry) {
    if (entry.size() < res::kPrinterCodeOffset + res::kPrinterDigestSize) return false;
    std::vector<uint8_t> plain(entry.begin(), entry.end());
    documents::scramble(std::span(plain).subspan(res::kPrinterMagic.size()), documents::scramble_key());
    const size_t digest_at = plain.size() - res::kPrinterDigestSize;
    return le::get32(plain, digest_at) ==
           res::crc32(std::span(plain).subspan(res::kPrinterMagic.size(), digest_at - res::kPrinterMagic.size()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TestMachine machine(platform::DisplayKind::None);
    auto block = platform::HeapBlock::allocate(size);
    if (!block) return 0;
    if (size) std::memcpy(block->data(), data, size);
    const bool registered = printing::register_printer_driver(std::move(*block));
    FUZZ_CHECK(registered == (printing::printer_driver() != nullptr));
    if (registered) {
        FUZZ_CHECK(digest_holds({data, size}));
        const printing::PrinterDriver& d = *printing::printer_driver();
        FUZZ_CHECK(d.band_height >= 1 && d.band_height <= res::kPrinterMaxBandHeight);
        FUZZ_CHECK(d.name.size() < res::kPrinterNameField);
        FUZZ_CHECK(d.begin && d.band && d.finish);
    }
    printing::unload_printer_driver();
    return 0;
}
