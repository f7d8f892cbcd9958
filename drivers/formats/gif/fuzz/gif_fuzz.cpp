// Fuzz target for the GIF codec: any bytes a user could hand the program
// as a .GIF file (the checks are those of every whole-file codec).
#include "drivers/formats/gif/codec.h"
#include "drivers/support/codec_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const driver_support::Codec codec{gif_codec::read_header, gif_codec::load_rows, gif_codec::save_rows,
                                                gif_codec::configure, gif_codec::kOptionOffset, gif_codec::kGif87a};
    driver_support::fuzz_codec(codec, std::span<const uint8_t>(data, size));
    return 0;
}
