// The built XBM module, loaded as the program loads a driver: its size, its
// symbols and information, and a save, read header and load through the
// entry table.
#include <gtest/gtest.h>

#include "drivers/formats/pbm/tests/bitmap_support.h"

namespace {

TEST(XbmModule, LoadsAndServesItsEntries) { bitmap_test::check_module(XBM_MODULE_PATH, "XBM", "PIC.XBM"); }

}  // namespace
