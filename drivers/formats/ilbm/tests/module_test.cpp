// The two built modules as the program meets them: loaded from their files,
// their two symbols looked up and their entries called by number, the
// configuration block first.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "drivers/formats/ilbm/codec.h"
#include "drivers/support/test_support.h"
#include "platform/modules.h"

namespace {

using namespace driver_test;

// The registry keeps this many characters of a description.
constexpr size_t kRegistryDescription = 24;

struct ModuleCase {
    const char* name;
    const char* path;
    const char* extension;
};
void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }

// The parameter is one built module, so both tests below run once for the LBM file and once for
// the IFF file.
class IlbmModule : public testing::TestWithParam<ModuleCase> {};

TEST_P(IlbmModule, IsWellUnderAResourcesSize) {
    EXPECT_LT(std::filesystem::file_size(GetParam().path), INKM_MODULE_SIZE_LIMIT) << GetParam().path;
}

// Goes through the exported symbols alone, as a host would. `info` and `entries` point into the
// loaded module, so `module` stays in scope until the last entry call.
TEST_P(IlbmModule, EntriesConfigureSaveAndLoad) {
    const auto& c = GetParam();
    std::string why;
    auto module = platform::Module::load_file(c.path, why);
    ASSERT_TRUE(module) << why;
    const auto* info = static_cast<const InkmDriverInfo*>(module->symbol(INKM_DRIVER_INFO_SYMBOL));
    const auto* entries = static_cast<const InkmEntry*>(module->symbol(INKM_DRIVER_ENTRIES_SYMBOL));
    ASSERT_TRUE(info);
    ASSERT_TRUE(entries);
    EXPECT_STREQ(info->extension, c.extension);
    EXPECT_LE(std::strlen(info->description), kRegistryDescription) << "shown whole";
    EXPECT_NE(std::strstr(info->description, "ILBM"), nullptr);
    ASSERT_EQ(info->entry_count, 4);
    // This is the mangled name of ilbm::read_header(uint8_t*, const char*). It must stay hidden,
    // since the two exported tables are the module's interface. The string has to follow that
    // signature, or the lookup finds nothing for the wrong reason.
    EXPECT_EQ(module->symbol("_ZN4ilbm11read_headerEPhPKc"), nullptr);

    // The table holds untyped entries, so index and cast must agree with its order: header, load,
    // save, configure. A call through the wrong type is undefined.
    const auto read_header = reinterpret_cast<InkmReadHeader>(entries[0]);
    const auto load_rows = reinterpret_cast<InkmLoadRows>(entries[1]);
    const auto save_rows = reinterpret_cast<InkmSaveRows>(entries[2]);
    const auto configure = reinterpret_cast<InkmConfigure>(entries[3]);

    const Picture picture{"#...........#", ".#.#.#.#.#.#.", "######.######"};
    TempDir dir;
    const std::string path = dir.path(std::string("PIC.") + c.extension);
    // Both options go through the same loaded module and the same path, so the second pass also
    // shows that a new configuration replaces the earlier one and that a save overwrites an
    // existing file.
    for (const uint16_t option : std::array<uint16_t, 2>{0, 1}) {
        const auto block = config_with(ilbm::kConfigIlbmOption, option);
        configure(block.data(), block.size());
        auto saved = save_record(13, 3);
        Feeder feeder{rows_of(picture), {}, -1};
        const InkmRowSource source = feeder.source();
        ASSERT_EQ(save_rows(saved.data(), path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_OK);
        // BMHD's compression byte: FORM, length, ILBM, BMHD, length, then 10.
        const Bytes file = read_file(path);
        // The byte checked next is at offset 30, so the file needs at least 31 bytes.
        ASSERT_GT(file.size(), 30u);
        EXPECT_EQ(file[20 + 10], option == 0 ? 1 : 0) << "option " << option;

        // A fresh record, not the one used for saving, so the sizes checked below can only come
        // from the file. load_rows then takes this record as read_header left it.
        Record record{};
        ASSERT_EQ(read_header(record.data(), path.c_str()), INKM_OK);
        EXPECT_EQ(le::get16(record, INKM_INFO_WIDTH), 13);
        EXPECT_EQ(le::get16(record, INKM_INFO_HEIGHT), 3);
        EXPECT_EQ(le::get16(record, INKM_INFO_BITS_PER_PIXEL), 1);
        Collector rows;
        // 13 pixels at one bit each round up to 2 bytes, the last 3 bits being padding.
        rows.row_size = 2;
        const InkmRowSink sink = rows.sink();
        ASSERT_EQ(load_rows(record.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE), INKM_OK);
        EXPECT_EQ(rows.rows, rows_of(picture));
    }
}

INSTANTIATE_TEST_SUITE_P(Extensions, IlbmModule,
                         testing::Values(ModuleCase{"lbm", LBM_MODULE_PATH, "LBM"},
                                         ModuleCase{"iff", IFF_MODULE_PATH, "IFF"}),
                         ByName{});

}  // namespace
