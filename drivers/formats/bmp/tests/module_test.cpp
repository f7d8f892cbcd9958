// The built BMP module, loaded as the program loads a driver: its size, its
// symbols and information, and a save, read header and load through the
// entry table.
#include <gtest/gtest.h>

#include "drivers/formats/pbm/tests/bitmap_support.h"

namespace {

TEST(BmpModule, LoadsAndServesItsEntries) { bitmap_test::check_module(BMP_MODULE_PATH, "BMP", "PIC.BMP"); }

}  // namespace
