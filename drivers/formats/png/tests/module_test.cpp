// The built module as the program meets it: loaded from its file, its two
// symbols looked up and its entries called by number.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "inkm_driver.h"
#include "platform/bytes.h"
#include "platform/modules.h"

namespace {

namespace fs = std::filesystem;

TEST(PngModule, IsWellUnderAResourcesSize) {
    // The size call throws when the module file is missing, so the test fails then too.
    EXPECT_LT(fs::file_size(INKM_PNG_MODULE), INKM_MODULE_SIZE_LIMIT);
}

// Saving comes first because the header and row reads below work on the file it makes.
TEST(PngModule, EntriesSaveAndLoadAPicture) {
    std::string why;
    auto module = platform::Module::load_file(INKM_PNG_MODULE, why);
    ASSERT_TRUE(module) << why;
    const auto* info = static_cast<const InkmDriverInfo*>(module->symbol(INKM_DRIVER_INFO_SYMBOL));
    const auto* entries = static_cast<const InkmEntry*>(module->symbol(INKM_DRIVER_ENTRIES_SYMBOL));
    // Both pointers are dereferenced below, so a missing symbol has to end the test here.
    ASSERT_TRUE(info && entries);
    EXPECT_STREQ(info->extension, "PNG");
    EXPECT_LE(std::strlen(info->description), size_t{INKM_DRIVER_DESCRIPTION_SHOWN});
    EXPECT_NE(std::strstr(info->description, "PNG"), nullptr);
    // Indexes 0 to 2 are read next, so a shorter table must stop the test.
    ASSERT_GE(info->entry_count, 3);
    // The casts tie each position to a signature; the compiler can't notice a wrong pairing.
    const auto read_header = reinterpret_cast<InkmReadHeader>(entries[0]);
    const auto load_rows = reinterpret_cast<InkmLoadRows>(entries[1]);
    const auto save_rows = reinterpret_cast<InkmSaveRows>(entries[2]);

    // 10 x 3: a black frame around white, padding bits white.
    const std::vector<std::vector<uint8_t>> rows{{0x00, 0x3F}, {0x7F, 0xBF}, {0x00, 0x3F}};
    uint8_t record[INKM_INFO_SIZE] = {};
    const std::span<uint8_t> rec(record);
    le::put16(rec, INKM_INFO_WIDTH, 10);
    le::put16(rec, INKM_INFO_HEIGHT, 3);
    // Ten one-bit pixels take (10 + 7) / 8 = 2 bytes, leaving six padding bits in the second.
    le::put16(rec, INKM_INFO_BYTES_PER_ROW, 2);
    le::put16(rec, INKM_INFO_BITS_PER_PIXEL, 1);
    const std::string path =
        (fs::temp_directory_path() / ("inkm_png_module_" + std::to_string(::getpid()) + ".png")).string();
    // The lambda captures nothing, so it converts to a plain function pointer and gets the rows
    // through ctx.
    InkmRowSource source{[](void* ctx, uint16_t i) -> const uint8_t* {
                             auto* r = static_cast<const std::vector<std::vector<uint8_t>>*>(ctx);
                             return i < r->size() ? (*r)[i].data() : nullptr;
                         },
                         const_cast<std::vector<std::vector<uint8_t>>*>(&rows)};
    ASSERT_EQ(save_rows(record, path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_OK);

    uint8_t header[INKM_INFO_SIZE];
    // A non-zero fill shows that the values checked below were written by the call.
    std::memset(header, 0xCC, sizeof header);
    ASSERT_EQ(read_header(header, path.c_str()), INKM_OK);
    EXPECT_EQ(le::get16(header, INKM_INFO_WIDTH), 10);
    EXPECT_EQ(le::get16(header, INKM_INFO_HEIGHT), 3);
    EXPECT_EQ(le::get16(header, INKM_INFO_BITS_PER_PIXEL), 1);

    std::vector<std::vector<uint8_t>> got;
    // Each row is copied during the call, and the non-zero return asks for the next one.
    InkmRowSink sink{[](void* ctx, const uint8_t* row, uint16_t) -> uint16_t {
                         static_cast<std::vector<std::vector<uint8_t>>*>(ctx)->emplace_back(row, row + 2);
                         return 1;
                     },
                     &got};
    EXPECT_EQ(load_rows(header, path.c_str(), &sink, INKM_FLAGS_PICTURE), INKM_OK);
    // Whole bytes are compared, so padding must come back white: 0xBF is pixel 8 white, pixel 9
    // black, then six ones.
    EXPECT_EQ(got, rows);
    fs::remove(path);
}

}  // namespace
