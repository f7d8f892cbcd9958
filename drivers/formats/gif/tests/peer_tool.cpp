// The GIF codec on the command line, for peer_check.sh (see
// drivers/support/peer_tool.h for the commands).
#include "drivers/formats/gif/codec.h"
#include "drivers/support/peer_tool.h"

int main(int argc, char** argv) {
    const driver_support::Codec codec{gif_codec::read_header, gif_codec::load_rows, gif_codec::save_rows,
                                      gif_codec::configure, gif_codec::kOptionOffset, 0};
    return driver_support::peer_tool_main(codec, argc, argv);
}
