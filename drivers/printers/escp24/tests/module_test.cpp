// The built ESC/P module through its entry table, as the program calls it;
// what it sends is read back by the test decoder of the ESC/P commands.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drivers/sdk/inkm_printer.h"
#include "platform/modules.h"
#include "tests/support/printer_decoders.h"

namespace {
std::string g_sent;
std::vector<uint16_t> g_ports;
int g_answer = 0;
}  // namespace

extern "C" int inkm_host_printer_send(uint16_t port, const uint8_t* bytes, size_t count) {
    g_ports.push_back(port);
    if (g_answer == 0) g_sent.append(reinterpret_cast<const char*>(bytes), count);
    return g_answer;
}

namespace {

struct Escp24Module : ::testing::Test {
    std::string why;
    std::optional<platform::Module> module = platform::Module::load_file(ESCP24_MODULE_PATH, why);
    const InkmPrinterInfo* info = nullptr;
    InkmPrinterBegin begin = nullptr;
    InkmPrinterBand band = nullptr;
    InkmPrinterFinish finish = nullptr;

    void SetUp() override {
        ASSERT_TRUE(module) << why;
        info = static_cast<const InkmPrinterInfo*>(module->symbol(INKM_PRINTER_INFO_SYMBOL));
        const auto* entries = static_cast<const InkmPrinterEntry*>(module->symbol(INKM_PRINTER_ENTRIES_SYMBOL));
        ASSERT_TRUE(info && entries);
        begin = reinterpret_cast<InkmPrinterBegin>(entries[0]);
        band = reinterpret_cast<InkmPrinterBand>(entries[1]);
        finish = reinterpret_cast<InkmPrinterFinish>(entries[2]);
        g_sent.clear();
        g_ports.clear();
        g_answer = 0;
    }
};

TEST_F(Escp24Module, DeclaresItsNameAndBand) {
    EXPECT_STREQ(info->name, "ESC/P 24-pin");
    EXPECT_EQ(info->band_height, 24);
    EXPECT_EQ(info->entry_count, 3);
}

// A 21 x 30 picture (rows of 3 bytes) in two bands, the second filled up
// with white as the program does: the page shows the picture at 180 dpi.
TEST_F(Escp24Module, BandsPrintThePicture) {
    constexpr int kWidth = 21, kHeight = 30, kRow = 3;
    std::vector<uint8_t> picture(kRow * 48, 0xFF);  // two bands' worth, white
    auto black = [](int x, int y) { return (x * 7 + y * 3) % 5 == 0 || x == y; };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (black(x, y)) picture[y * kRow + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    std::vector<uint8_t> config(INKM_CONFIG_SIZE, 0);
    config[INKM_CONFIG_PRINTER_PORT] = 2;  // LPT3
    begin(kWidth, kHeight, kRow, config.data(), "");
    band(picture.data());
    band(picture.data() + 24 * kRow);
    finish();

    const auto page = test_print::parse_escp(g_sent);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->graphics_lines, 2);
    EXPECT_EQ(page->line_feed_180ths, (std::vector<int>{24, 24}));
    EXPECT_EQ(page->form_feeds, 1);
    EXPECT_EQ(g_sent.back(), '\x0C');
    ASSERT_EQ(page->dots.width, kWidth);
    ASSERT_EQ(page->dots.height, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(page->dots.at(x, y), y < kHeight && black(x, y)) << x << "," << y;
    for (const uint16_t p : g_ports) EXPECT_EQ(p, 2);
}

// Once the port gives up, the driver sends nothing more.
TEST_F(Escp24Module, StopsSendingWhenThePortFails) {
    std::vector<uint8_t> rows(24, 0x00);
    begin(8, 24, 1, nullptr, "");
    g_answer = 11;
    band(rows.data());
    const size_t calls = g_ports.size();
    band(rows.data());
    finish();
    EXPECT_EQ(g_ports.size(), calls);
}

}  // namespace
