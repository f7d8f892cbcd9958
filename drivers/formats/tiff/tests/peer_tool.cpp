// The TIFF codec on the command line, for peer_check.sh (see
// drivers/support/peer_tool.h for the commands).
#include "drivers/formats/tiff/codec.h"
#include "drivers/support/peer_tool.h"

int main(int argc, char** argv) {
    const driver_support::Codec codec{tiff_codec::read_header, tiff_codec::load_rows, tiff_codec::save_rows,
                                      tiff_codec::configure, tiff_codec::kOptionOffset, 0};
    return driver_support::peer_tool_main(codec, argc, argv);
}
