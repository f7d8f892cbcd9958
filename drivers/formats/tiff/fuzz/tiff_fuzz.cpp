// Fuzz target for the TIFF codec: any bytes a user could hand the program
// as a .TIF file (the checks are those of every whole-file codec).
#include "drivers/formats/tiff/codec.h"
#include "drivers/support/codec_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const driver_support::Codec codec{tiff_codec::read_header, tiff_codec::load_rows, tiff_codec::save_rows,
                                                tiff_codec::configure, tiff_codec::kOptionOffset, tiff_codec::kNoCompression};
    driver_support::fuzz_codec(codec, std::span<const uint8_t>(data, size));
    return 0;
}
