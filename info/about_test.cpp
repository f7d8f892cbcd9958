/*
 * Checks the text builders against tables of exact strings, then runs the real About box on a
 * simulated machine fed by input scripts. The box tests share a fixture that puts a small resource
 * file in a temporary directory and resets the global application state around each test.
 * about_command does not return while its box is open, so tests that leave it open get out through
 * a ScriptExhausted exception thrown by the host's on_exhausted hook. What was on the screen and
 * in the host's log has to be read inside that hook, before the throw.
 */
#include "info/about.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>

#include "platform/test_machine.h"
#include "resources/container.h"
#include "resources/image_memory.h"
#include "state/config_block.h"
#include "state/state.h"
#include "ui/alert.h"
#include "ui/input.h"

namespace {

namespace fs = std::filesystem;

// Only slot 0 is compared word for word; the loop holds all six slots to the width limit.
TEST(AboutText, TheShippedBlockGivesVersion30iAndTheNoticeFits) {
    const app::ConfigBlock c = app::shipped_config();
    const auto slots = info::about_slots(c.word(app::Word::VersionMajor), c.word(app::Word::VersionMinor),
                                         c.word(app::Word::RevisionLetter));
    EXPECT_EQ(slots[0], "Inkwellington version 3.0i");
    for (const std::string& s : slots) EXPECT_LE(s.size(), info::kAboutSlotChars) << s;
}

TEST(AboutText, FactsLinesFollowThePictureAndTheProcessor) {
    struct Case {
        info::AboutFacts facts;
        std::vector<std::string> lines;
    };
    // The byte counts 0 and 4294967295 are the two ends of uint32_t; the larger would print as -1
    // if it were formatted as a signed 32-bit number. The processor's name is its class with "80"
    // in front, so 86 gives 8086 and 386 gives 80386.
    const std::vector<Case> cases = {
        {{1234, 486, std::nullopt}, {"1234 bytes", "80486 processor"}},  // no picture: no image-memory line
        {{0, 86, "XMS"}, {"0 bytes", "8086 processor", "XMS image memory"}},
        {{4294967295u, 386, "DOS"}, {"4294967295 bytes", "80386 processor", "DOS image memory"}},
    };
    for (const Case& c : cases) EXPECT_EQ(info::about_facts_lines(c.facts), c.lines);
}

TEST(Diagnostics, LinesForEachKindOfImageMemory) {
    // 0x002B and 0x0000 check that a register is padded to four hex digits.
    const platform::SegmentRegisters regs{0x002B, 0xD7F0, 0x0000, 0x1234};
    const std::string registers = "SS:002BH SP:D7F0H DS:0000H ES:1234H";
    const std::string compiled = "Compiled May 14 1993";
    // The manager fields keep their defaults (xms_version 0xFFFF, ems_device false), so kind 2 or
    // 3 with nothing more set is the case of a missing manager.
    auto facts = [&](uint16_t cls, uint16_t kind) {
        info::DiagnosticsFacts f;
        f.processor_class = cls;
        f.image_memory_kind = kind;
        f.registers = regs;
        f.build_date = "May 14 1993";
        return f;
    };
    struct Case {
        const char* what;
        info::DiagnosticsFacts facts;
        std::vector<std::string> lines;
    };
    info::DiagnosticsFacts xms = facts(486, 2);
    xms.xms_version = 0x0300;
    xms.xms_free_kb = 65536;  // 64 MB: past 32 bits of bytes would show
    info::DiagnosticsFacts old_xms = facts(486, 2);
    // The largest value below 0x0200, right at the limit; the expected line shows the raw version
    // word in hex as the error.
    old_xms.xms_version = 0x01FF;
    info::DiagnosticsFacts not_char = facts(486, 3);
    not_char.ems_device = true;
    info::DiagnosticsFacts ems = facts(486, 3);
    ems.ems_device = ems.ems_character_device = true;
    // The high nibble comes before the point and the low one after it: 0x40 reads as 4.0.
    ems.ems_version = 0x40;
    // 8191 pages of 16384 bytes are the 134201344 bytes expected below, as the 65536 KB above are
    // 67108864.
    ems.ems_free_pages = 8191;
    const std::vector<Case> cases = {
        {"conventional memory: three lines", facts(486, 1), {"Processor type: 80486", registers, compiled}},
        {"class 86", facts(86, 1), {"Processor type: 8086", registers, compiled}},
        {"XMS", xms,
         {"Processor type: 80486", "Extended memory manager 3.0", "67108864 bytes of free extended memory", registers,
          compiled}},
        {"no XMS manager", facts(486, 2), {"Processor type: 80486", "XMS error FFFF", registers, compiled}},
        {"an XMS manager older than 2.00", old_xms, {"Processor type: 80486", "XMS error 01FF", registers, compiled}},
        {"no EMS device", facts(486, 3), {"Processor type: 80486", "EMS driver error", registers, compiled}},
        {"EMMXXXX0 not a character device", not_char,
         {"Processor type: 80486", "EMS initialization error", registers, compiled}},
        {"EMS", ems,
         {"Processor type: 80486", "Expanded memory manager 4.0", "134201344 bytes of free expanded memory", registers,
          compiled}},
    };
    for (const Case& c : cases) EXPECT_EQ(info::diagnostics_lines(c.facts), c.lines) << c.what;
}

TEST(Diagnostics, TheMachineAnswersThroughItsManagers) {
    platform::TestMachine tm;
    tm.machine().xms.set_capacity_kb(2048);
    tm.machine().ems.set_capacity_kb(160);  // 10 pages
    // The configured kind is switched before each gather: with 2 the XMS answers are checked, with
    // 3 the EMS ones.
    app::config().set_word(app::Word::ImageMemoryKind, 2);
    info::DiagnosticsFacts f = info::gather_diagnostics({});
    EXPECT_EQ(f.xms_version, 0x0300);
    EXPECT_EQ(f.xms_free_kb, 2048u);
    app::config().set_word(app::Word::ImageMemoryKind, 3);
    f = info::gather_diagnostics({});
    EXPECT_TRUE(f.ems_device);
    EXPECT_EQ(f.ems_version, 0x40);
    EXPECT_EQ(f.ems_free_pages, 10);
    // The configuration is global, so kind 3 would otherwise stay set for later tests. The EXPECT
    // checks above do not end the test when they fail, so this line is still reached.
    app::config() = app::shipped_config();
    // The build date is the compiler's: "Mmm dd yyyy".
    EXPECT_TRUE(std::regex_match(std::string(info::build_date()), std::regex("[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}")));
}

// The About box on the screen, with a small UNI_ picture in the resource file.
class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test processes that run at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("inkm_about_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        app::reset_state();
        ui::reset_input_state();
    }
    // The state owns the resource file opened in dir_, so it is reset before the directory is
    // deleted.
    void TearDown() override {
        app::reset_state();
        fs::remove_all(dir_);
    }
    void resources(bool with_picture) {
        const std::string path = (dir_ / "INKM.RES").string();
        ASSERT_TRUE(res::create(path, "test"));
        auto f = res::open(path);
        // 256 x 176, all white.
        std::vector<uint8_t> block(4 + 32 * 176, 0xFF);
        // The header holds width - 1 and height - 1, low byte first: 255 and 175 stand for 256 x
        // 176. At one bit a pixel a row takes 256 / 8 = 32 bytes, hence the 32 * 176 bytes after
        // the four of the header.
        block[0] = 255, block[1] = 0, block[2] = 175, block[3] = 0;
        if (with_picture) {
            ASSERT_TRUE(f->add("UNI_", 5, block));
        }
        app::state().resource_file = std::move(f);
    }
    static int beeps(platform::TestMachine& tm) {
        const auto& log = tm.host().log_lines();
        return int(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("beep"); }));
    }
    fs::path dir_;
};

TEST_F(AboutBoxTest, APlainClickBeepsACtrlClickOpensDiagnostics) {
    resources(true);
    // Diagnostics' right edge lies beyond the About box's.
    const auto diagnostics_shown = [](platform::TestMachine& tm) {
        // A set pixel is white, so a clear one here is Diagnostics' frame. The column is 409,
        // while the About box ends near 48 + 256 = 304 and cannot blacken it.
        return !tm.display().pixel(info::kDiagnosticsRight + 1, 200);
    };
    struct Case {
        const char* what;
        std::string script;
        bool diagnostics;
        int beeps;
    };
    const std::vector<Case> cases = {
        {"a click inside the box beeps", "click 100 100\n", false, 1},
        {"a click outside it beeps too", "click 500 400\n", false, 1},
        {"with Ctrl held it opens Diagnostics", "hold ctrl\nclick 100 100\nfree ctrl\n", true, 0},
        {"outside too", "hold ctrl\nclick 500 400\nfree ctrl\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::TestMachine tm;
        // 80 bytes are one row of 640 pixels. With the screen white beforehand, a black pixel
        // found later was drawn during the test.
        for (int y = 0; y < 480; ++y) std::fill_n(tm.display().row(y), 80, 0xFF);
        tm.queue(c.script + "wait 10\n");
        bool shown = false;
        // -1 is no possible count, so a hook that never ran cannot pass for "no beeps".
        int beeped = -1;
        // Both readings are taken while the windows are still open; the throw then unwinds out of
        // about_command.
        tm.host().on_exhausted = [&] {
            shown = diagnostics_shown(tm);
            beeped = beeps(tm);
            throw platform::ScriptExhausted();
        };
        EXPECT_THROW(info::about_command(0), platform::ScriptExhausted);
        EXPECT_EQ(shown, c.diagnostics);
        EXPECT_EQ(beeped, c.beeps);
    }
}

TEST_F(AboutBoxTest, OkAndEnterCloseIt) {
    resources(true);
    // No hook is set here: about_command has to return by itself, once through the keyboard and
    // once through a click in the box's lower right part, where "Ok" is.
    for (const char* script : {"key Enter\nwait 10\n", "click 280 220\nwait 10\n"}) {
        platform::TestMachine tm;
        for (int y = 0; y < 480; ++y) std::fill_n(tm.display().row(y), 80, 0xFF);
        tm.queue(script);
        info::about_command(0);
        // The box is gone: its frame's place is white again.
        EXPECT_TRUE(tm.display().pixel(info::kAboutLeft - 1, 100)) << script;
    }
}

TEST_F(AboutBoxTest, WithoutAPictureItSaysTheResourceFileIsDamaged) {
    resources(false);
    platform::TestMachine tm;
    for (int y = 0; y < 480; ++y) std::fill_n(tm.display().row(y), 80, 0xFF);
    tm.queue("wait 10\n");
    bool alert = false;
    tm.host().on_exhausted = [&] {
        // Both sides of the alert's frame must be black, so a single dark pixel from something
        // else is not taken for the alert.
        alert = !tm.display().pixel(ui::kAlertLeft - 1, 100) && !tm.display().pixel(ui::kAlertRight + 1, 100);
        throw platform::ScriptExhausted();
    };
    EXPECT_THROW(info::about_command(0), platform::ScriptExhausted);
    EXPECT_TRUE(alert);
}

}  // namespace
