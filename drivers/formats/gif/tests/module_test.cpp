// The built module as the program meets it: loaded from its file, its two
// symbols looked up and its entries called by number, entry 3 first with a
// configuration block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "inkm_driver.h"
#include "platform/bytes.h"
#include "platform/modules.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<uint8_t>>;

TEST(GifModule, IsWellUnderAResourcesSize) {
    // The module's path is supplied by the build, and the limit comes from the driver interface.
    EXPECT_LT(fs::file_size(INKM_GIF_MODULE), INKM_MODULE_SIZE_LIMIT);
}

// A missing or shorter file leaves zero bytes in the string, which then matches neither signature.
std::string signature_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string s(6, '\0');
    in.read(s.data(), 6);
    return s;
}

TEST(GifModule, EntriesConfigureSaveAndLoadAPicture) {
    std::string why;
    // On failure `why` receives the reason, shown by the assertion. The module is held until the
    // test ends, because the symbols and entries below point into it.
    auto module = platform::Module::load_file(INKM_GIF_MODULE, why);
    ASSERT_TRUE(module) << why;
    const auto* info = static_cast<const InkmDriverInfo*>(module->symbol(INKM_DRIVER_INFO_SYMBOL));
    const auto* entries = static_cast<const InkmEntry*>(module->symbol(INKM_DRIVER_ENTRIES_SYMBOL));
    // Both symbols are checked before use: a module that exports only one is no driver.
    ASSERT_TRUE(info && entries);
    EXPECT_STREQ(info->extension, "GIF");
    // The registry keeps 24 characters of it for the File type dialog.
    EXPECT_LE(std::strlen(info->description), 24u);
    EXPECT_NE(std::strstr(info->description, "GIF"), nullptr);
    // Checked before the table is indexed, since entry 3 exists only if there are four.
    ASSERT_EQ(info->entry_count, 4);
    // The table stores its functions under one common type, so the number alone says what each is.
    // A cast to the wrong signature would compile and then fail when called.
    const auto read_header = reinterpret_cast<InkmReadHeader>(entries[0]);
    const auto load_rows = reinterpret_cast<InkmLoadRows>(entries[1]);
    const auto save_rows = reinterpret_cast<InkmSaveRows>(entries[2]);
    const auto configure = reinterpret_cast<InkmConfigure>(entries[3]);

    // 10 x 3: a black frame around white, padding bits white.
    const Rows rows{{0x00, 0x3F}, {0x7F, 0xBF}, {0x00, 0x3F}};
    // Ten pixels fill one byte and the top two bits of the next, so an all-black row is 00 3F. The
    // const is cast away only to pass through the context pointer; the lambda puts it back.
    InkmRowSource source{[](void* ctx, uint16_t i) -> const uint8_t* {
                             auto* r = static_cast<const Rows*>(ctx);
                             return i < r->size() ? (*r)[i].data() : nullptr;
                         },
                         const_cast<Rows*>(&rows)};
    const std::string path =
        (fs::temp_directory_path() / ("inkm_gif_module_" + std::to_string(::getpid()) + ".gif")).string();

    // The option word is kept between calls: bit 12 set asks for GIF87a.
    struct Case {
        uint16_t option;
        const char* signature;
    };
    // The set bit comes first, so the second round also proves that configuring again clears it.
    for (const Case c : {Case{0x1000, "GIF87a"}, Case{0x0000, "GIF89a"}}) {
        std::array<uint8_t, 239> config{};
        // The offset is written as a number because this test knows the module only through the
        // driver interface and does not include the codec's header.
        le::put16(config, 36, c.option);
        configure(config.data(), config.size());

        uint8_t record[INKM_INFO_SIZE] = {};
        const std::span<uint8_t> rec(record);
        le::put16(rec, INKM_INFO_WIDTH, 10);
        le::put16(rec, INKM_INFO_HEIGHT, 3);
        le::put16(rec, INKM_INFO_BYTES_PER_ROW, 2);
        le::put16(rec, INKM_INFO_BITS_PER_PIXEL, 1);
        ASSERT_EQ(save_rows(record, path.c_str(), &source, INKM_FLAGS_PICTURE), INKM_OK);
        EXPECT_EQ(signature_of(path), c.signature);

        uint8_t header[INKM_INFO_SIZE];
        // Filled with a pattern, so fields the driver does not write cannot pass for zeros.
        std::memset(header, 0xCC, sizeof header);
        ASSERT_EQ(read_header(header, path.c_str()), INKM_OK);
        EXPECT_EQ(le::get16(header, INKM_INFO_WIDTH), 10);
        EXPECT_EQ(le::get16(header, INKM_INFO_HEIGHT), 3);
        EXPECT_EQ(le::get16(header, INKM_INFO_BITS_PER_PIXEL), 1);

        Rows got;
        InkmRowSink sink{[](void* ctx, const uint8_t* row, uint16_t) -> uint16_t {
                             // Two bytes are the row size for width 10. The row is copied, so the
                             // result does not depend on the driver's buffer after the call.
                             static_cast<Rows*>(ctx)->emplace_back(row, row + 2);
                             return 1;
                         },
                         &got};
        EXPECT_EQ(load_rows(header, path.c_str(), &sink, INKM_FLAGS_PICTURE), INKM_OK);
        // The padding bits are compared too, so they must come back white.
        EXPECT_EQ(got, rows);
    }
    fs::remove(path);
}

}  // namespace
