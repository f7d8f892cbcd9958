/*
 * Packs one block of code under names, band heights and entry counts at or just past their limits,
 * and checks either the size and magic of the result or the text of the refusal.
 */
#include "mkres/printer_module.h"

#include <gtest/gtest.h>

namespace {

// What the Print dialog and the band buffer can take is all a packed driver may declare.
TEST(PrinterModule, RefusesWhatTheProgramCannotUse) {
    // The packer copies the code without parsing it, so filler bytes do in place of a real shared
    // object.
    const std::vector<uint8_t> code(64, 0x90);
    const struct {
        const char* what;
        std::string_view name;
        uint16_t band, entries;
        const char* error;  // empty: packed
    } cases[] = {
        {"sound", "ESC/P 24-pin", 24, 3, ""},
        {"23 characters", "ABCDEFGHIJKLMNOPQRSTUVW", 1, 4, ""},
        {"24 characters", "ABCDEFGHIJKLMNOPQRSTUVWX", 24, 3, "1 to 23 characters"},
        {"no name", "", 24, 3, "1 to 23 characters"},
        {"band 0", "P", 0, 3, "1 to 255 rows"},
        {"band 256", "P", 256, 3, "1 to 255 rows"},
        {"two entries", "P", 24, 2, "3 or 4 entries"},
        {"five entries", "P", 24, 5, "3 or 4 entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = mkres::pack_printer_driver(c.name, c.band, c.entries, code, "test");
        if (*c.error == 0) {
            ASSERT_TRUE(r) << r.error;
            // 122 bytes come before the code and a 4-byte checksum after it: 122 + 64 + 4 = 190.
            EXPECT_EQ(r.value->size(), 122 + code.size() + 4);
            EXPECT_EQ(std::string(r.value->begin(), r.value->begin() + 8), "MORWPRDR");
        } else {
            EXPECT_FALSE(r);
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
    }
}

}  // namespace
