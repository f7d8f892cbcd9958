/*
 * Tests the text helpers directly and both commands through scripted keys and clicks on a test
 * display. A command blocks inside its dialog, so the checks run in the host's on_exhausted
 * callback: when the queued script runs out, it examines the screen and queues the next input. The
 * screen positions follow from the dialogs' corners and offsets, so moving a dialog breaks these
 * checks.
 */
#include "documents/file_info.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <functional>

#include "documents/test_fixture.h"
#include "state/config_block.h"
#include "view/test_picture.h"
#include "view/view.h"

namespace {

using namespace documents_test;

// Packs what time_text unpacks, with the low five bits zero: 13:05 is 26624 + 160 = 26784.
uint16_t dos_time(int h, int m) {
    return static_cast<uint16_t>(h << 11 | m << 5);
}
// The year must lie in 1980 to 2107 to fit its seven bits. March 5, 1993 is 6656 + 96 + 5 = 6757.
uint16_t dos_date(int y, int mo, int d) {
    return static_cast<uint16_t>((y - 1980) << 9 | mo << 5 | d);
}

TEST(FileInfoTexts, TheTwelveHourClockAndTheDate) {
    const struct {
        int h, m;
        const char* text;
    } times[] = {
        {0, 5, "12:05am"},  // past midnight: the morning
        {12, 5, "12:05pm"}, {13, 5, "1:05pm"}, {11, 59, "11:59am"},
        {23, 0, "11:00pm"}, {1, 0, "1:00am"},
    };
    for (const auto& t : times)
        EXPECT_EQ(documents::time_text(dos_time(t.h, t.m)), t.text) << t.h << ":" << t.m;
    EXPECT_EQ(documents::date_text(dos_date(1993, 3, 5)), "Mar 5,1993");
    EXPECT_EQ(documents::date_text(dos_date(2107, 12, 31)), "Dec 31,2107");
    EXPECT_EQ(documents::date_text(dos_date(1980, 1, 1)), "Jan 1,1980");
    EXPECT_EQ(documents::date_text(0), "??? 0,1980") << "a date word with no month names none";
}

TEST(FileInfoTexts, ColoursAreTwoToTheBitsAndTrueColourIsInfinite) {
    const struct {
        uint16_t bits;
        const char* text;
    } cases[] = {{1, "2"},         {4, "16"},        {8, "256"},      {16, "65536"},
                 {24, "Infinite"}, {32, "Infinite"}, {48, "Infinite"}};
    // A depth of 48 would shift past a 32-bit word, so that case needs the cutoff to come before
    // the shift.
    for (const auto& c : cases) EXPECT_EQ(documents::colours_text(c.bits), c.text) << c.bits;
}

class FileInfo : public Documents {
  protected:
    // Get info on T:\<name>: the selector's name field, the name, Enter; then
    // `probe` when the dialog waits, and Enter for its Ok.
    void get_info(const std::string& name, const std::function<void()>& probe) {
        app::state().files_directory = "T:\\";
        bool probed = false;
        // The first call runs the probe and queues Enter for Ok. A second call means the dialog
        // still wants input, so it throws to end the run.
        tm.host().on_exhausted = [&] {
            if (probed) throw platform::ScriptExhausted();
            probed = true;
            probe();
            tm.queue("key Enter\nwait 1000\n");
        };
        tm.queue("click 260 86\ntype " + name + "\nkey Enter\nwait 1000\n");
        documents::get_info_command(0);
        // Stays false when the command returns before it waits in a dialog, for instance when no
        // driver matches. Without this the probe's checks would be skipped silently.
        EXPECT_TRUE(probed);
    }
    std::string line(int k) { return screen_text(tm.display(), 56, 78 + 10 * k, 33); }
    void set_mtime(const fs::path& p, int y, int mo, int d, int h, int m) {
        std::tm t{};
        // The fields are local time, with years from 1900 and months from 0. The -1 leaves it to
        // mktime to work out daylight saving time.
        t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = m,
        t.tm_isdst = -1;
        const utimbuf times{std::mktime(&t), std::mktime(&t)};
        ASSERT_EQ(utime(p.c_str(), &times), 0);
    }
};

TEST_F(FileInfo, ShowsTheFileThroughItsDriver) {
    // 61 x 37: a file of 10 + 8 x 37 bytes, 8 x 37 bytes unpacked.
    const struct {
        // Only the colours line changes with the depth; the sizes and dimensions expected are the
        // same in all three cases.
        uint16_t bits;
        const char* colours;
    } cases[] = {{24, "Infinite"}, {8, "256"}, {1, "2"}};
    register_drivers({test_driver()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        write_test_picture(dir_ / "PIC.TST", 61, 37, c.bits, 0x55);
        set_mtime(dir_ / "PIC.TST", 1993, 3, 5, 13, 5);
        get_info("pic.tst", [&] {
            EXPECT_EQ(screen_text(tm.display(), 56, 58, 20), "Get File Information");
            EXPECT_EQ(line(0), "File..............PIC.TST");
            EXPECT_EQ(line(1), "Packed size.......306 bytes");
            EXPECT_EQ(line(2), "Unpacked size.....296 bytes");
            EXPECT_EQ(line(3), "Dimensions........61 by 37");
            EXPECT_EQ(line(4), std::string("Colours...........") + c.colours);
            EXPECT_EQ(line(5), "Creation date.....Mar 5,1993");
            EXPECT_EQ(line(6), "Creation time.....1:05pm");
        });
    }
}

TEST_F(FileInfo, AFileTheDriverCannotReadSaysSoAndBeeps) {
    register_drivers({test_driver()});
    std::ofstream(dir_ / "BAD.TST") << "not a picture";
    get_info("bad.tst", [&] {
        // The error sits at y 52, four pixels below the top edge, not at 58 where the normal title
        // goes.
        EXPECT_EQ(screen_text(tm.display(), 56, 52, 30), "Error reading BAD.TST");
        EXPECT_EQ(line(0), "") << "none of the seven lines";
    });
    const auto& log = tm.host().log_lines();
    EXPECT_NE(std::find(log.begin(), log.end(), "beep 220 5"), log.end());
}

TEST_F(FileInfo, LeavesTheOpenPictureUntouched) {
    ASSERT_TRUE(view::open_white_picture(64, 64));
    view::layout(0);
    register_drivers({test_driver()});
    write_test_picture(dir_ / "PIC.TST", 16, 16, 1, 0x00);
    // A change on the screen not yet in image memory, as a tool leaves it.
    app::AppState& s = app::state();
    tm.display().set_pixel(s.window.left + 3, s.window.top + 3, false);
    s.window_dirty = s.modified = true;
    const Bytes window(tm.display().row(s.window.top + 3), tm.display().row(s.window.top + 3) + 80);
    get_info("pic.tst", [] {});
    EXPECT_TRUE(s.picture_open && s.window_dirty && s.modified);
    EXPECT_EQ(Bytes(tm.display().row(s.window.top + 3), tm.display().row(s.window.top + 3) + 80),
              window);
    // Writing the window back would have cleared the pixel at (3, 3), so a full byte shows that
    // the change is still only on the screen.
    EXPECT_EQ(res::fetch_row(3)[0], 0xFF) << "image memory as it was";
    EXPECT_EQ(s.picture_width, 64);
}

TEST_F(FileInfo, FileTypeTicksThePictureFileTypeAndSetsThePressedOne) {
    register_drivers(
        {test_driver("Test pictures"), test_driver("Other", "OTH"), test_driver("Third", "THR")});
    // Box i at (56, 92 + 20 i): a ticked box has its diagonal through (60, 96 + 20 i).
    const auto ticked = [&](int i) { return !tm.display().pixel(60, 96 + 20 * i); };
    const struct {
        const char* type;
        const char* own;  // the open picture's own type, from a name Save as was given
        int first_ticked;
    } cases[] = {
        {"OTH", "", 1},
        {"XYZ", "", 0},  // a type no driver has: the first
        {"TST", "OTH", 1},  // the type the open picture is saved with
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.own);
        app::config().set_text(app::kPictureFileType, c.type);
        app::state().document_type = c.own;
        int probes = 0;
        // The first call checks the opening tick and presses another box, the second checks the
        // result and closes the dialog, and a third means that Ok did not close it.
        tm.host().on_exhausted = [&] {
            ++probes;
            if (probes == 1) {
                for (int i = 0; i < 3; ++i) EXPECT_EQ(ticked(i), i == c.first_ticked) << i;
                // The third box starts at (56, 132), so the click lands five pixels inside it.
                tm.queue("click 61 137\nwait 100\n");  // the third box
            } else if (probes == 2) {
                for (int i = 0; i < 3; ++i) EXPECT_EQ(ticked(i), i == 2) << i;
                // Read before Enter is queued, so it shows that the press itself stores the type.
                EXPECT_EQ(app::config().text(app::kPictureFileType), "THR");
                tm.queue("key Enter\nwait 1000\n");
            } else {
                throw platform::ScriptExhausted();
            }
        };
        documents::file_type_command(0);
        EXPECT_EQ(probes, 2);
        EXPECT_EQ(app::config().text(app::kPictureFileType), "THR");
        EXPECT_EQ(documents::picture_file_type(), "THR") << "the open picture is saved with it too";
    }
}

}  // namespace
