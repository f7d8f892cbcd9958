// The MacPaint codec on the command line, for peer_check.sh (see
// drivers/support/peer_tool.h for the commands).
#include "drivers/formats/macpaint/codec.h"
#include "drivers/support/peer_tool.h"

int main(int argc, char** argv) {
    const driver_support::Codec codec{macpaint::read_header, macpaint::load_rows, macpaint::save_rows,
                                      macpaint::configure, macpaint::kConfigMacbinaryOption, 0};
    return driver_support::peer_tool_main(codec, argc, argv);
}
