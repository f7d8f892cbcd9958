// The IFF/LBM codec on the command line, for peer_check.sh (see
// drivers/support/peer_tool.h for the commands).
#include "drivers/formats/ilbm/codec.h"
#include "drivers/support/peer_tool.h"

int main(int argc, char** argv) {
    const driver_support::Codec codec{ilbm::read_header, ilbm::load_rows, ilbm::save_rows,
                                      ilbm::configure, ilbm::kConfigIlbmOption, 0};
    return driver_support::peer_tool_main(codec, argc, argv);
}
