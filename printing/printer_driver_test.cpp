// The PDRV registration over a resource file as the start-up walk reads it,
// with the real ESC/P module packed by mkres: a sound entry loads and
// prints, a damaged one leaves the program without a driver.
#include "printing/printer_driver.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "mkres/printer_module.h"
#include "platform/bytes.h"
#include "platform/modules.h"
#include "platform/test_machine.h"
#include "printing/output.h"
#include "resources/container.h"
#include "resources/crc32.h"
#include "resources/printer_module.h"
#include "resources/scramble.h"
#include "state/config_block.h"
#include "state/state.h"
#include "tests/support/printer_decoders.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector rather than an error, so a wrong module path
// shows up later, in the packing or loading checks.
Bytes file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct PrinterDrivers : ::testing::Test {
    platform::TestMachine tm;
    // The process id keeps test processes that run at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("inkm_pdrv_" + std::to_string(getpid()));

    // The configuration and the loaded driver belong to the whole process, so both are reset here;
    // otherwise the printer port set by one test would carry over into the next.
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        app::config() = app::shipped_config();
        printing::unload_printer_driver();
    }
    // Runs while the test machine still exists, because a loaded driver holds a block of its heap.
    // The container is closed before its directory is deleted.
    void TearDown() override {
        printing::unload_printer_driver();
        app::state().resource_file.reset();
        fs::remove_all(dir);
    }
    // A failed packing is recorded as a test failure, but the caller still gets an empty entry and
    // runs on.
    static Bytes escp24(std::string_view name = "ESC/P 24-pin", uint16_t band = 24) {
        const auto r = mkres::pack_printer_driver(name, band, 3, file_bytes(ESCP24_MODULE_PATH), "escp24");
        EXPECT_TRUE(r) << r.error;
        return r.value.value_or(Bytes{});
    }
    // A packed entry changed in its plain bytes, with its digest made right
    // again: only the loader's own checks can refuse it.
    static Bytes altered(Bytes entry, const std::function<void(Bytes&)>& change) {
        // Scrambling twice with the same key restores the bytes, so this first call makes
        // everything after the magic plain and the last one hides it again. The digest covers the
        // plain bytes between the magic and itself, so it has to be computed after the change and
        // before the second scrambling.
        const auto body = std::span(entry).subspan(res::kPrinterMagic.size());
        documents::scramble(body, documents::scramble_key());
        change(entry);
        const size_t digest_at = entry.size() - res::kPrinterDigestSize;
        le::put32(entry, digest_at, res::crc32(std::span(entry).subspan(8, digest_at - 8)));
        documents::scramble(std::span(entry).subspan(res::kPrinterMagic.size()), documents::scramble_key());
        return entry;
    }
    // INKM.RES with the entries as PDRV 0, 1, ..., walked as start-up does.
    void walk(const std::vector<Bytes>& entries) {
        // Each call starts from a new, empty container, so a second walk in one test meets only
        // its own entries. A failed assertion in here leaves this helper, not the test that called
        // it.
        const std::string path = (dir / "INKM.RES").string();
        ASSERT_TRUE(res::create(path, "printers"));
        auto f = res::open(path);
        ASSERT_TRUE(f);
        uint32_t n = 0;
        for (const auto& e : entries) ASSERT_TRUE(f->add("PDRV", n++, e));
        app::state().resource_file = std::move(f);
        const res::ConsumerRow rows[] = {printing::printer_driver_consumer()};
        res::startup_walk(*app::state().resource_file, rows);
    }
};

TEST_F(PrinterDrivers, TheEscp24ModulePrintsThroughTheProgramsPort) {
    walk({escp24()});
    const printing::PrinterDriver* d = printing::printer_driver();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, "ESC/P 24-pin");
    EXPECT_EQ(d->band_height, 24);

    // 16 x 30 through the job's output steps; LPT2 as the block says.
    const fs::path out = dir / "lpt2.prn";
    // Printers count from 0, so index 1 is LPT2, and the port word below selects the same one.
    tm.machine().printers[1].destination = out.string();
    app::config().set_word(app::Word::PrinterPort, 1);
    // Row 29 is solid black so that losing the last row of the unfilled second band would show: 30
    // rows make one band of 24 and a rest of 6, hence the two graphics lines expected below.
    auto black = [](int x, int y) { return (x + y) % 3 == 0 || y == 29; };
    std::vector<char> text(printing::kTextBufferBytes);
    printing::Output o{printing::kDriverKind, 16, 30, 2, text, std::nullopt, 0, {}};
    ASSERT_EQ(printing::begin_output(o), 0);
    for (int y = 0; y < 30; ++y) {
        // A set bit is paper and a cleared one ink, leftmost pixel in the high bit: x = 10 clears
        // 0x20 in row[1].
        uint8_t row[2] = {0xFF, 0xFF};
        for (int x = 0; x < 16; ++x)
            if (black(x, y)) row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        printing::send_row(o, row, y);
    }
    printing::end_output(o, 1, 0);
    // The job has to be ended before its output file is read back.
    ASSERT_TRUE(platform::end_printer_job(1));
    const Bytes sent = file_bytes(out);
    const auto page = test_print::parse_escp(std::string(sent.begin(), sent.end()));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->graphics_lines, 2);
    EXPECT_EQ(page->form_feeds, 1);
    // Looks at both full bands, 48 rows, so that rows 30 to 47 are proved to be left as paper.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(page->dots.at(x, y), y < 30 && black(x, y)) << x << "," << y;
}

TEST_F(PrinterDrivers, ADamagedEntryLoadsNoDriver) {
    // The first four cases damage the packed bytes directly. The other five go through altered, so
    // their digest is right and the refusal has to come from a later check. The magic lies outside
    // the digest, so its case tests the magic comparison alone.
    const Bytes good = escp24();
    const struct {
        const char* what;
        Bytes entry;
    } cases[] = {
        {"wrong magic", [&] { Bytes b = good; b[7] = 'X'; return b; }()},
        {"a code byte changed", [&] { Bytes b = good; b[res::kPrinterCodeOffset + 200] ^= 0x10; return b; }()},
        {"the digest changed", [&] { Bytes b = good; b.back() ^= 1; return b; }()},
        {"cut short", Bytes(good.begin(), good.begin() + 100)},
        {"a slot past the entry array", altered(good, [](Bytes& b) { le::put16(b, res::kPrinterTableOffset + 8, 3); })},
        {"band height 0", altered(good, [](Bytes& b) { le::put16(b, res::kPrinterBandHeightOffset, 0); })},
        {"band height 256", altered(good, [](Bytes& b) { le::put16(b, res::kPrinterBandHeightOffset, 256); })},
        {"a name without its end",
         altered(good, [](Bytes& b) { std::fill_n(b.begin() + res::kPrinterNameOffset, res::kPrinterNameField, 'A'); })},
        {"not a module", altered(good, [](Bytes& b) { b[res::kPrinterCodeOffset] = 0; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A sound driver is loaded before each damaged entry, so the final check shows that the
        // refusal also removed a driver that was there.
        walk({good});
        ASSERT_TRUE(printing::printer_driver());
        walk({c.entry});
        EXPECT_FALSE(printing::printer_driver());
    }
}

TEST_F(PrinterDrivers, TheLastEntryDecides) {
    Bytes bad = escp24();
    bad[0] = 'X';
    // Both entries hold the same module; the differing name and band height tell which one was
    // kept.
    walk({escp24("First"), escp24("Second", 8)});
    ASSERT_TRUE(printing::printer_driver());
    EXPECT_EQ(printing::printer_driver()->name, "Second");
    EXPECT_EQ(printing::printer_driver()->band_height, 8);
    walk({escp24("First"), bad});
    EXPECT_FALSE(printing::printer_driver()) << "a damaged last entry leaves no driver, though the first was sound";
}

// The printer driver stays loaded for the run while format drivers come
// and go from memory: each is its own module.
TEST_F(PrinterDrivers, AFormatDriverLoadsBesideThePrinterDriver) {
    walk({escp24()});
    ASSERT_TRUE(printing::printer_driver());
    // The second round loads the format module again after the first copy has gone out of scope.
    // The printer symbol must not be found through it, although the loaded printer driver exports
    // one.
    for (int i = 0; i < 2; ++i) {
        std::string why;
        const auto format = platform::Module::load(file_bytes(TEST_DRIVER_PATH), why);
        ASSERT_TRUE(format) << why;
        EXPECT_TRUE(format->symbol("inkm_driver_entries"));
        EXPECT_FALSE(format->symbol(INKM_PRINTER_ENTRIES_SYMBOL));
    }
}

TEST_F(PrinterDrivers, NoHeapForTheEntryLoadsNoDriver) {
    const Bytes good = escp24();
    // The entry is packed before the heap shrinks to half its size, so the block for the entry is
    // what cannot be had.
    tm.machine().heap.set_size(good.size() / 2);
    walk({good});
    EXPECT_FALSE(printing::printer_driver());
}

}  // namespace
