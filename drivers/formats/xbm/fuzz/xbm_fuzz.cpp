// Fuzz target for the XBM driver: any bytes a user could hand the program as
// a .XBM file (the checks are in driver_fuzz.h).
#include "drivers/formats/xbm/codec.h"
#include "drivers/formats/pbm/fuzz/driver_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const driver_fuzz::Driver kDriver{&xbm::read_header, &xbm::load_rows, &xbm::save_rows};
    driver_fuzz::run(kDriver, std::span<const uint8_t>(data, size));
    return 0;
}
