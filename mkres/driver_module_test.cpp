#include "mkres/driver_module.h"

#include <gtest/gtest.h>

namespace {

// The File type dialog shows 24 characters of a description: a driver whose
// label would be cut is refused when it is packed.
TEST(DriverModule, RefusesADescriptionTheFileTypeDialogWouldCut) {
    const std::vector<uint8_t> code(64, 0x90);
    const struct {
        const char* what;
        std::string_view extension, description;
        const char* error;  // empty: packed
    } cases[] = {
        {"24 characters", "PCX", "ABCDEFGHIJKLMNOPQRSTUVWX", ""},
        {"25 characters", "PCX", "ABCDEFGHIJKLMNOPQRSTUVWXY", "has 25 characters, at most 24 are shown"},
        {"63 characters", "PCX", std::string_view("Portable Network Graphics (PNG) and a great deal more text here"),
         "at most 24"},
        {"a two-letter extension", "PC", "PC Paintbrush (PCX)", "three characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = mkres::pack_driver(c.extension, c.description, 3, code, "test");
        if (*c.error == 0) {
            ASSERT_TRUE(r) << r.error;
            // The description stands whole at 58, NUL-terminated.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.value->data() + 58)), c.description);
        } else {
            EXPECT_FALSE(r);
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
    }
}

}  // namespace
