// The built module, loaded as the program loads a driver: its symbols, its
// information, and a save, read header and load through the entry table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "drivers/formats/pcx/test_support.h"
#include "platform/modules.h"

namespace {

using namespace pcx_test;

// The size must stay strictly below the limit; a module of exactly that size fails.
TEST(PcxModule, FitsInAResource) {
    const uintmax_t size = std::filesystem::file_size(PCX_MODULE_PATH);
    EXPECT_LT(size, INKM_MODULE_SIZE_LIMIT) << PCX_MODULE_PATH;
}

TEST(PcxModule, EntriesSaveAndLoadAPicture) {
    std::string why;
    // The information, the entry table and the functions called below lie inside the loaded
    // module, so it has to stay loaded until the last call.
    auto module = platform::Module::load_file(PCX_MODULE_PATH, why);
    ASSERT_TRUE(module) << why;
    const auto* info = static_cast<const InkmDriverInfo*>(module->symbol(INKM_DRIVER_INFO_SYMBOL));
    const auto* entries = static_cast<const InkmEntry*>(module->symbol(INKM_DRIVER_ENTRIES_SYMBOL));
    ASSERT_TRUE(info);
    ASSERT_TRUE(entries);
    EXPECT_STREQ(info->extension, "PCX");
    EXPECT_GT(std::strlen(info->description), 0u);
    EXPECT_LE(std::strlen(info->description), size_t{INKM_DRIVER_DESCRIPTION_SHOWN});
    EXPECT_EQ(info->entry_count, 3);
    // Nothing but the two symbols is exported.
    EXPECT_EQ(module->symbol("_ZN3pcx11read_headerEPhPKc"), nullptr);

    // The table's order is fixed: read header, load, save. The casts hide the real signatures from
    // the compiler, so a swapped entry would still build and be called with the wrong arguments.
    const auto read_header = reinterpret_cast<InkmReadHeader>(entries[0]);
    const auto load_rows = reinterpret_cast<InkmLoadRows>(entries[1]);
    const auto save_rows = reinterpret_cast<InkmSaveRows>(entries[2]);

    const Picture picture{"#...........#", ".#.#.#.#.#.#.", "######.######"};
    TempDir dir;
    const std::string path = dir.path("PIC.PCX");
    auto saved = save_record(13, 3);
    Feeder feeder{rows_of(picture), {}, -1};
    const InkmRowSource source = feeder.source();
    ASSERT_EQ(save_rows(saved.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_OK);

    // A fresh record, so the sizes checked below can only come from the file and not from the
    // record used to save it.
    std::array<uint8_t, INKM_INFO_SIZE> record{};
    ASSERT_EQ(read_header(record.data(), path.c_str()), INKM_OK);
    EXPECT_EQ(le::get16(record, INKM_INFO_WIDTH), 13);
    EXPECT_EQ(le::get16(record, INKM_INFO_HEIGHT), 3);
    EXPECT_EQ(le::get16(record, INKM_INFO_BITS_PER_PIXEL), 1);
    Collector rows;
    // Thirteen pixels take two bytes per row. It is set by hand here and must agree with the width
    // of the picture.
    rows.row_size = 2;
    const InkmRowSink sink = rows.sink();
    ASSERT_EQ(load_rows(record.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE), INKM_OK);
    EXPECT_EQ(rows.rows, rows_of(picture));
}

}  // namespace
