// The built module as the program meets it: loaded from its file, its two
// symbols looked up and its entries called by number, the configuration
// block first.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "drivers/formats/macpaint/codec.h"
#include "drivers/support/test_support.h"
#include "platform/modules.h"

namespace {

using namespace driver_test;

// The registry keeps this many characters of a description.
constexpr size_t kRegistryDescription = 24;

// Needs the built module on disk at MACPAINT_MODULE_PATH: file_size throws if it is missing, which
// fails the test before the size is compared.
TEST(MacPaintModule, IsWellUnderAResourcesSize) {
    const uintmax_t size = std::filesystem::file_size(MACPAINT_MODULE_PATH);
    EXPECT_LT(size, INKM_MODULE_SIZE_LIMIT) << MACPAINT_MODULE_PATH;
}

TEST(MacPaintModule, EntriesConfigureSaveAndLoad) {
    std::string why;
    auto module = platform::Module::load_file(MACPAINT_MODULE_PATH, why);
    ASSERT_TRUE(module) << why;
    const auto* info = static_cast<const InkmDriverInfo*>(module->symbol(INKM_DRIVER_INFO_SYMBOL));
    const auto* entries = static_cast<const InkmEntry*>(module->symbol(INKM_DRIVER_ENTRIES_SYMBOL));
    ASSERT_TRUE(info);
    ASSERT_TRUE(entries);
    // Cutting to 24 characters first means the name and the size must both fall in the part the
    // registry keeps, not merely somewhere in the full description.
    EXPECT_STREQ(info->extension, "MAC");
    // What the File type dialog shows must tell of the fixed size.
    const std::string shown = std::string(info->description).substr(0, kRegistryDescription);
    EXPECT_NE(shown.find("MacPaint"), std::string::npos);
    EXPECT_NE(shown.find("576x720"), std::string::npos) << shown;
    // An assertion, because entries[3] below is read without any other bounds check.
    ASSERT_EQ(info->entry_count, 4);
    // The C++ name of macpaint::read_header must not be exported; the entry is reachable through
    // the table alone.
    EXPECT_EQ(module->symbol("_ZN8macpaint11read_headerEPhPKc"), nullptr);

    // The casts are unchecked, so the order matters: read header, load rows, save rows, configure.
    const auto read_header = reinterpret_cast<InkmReadHeader>(entries[0]);
    const auto load_rows = reinterpret_cast<InkmLoadRows>(entries[1]);
    const auto save_rows = reinterpret_cast<InkmSaveRows>(entries[2]);
    const auto configure = reinterpret_cast<InkmConfigure>(entries[3]);

    const Picture picture{"#...........#", ".#.#.#.#.#.#.", "######.######"};
    TempDir dir;
    const std::string path = dir.path("PIC.MAC");
    // Both passes write the same path, so the second also shows that a save replaces an earlier
    // file.
    for (const uint16_t option : std::array<uint16_t, 2>{0, 2}) {
        const auto block = config_with(macpaint::kConfigMacbinaryOption, option);
        // The option has to be set before the save, since it decides how the file begins.
        configure(block.data(), block.size());
        auto saved = save_record(13, 3);
        Feeder feeder{rows_of(picture), {}, -1};
        const InkmRowSource source = feeder.source();
        ASSERT_EQ(save_rows(saved.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_OK);
        const Bytes file = read_file(path);
        // Stops the test before the iterator ranges below could run past a short file.
        ASSERT_GT(file.size(), 128u);
        if (option == 0)
            EXPECT_EQ(std::string(file.begin() + 65, file.begin() + 69), "PNTG");
        else
            EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{0, 0, 0, 2}));

        Record record{};
        ASSERT_EQ(read_header(record.data(), path.c_str()), INKM_OK);
        EXPECT_EQ(le::get16(record, INKM_INFO_WIDTH), 576);
        EXPECT_EQ(le::get16(record, INKM_INFO_HEIGHT), 720);
        EXPECT_EQ(le::get16(record, INKM_INFO_BITS_PER_PIXEL), 1);
        Collector rows;
        rows.row_size = 72;
        const InkmRowSink sink = rows.sink();
        ASSERT_EQ(load_rows(record.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE), INKM_OK);
        // The 13x3 picture comes back on the full page: 720 rows of 576 / 8 = 72 bytes.
        EXPECT_EQ(rows.rows, rows_of(picture, 576, 720));
    }
}

}  // namespace
