// Fuzz target for the PBM driver: any bytes a user could hand the program as
// a .PBM file (the checks are in driver_fuzz.h).
#include "drivers/formats/pbm/codec.h"
#include "drivers/formats/pbm/fuzz/driver_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const driver_fuzz::Driver kDriver{&pbm::read_header, &pbm::load_rows, &pbm::save_rows};
    driver_fuzz::run(kDriver, std::span<const uint8_t>(data, size));
    return 0;
}
