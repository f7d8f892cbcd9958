// A codec that reads and writes whole files by path, as the test tools and
// fuzz harnesses of the drivers see it: its three calls, its configure call
// and where its save option sits in the configuration block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/sdk/inkm_driver.h"

namespace driver_support {

struct Codec {
    InkmReadHeader read_header;
    InkmLoadRows load_rows;
    InkmSaveRows save_rows;
    InkmConfigure configure;
    size_t option_offset;   // of the save option word
    uint16_t option_value;  // a value of it worth trying (fuzzing)
};

}  // namespace driver_support
