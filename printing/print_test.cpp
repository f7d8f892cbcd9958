// The Print dialog and the print job, driven through the script host: what
// the user chooses reaches the printer, Esc stops the job, a printer port
// that fails says so and leaves the picture as it was.
#include "printing/print.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "canvas/screen.h"
#include "platform/test_machine.h"
#include "platform/test_print_service.h"
#include "printing/output.h"
#include "printing/printer_driver.h"
#include "resources/image_memory.h"
#include "state/config_block.h"
#include "state/state.h"
#include "tests/support/printer_decoders.h"
#include "view/test_picture.h"

namespace {

namespace fs = std::filesystem;

// The dialog (48, 52)-(300, 324): the box of kind i at (55, 81 + 20 i)-(66,
// 92 + 20 i), the copies field at (120, 262); Enter presses "Ok".
std::string click_kind(int i) { return "click 60 " + std::to_string(86 + 20 * i) + "\n"; }
constexpr const char* kCopiesField = "click 124 265\n";

struct PrintDialog : ::testing::Test {
    platform::TestMachine tm;
    // The process id in the name keeps test processes that run side by side out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("inkm_print_" + std::to_string(getpid()));
    fs::path file = dir / "lpt1.prn";
    std::vector<std::vector<uint8_t>> picture;

    // Each test starts from the shipped configuration, whose printer is kind 5, with no driver and
    // a picture of 24 x 12. Printer output goes to a file that the tests can read back.
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        tm.machine().printers[0].destination = file.string();
        app::config() = app::shipped_config();
        printing::unload_printer_driver();
        open_picture(24, 12);
    }
    void TearDown() override {
        res::release_image_memory();
        app::reset_state();
        printing::unload_printer_driver();
        fs::remove_all(dir);
    }
    // A picture of w x h with a diagonal and a stripe in image memory.
    void open_picture(int w, int h) {
        ASSERT_TRUE(view::open_white_picture(w, h));
        picture.clear();
        for (int y = 0; y < h; ++y) {
            // Rows are packed eight pixels to a byte and rounded up, so 24 pixels take 3 bytes. A
            // set bit is white, and drawing ink means clearing it.
            std::vector<uint8_t> row(static_cast<size_t>((w + 7) / 8), 0xFF);
            // The leftmost pixel is the top bit. For x = 12 the stripe matches (12 % 5 is 2), and
            // byte 1 loses bit 0x80 >> 4, which turns 0xFF into 0xF7.
            for (int x = 0; x < w; ++x)
                if (x == y || x % 5 == 2) row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
            res::store_row(row, y);
            // A copy stays here so that expect_picture_unchanged can compare image memory with
            // what was stored.
            picture.push_back(row);
        }
    }
    void run(const std::string& script) {
        // The input is queued before the call because print_command returns only when its dialog
        // is done.
        tm.queue(script + "wait 100000\n");
        printing::print_command(0);
    }
    std::string printed() const {
        // Read as binary because printer data holds raw raster bytes. A file that does not exist
        // gives an empty string.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void expect_picture_unchanged() {
        for (size_t y = 0; y < picture.size(); ++y) {
            const uint8_t* row = res::fetch_row(static_cast<int>(y));
            ASSERT_TRUE(row);
            EXPECT_EQ(std::vector<uint8_t>(row, row + picture[y].size()), picture[y]) << "row " << y;
        }
    }
    // Black pixels inside the box of kind i in a snapshot: the tick.
    static int tick(const test_print::Dots& snap, int i) {
        int n = 0;
        // Covers the 10 x 10 pixels within the frame, which for kind 0 are (56, 82) to (65, 91),
        // so the frame itself does not count as a tick.
        for (int y = 82 + 20 * i; y <= 91 + 20 * i; ++y)
            for (int x = 56; x <= 65; ++x) n += snap.at(x, y);
        return n;
    }
    // The text in the built-in font at (x, y) of a snapshot, ink for ink.
    static bool shows_text(const test_print::Dots& snap, int x, int y, std::string_view text) {
        for (size_t i = 0; i < text.size(); ++i)
            for (int r = 0; r < 8; ++r)
                for (int b = 0; b < 8; ++b) {
                    const bool ink = (canvas::kFont8x8[static_cast<uint8_t>(text[i])][r] >> (7 - b)) & 1;
                    // Blank pixels have to match as well as inked ones, so other text that merely
                    // covers the same strokes does not pass.
                    if (snap.at(x + 8 * static_cast<int>(i) + b, y + r) != ink) return false;
                }
        return true;
    }
    test_print::Dots snapshot(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        const auto d = test_print::parse_pbm(std::string(std::istreambuf_iterator<char>(in), {}));
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. A bad snapshot gives empty dots and a recorded failure.
        EXPECT_TRUE(d);
        return d.value_or(test_print::Dots{});
    }
};

// Covers both ends of the range, the empty field and leading zeros: "050" is read as decimal 50,
// not as octal.
TEST(PrintCopies, TypedCopiesAreNormalised) {
    const struct {
        const char* typed;
        int copies;
    } cases[] = {{"0", 1}, {"000", 1}, {"", 1}, {"1", 1}, {"7", 7}, {"050", 50}, {"99", 99}, {"150", 99}, {"999", 99}};
    for (const auto& c : cases) EXPECT_EQ(printing::normalise_copies(c.typed), c.copies) << '"' << c.typed << '"';
}

TEST(PrintProgress, EveryStepFillsTheNextCell) {
    const struct {
        int height;
        std::vector<int> cells;  // the cell each row fills, -1 for none
    } cases[] = {
        {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},               // step 1: cells 0 to 9
        {21, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 19}},  // the last cell caps
        {40, {0, -1, 1, -1, 2}},                            // step 2 (first rows)
    };
    // Only the rows listed are checked, so height 40 is tested for rows 0 to 4 and the other two
    // heights for every row.
    for (const auto& c : cases)
        for (size_t row = 0; row < c.cells.size(); ++row)
            EXPECT_EQ(printing::progress_cell(static_cast<int>(row), c.height), c.cells[row])
                << "row " << row << " of " << c.height;
    // 480 / 19 gives step 25, and 19 * 25 is 475, the row that fills the last cell. The row after
    // it is no multiple of 25 and fills none.
    EXPECT_EQ(printing::progress_cell(475, 480), 19);  // step 25
    EXPECT_EQ(printing::progress_cell(476, 480), -1);
}

TEST_F(PrintDialog, CopiesAsTypedReachThePrinter) {
    const struct {
        const char* typed;
        long copies;
    } cases[] = {{"0", 1}, {"000", 1}, {"150", 99}, {"12", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Removes the previous case's output, so that the commands parsed below come from this job
        // alone.
        fs::remove(file);
        // Ctrl+X clears the "1" the field starts with before the digits are typed. Enter then
        // presses Ok straight from the field, so the count must be normalised on that path too.
        run(click_kind(0) + kCopiesField + "key Ctrl+X\ntype " + c.typed + "\nkey Enter\n");
        const auto commands = test_print::parse_pcl(printed());
        ASSERT_TRUE(commands);
        // Guards the index below, which looks at the command before the last one.
        ASSERT_GE(commands->size(), 2u);
        EXPECT_EQ((*commands)[commands->size() - 2], (test_print::PclCommand{"&lX", c.copies, {}}));
        // The raster stays 12 rows high even for 99 copies: the picture is sent once and the count
        // goes to the printer as a command.
        EXPECT_EQ(test_print::pcl_raster(*commands).height, 12);
    }
    expect_picture_unchanged();
}

TEST_F(PrintDialog, TheChosenKindIsOfferedAgain) {
    run(click_kind(7) + "key Enter\n");
    EXPECT_EQ(app::config().word(app::Word::DefaultPrinter), 7);
    EXPECT_NE(printed().find("/pixwidth 5.769231 def\r\n"), std::string::npos);  // 24 / 4.16
    const fs::path snap = dir / "again.pbm";
    // The second run changes nothing: it takes its snapshot while the dialog is open and leaves
    // with Esc, so the ticks show what the first run stored.
    run("snap " + snap.string() + "\nkey Esc\n");
    const test_print::Dots d = snapshot(snap);
    for (int i = 0; i < printing::kPrinterKinds; ++i) EXPECT_EQ(tick(d, i) > 0, i == 7) << "kind " << i;
}

TEST_F(PrintDialog, WithoutADriverTheLastKindIsUndefinedAndDead) {
    EXPECT_EQ(printing::printer_label(printing::kDriverKind), "Undefined");
    // Counted beforehand, so that only a beep added by the click on the disabled box satisfies the
    // test.
    const size_t beeps = std::count(tm.host().log_lines().begin(), tm.host().log_lines().end(), "beep 220 5");
    run(click_kind(8) + "key Esc\n");
    // 5 is the shipped kind, so the dead box has not changed the stored choice.
    EXPECT_EQ(app::config().word(app::Word::DefaultPrinter), 5);
    EXPECT_GT(std::count(tm.host().log_lines().begin(), tm.host().log_lines().end(), "beep 220 5"), beeps);
    // Null entries are enough here, because only the label is asked for and no job runs.
    printing::set_printer_driver_for_test({nullptr, nullptr, nullptr, 24, "Dots"});
    EXPECT_EQ(printing::printer_label(printing::kDriverKind), "Dots");
}

TEST_F(PrintDialog, EscMidJobResetsThePrinterAndKeepsThePicture) {
    // 300 rows give the job enough length for the Esc, queued behind a short wait, to arrive
    // between the first row and the last.
    open_picture(16, 300);
    run(click_kind(1) + "key Enter\nwait 50\nkey Esc\n");
    const auto commands = test_print::parse_pcl(printed());
    ASSERT_TRUE(commands);
    const int rows = test_print::pcl_raster(*commands).height;
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 300);
    // The reset is still the last command of a stopped job, because end_output runs after the loop
    // breaks off.
    EXPECT_EQ(commands->back(), (test_print::PclCommand{"E", 0, {}}));
    expect_picture_unchanged();
}

TEST_F(PrintDialog, AFailingPortEndsTheJobWithBadDevice) {
    struct Case {
        const char* name;
        std::string destination;
    };
    // The two cases fail at different ends of the job. With no folder the output file cannot be
    // created, while the command reads all its input first and shows its failure only in its exit
    // status.
    const Case cases[] = {
        {"folder missing", (dir / "no folder" / "lpt1.prn").string()},
        {"command fails", "|sh -c 'cat >/dev/null; exit 1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tm.machine().printers[0].destination = c.destination;
        tm.queue("wait 1000\n");
        EXPECT_EQ(printing::print_job(1), 11);
        // Through the dialog: after Ok the alert (48, 70)-(350, 145) says so.
        const fs::path snap = dir / "alert.pbm";
        // The job is over well within the wait; the snapshot comes from the alert.
        run("key Enter\nwait 100\nsnap " + snap.string() + "\nkey Enter\n");
        const test_print::Dots d = snapshot(snap);
        EXPECT_TRUE(shows_text(d, 96, 90, "Bad device"));
        expect_picture_unchanged();
    }
}

// The print service gets each job with the picture's name as its title, as
// PostScript for the PostScript kinds (for it to convert) and raw for the
// others, and its bytes as a file port gets them.
TEST_F(PrintDialog, ThePrintServiceGetsTheJobAsItIs) {
    platform::StandInPrintService service({{"office", "lab"}, "office", false, "", false});
    app::state().document_name = "ROSES.PCX";
    struct Case {
        int kind;
        std::string destination, printer;
        platform::PrinterData data;
    };
    const Case cases[] = {
        {0, "", "office", platform::PrinterData::Raw},
        {3, "cups:lab", "lab", platform::PrinterData::Raw},
        {4, "", "office", platform::PrinterData::PostScript},
        {7, "cups:lab", "lab", platform::PrinterData::PostScript},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        app::config().set_word(app::Word::DefaultPrinter, static_cast<uint16_t>(c.kind));
        platform::PrinterPort& port = tm.machine().printers[0];
        port.destination = file.string();
        port.service = nullptr;
        fs::remove(file);
        tm.queue("wait 1000\n");
        ASSERT_EQ(printing::print_job(2), 0);
        port.destination = c.destination;
        port.service = service.service();
        ASSERT_EQ(printing::print_job(2), 0) << port.failure;
        const auto jobs = service.jobs();
        ASSERT_FALSE(jobs.empty());
        const auto& job = jobs.back();
        EXPECT_EQ(job.printer, c.printer);
        EXPECT_EQ(job.info.title, "ROSES.PCX");
        EXPECT_EQ(job.info.data, c.data);
        EXPECT_TRUE(job.finished);
        EXPECT_EQ(job.bytes, printed());
    }
}

TEST_F(PrintDialog, PrintServiceFailuresEndTheJobWithBadDevice) {
    struct Case {
        const char* name;
        platform::StandInPrintService::Setup setup;
        std::string destination;
    };
    const Case cases[] = {
        {"no such queue", {{"office"}, "office", false, "", false}, "cups:attic"},
        {"the job refused", {{"office"}, "office", false, "document-format not supported", false}, ""},
        // A service that never says which printer is its default has not
        // said it has none: the job fails, it does not go to the port's file.
        {"no answer for the default printer", {{"office"}, "office", false, "", true}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::StandInPrintService service(c.setup);
        tm.machine().printers[0].destination = c.destination;
        tm.machine().printers[0].service = service.service();
        tm.machine().printers[0].stall_limit_ms = 300;
        tm.queue("wait 1000\n");
        EXPECT_EQ(printing::print_job(1), 11);
        for (const auto& job : service.jobs()) EXPECT_FALSE(job.finished);
        EXPECT_NE(tm.machine().printers[0].used, "lpt1.prn");
        expect_picture_unchanged();
    }
}

// A machine whose service has no default printer prints to lpt1.prn in the
// current folder.
TEST_F(PrintDialog, WithoutADefaultPrinterTheJobGoesToTheFile) {
    platform::StandInPrintService service({{"lab"}, "", false, "", false});
    app::config().set_word(app::Word::DefaultPrinter, 0);  // LaserJet
    tm.machine().printers[0].destination = "";
    tm.machine().printers[0].service = service.service();
    const fs::path was = fs::current_path();
    fs::current_path(dir);
    tm.queue("wait 1000\n");
    const uint16_t result = printing::print_job(1);
    fs::current_path(was);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(service.jobs().empty());
    const auto commands = test_print::parse_pcl(printed());
    ASSERT_TRUE(commands);
    EXPECT_EQ(test_print::pcl_raster(*commands).height, 12);
    EXPECT_EQ(tm.machine().printers[0].used, "lpt1.prn");
}

// A service that takes nothing holds the job until Esc, which ends it at
// once (no wait for the port's 15 s), and the service never has the job.
TEST_F(PrintDialog, EscEndsAJobTheServiceDoesNotTake) {
    platform::StandInPrintService service({{"office"}, "office", true, "", false});
    app::config().set_word(app::Word::DefaultPrinter, 0);
    open_picture(1600, 400);  // more than the port and the service's buffer hold
    tm.machine().printers[0].destination = "";
    tm.machine().printers[0].service = service.service();
    const auto start = std::chrono::steady_clock::now();
    tm.queue("wait 20\nkey Esc\nwait 100000\n");
    EXPECT_EQ(printing::print_job(1), 6);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_EQ(service.jobs().size(), 1u);
    EXPECT_FALSE(service.jobs()[0].finished);
}

TEST_F(PrintDialog, NoHeapForTheJobPrintsNothingAndSaysSo) {
    // Leaves the heap one byte short of the text buffer, the first thing print_job allocates.
    tm.machine().heap.set_size(tm.machine().heap.taken() + printing::kTextBufferBytes - 1);
    tm.queue("wait 1000\n");
    EXPECT_EQ(printing::print_job(1), 7);  // "Error allocating memory"
    // The allocation comes before begin_output, so the printer's file is not even created.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(PrintDialog, NoPictureNoDialog) {
    app::state().picture_open = false;
    // The whole display memory is compared, so a dialog that left any trace on the screen would
    // show up.
    const std::vector<uint8_t> before = tm.display().mem;
    printing::print_command(0);
    EXPECT_EQ(tm.display().mem, before);
}

}  // namespace
