// Fuzz target for the reader of a driver module's symbol table: the bytes of
// an IFMT entry of a damaged INKM.RES reach it before anything is loaded.
// It must answer, never read past the bytes, and answer the same twice.
#include <cstdint>
#include <span>

#include "drivers/sdk/inkm_driver.h"
#include "platform/modules.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> elf(data, size);
    const auto first = platform::Module::symbol_size(elf, INKM_DRIVER_ENTRIES_SYMBOL);
    const auto again = platform::Module::symbol_size(elf, INKM_DRIVER_ENTRIES_SYMBOL);
    FUZZ_CHECK(first == again);
    (void)platform::Module::symbol_size(elf, "inkm_driver_info");
    return 0;
}
