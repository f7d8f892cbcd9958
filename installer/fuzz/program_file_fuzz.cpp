// Fuzz target for the installer's search of the program file for its
// configuration block: the section headers of whatever file is called inkm
// reach it. It must answer, never read past the bytes, and a block it finds
// must lie wholly inside them.
#include <cstdint>
#include <span>

#include "installer/program_file.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> elf(data, size);
    const auto at = inst::find_block(elf);
    if (at) {
        FUZZ_CHECK(*at <= size && size - *at >= app::kConfigSize);
        (void)inst::check_block(elf.subspan(*at, app::kConfigSize));
    }
    FUZZ_CHECK(inst::find_block(elf) == at);
    return 0;
}
