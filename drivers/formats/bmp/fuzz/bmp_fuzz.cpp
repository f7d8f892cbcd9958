// Fuzz target for the BMP driver: any bytes a user could hand the program as
// a .BMP file (the checks are in driver_fuzz.h).
#include "drivers/formats/bmp/codec.h"
#include "drivers/formats/pbm/fuzz/driver_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const driver_fuzz::Driver kDriver{&bmp::read_header, &bmp::load_rows, &bmp::save_rows};
    driver_fuzz::run(kDriver, std::span<const uint8_t>(data, size));
    return 0;
}
