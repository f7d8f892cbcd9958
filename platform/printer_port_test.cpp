/*
 * Sends bytes to printer port 0 one at a time, as a print job would, and checks where they land:
 * in a file, on a command's input, or in a FIFO that plays the device. A job here is a run of sent
 * bytes closed by end_printer_job, which answers whether it succeeded; a failed job's reason is
 * then read from the port. The FIFO tests keep a reader open without reading, or close it midway,
 * to stall the port or take its device away. Splitting a command into words is tested apart,
 * without a port.
 */
#include "platform/printer_port.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/test_machine.h"

namespace {

namespace fs = std::filesystem;

struct PortFixture : ::testing::Test {
    platform::TestMachine tm;
    // The process id and the test name keep test runs going on at the same time out of each
    // other's folders.
    fs::path dir = fs::temp_directory_path() / ("inkm_lpt_" + std::to_string(getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The same port that the calls below name by index 0.
    platform::PrinterPort& port() { return tm.machine().printers[0]; }

    // Sends the bytes as the print job does (status until not busy, then the
    // byte); false once the status reports a failure.
    bool send(std::string_view bytes) {
        for (const char c : bytes) {
            uint8_t status = 0;
            // Polls without sleeping and has no time limit of its own: a port that stays busy must
            // report a failure in the end, or this never returns.
            while (!((status = platform::printer_status(0)) & platform::kPrinterNotBusy))
                if (status & platform::kPrinterFailed) return false;
            // One status can hold both bits, not busy and failed; the loop ends on the first
            // without looking at the second.
            if (status & platform::kPrinterFailed) return false;
            platform::print_character(0, static_cast<uint8_t>(c));
        }
        return true;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST(PrinterPortWords, SplitsAtBlanksAndKeepsQuotedBlanks) {
    struct Case {
        std::string_view command;
        std::vector<std::string> words;
    };
    // Quoted text joins whatever touches it, so "b c"d is the single word b cd.
    const Case cases[] = {
        {"lp -d QUEUE -o raw", {"lp", "-d", "QUEUE", "-o", "raw"}},
        {"  lp\t-h 127.0.0.1:631  ", {"lp", "-h", "127.0.0.1:631"}},
        {"sh -c 'cat > \"my out\"'", {"sh", "-c", "cat > \"my out\""}},
        {"a \"b c\"d ''", {"a", "b cd", ""}},
        {"echo $HOME;rm *", {"echo", "$HOME;rm", "*"}},  // nothing expanded, nothing run after ;
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::split_command_words(c.command), c.words) << c.command;
}

TEST_F(PortFixture, DefaultsAreLptFilesInTheCurrentFolder) {
    EXPECT_EQ(tm.machine().printers[0].destination, "lpt1.prn");
    EXPECT_EQ(tm.machine().printers[2].destination, "lpt3.prn");
}

TEST_F(PortFixture, AFileIsAppendedJobAfterJob) {
    port().destination = (dir / "out.prn").string();
    ASSERT_TRUE(send("first\n"));
    ASSERT_TRUE(platform::end_printer_job(0));
    ASSERT_TRUE(send(std::string(10000, 'x')));  // more than the port queues at once
    ASSERT_TRUE(platform::end_printer_job(0));
    EXPECT_EQ(read(dir / "out.prn"), "first\n" + std::string(10000, 'x'));
    EXPECT_EQ(port().failure, "");
}

TEST_F(PortFixture, ACommandGetsTheBytesOnItsInput) {
    const fs::path out = dir / "piped out";
    // sh takes the word after its script as $0. The single quotes carry the path through the
    // port's word splitting, and the double quotes keep its blank from splitting the redirection.
    port().destination = "|sh -c 'cat > \"$0\"' '" + out.string() + "'";
    const std::string bytes = std::string(100000, '\x1b') + "end";
    ASSERT_TRUE(send(bytes));
    ASSERT_TRUE(platform::end_printer_job(0)) << port().failure;
    // Read at once, so end_printer_job must have waited for the command to finish writing.
    EXPECT_EQ(read(out), bytes);
}

// Every failure ends the job as a failure, quickly.
TEST_F(PortFixture, FailingDestinationsFailTheJob) {
    struct Case {
        std::string name, destination, why;
        // False where the command reads all its input: its bad status is known only at the end of
        // the job.
        bool fails_while_sending;
    };
    const Case cases[] = {
        {"missing folder", (dir / "no such folder" / "out.prn").string(), "No such file", true},
        {"no command", "|", "no command", true},
        {"unknown command", "|inkm-no-such-printer-command", "cannot start", true},
        {"command fails", "|sh -c 'cat >/dev/null; exit 3'", "exited with status 3", false},
        {"command stops reading", "|true", "", true},
        {"fifo without reader", (dir / "fifo").string(), "cannot open", true},
    };
    // Opening a FIFO for writing normally blocks until a reader comes; the port has to report a
    // failure instead.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port().destination = c.destination;
        const auto start = std::chrono::steady_clock::now();
        // "true" may still be starting when the first bytes go: send plenty.
        EXPECT_EQ(send(std::string(300000, 'x')), !c.fails_while_sending);
        // Must still report the failure that send saw, then clear it: "command fails" follows a
        // failed case on the same port and expects its bytes to be accepted.
        EXPECT_FALSE(platform::end_printer_job(0));
        EXPECT_NE(port().failure.find(c.why), std::string::npos) << port().failure;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST_F(PortFixture, ADeviceThatGoesAwayMidJobFailsIt) {
    const fs::path fifo = dir / "device";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK opens the reading end with no writer there yet; a blocking open would hang the
    // test.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    port().destination = fifo.string();
    ASSERT_TRUE(send(std::string(5000, 'a')));
    char buffer[8192];
    // Shows that the port has opened the FIFO and written to it before the reader goes.
    EXPECT_GT(::read(reader, buffer, sizeof buffer), 0);
    close(reader);  // the device is gone
    // Writing to a pipe without readers raises SIGPIPE, which by default ends the process, so the
    // port must get an error instead.
    EXPECT_FALSE(send(std::string(200000, 'b')));
    EXPECT_FALSE(platform::end_printer_job(0));
    EXPECT_NE(port().failure.find("stopped reading"), std::string::npos) << port().failure;
}

TEST_F(PortFixture, ADeviceThatTakesNothingTimesOut) {
    const fs::path fifo = dir / "stuck";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // open, never read
    ASSERT_GE(reader, 0);
    port().destination = fifo.string();
    // This limit is what gets send out of its polling loop, well inside the 5 seconds allowed
    // below.
    port().stall_limit_ms = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(send(std::string(1 << 20, 'c')));  // far more than a pipe holds
    EXPECT_FALSE(platform::end_printer_job(0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(port().failure.find("took no byte"), std::string::npos) << port().failure;
    close(reader);
}

// A stopped job lets go of a port that takes nothing at once: its ending
// is taken without a wait, nothing waits for the stall limit, and the
// command is ended.
TEST_F(PortFixture, AStoppedJobLetsGoOfAStalledPortAtOnce) {
    const fs::path fifo = dir / "stalled";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // open, never read
    ASSERT_GE(reader, 0);
    const fs::path pid_file = dir / "pid";
    struct Case {
        std::string name, destination;
    };
    // The shell writes its own process id, then exec turns it into sleep under that same id, so
    // the file names the process that has to be gone.
    const Case cases[] = {
        {"fifo nobody reads", fifo.string()},
        {"command that never reads", "|sh -c 'echo $$ >\"$0\"; exec sleep 60' '" + pid_file.string() + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port().destination = c.destination;
        // Fill the destination until the port says busy.
        int sent = 0;
        // The cap of 4194304 bytes ends the loop if the port never turns busy; the assertion after
        // it then fails.
        while (platform::printer_status(0) & platform::kPrinterNotBusy && sent < (1 << 22)) {
            platform::print_character(0, 'x');
            ++sent;
        }
        ASSERT_FALSE(platform::printer_status(0) & (platform::kPrinterNotBusy | platform::kPrinterFailed));
        const auto start = std::chrono::steady_clock::now();
        platform::cancel_printer_job(0);
        EXPECT_TRUE(platform::printer_job_cancelled(0));
        // Two literals, because E is a hex digit and "\x1bE" would be read as one escape.
        for (const char e : std::string_view("\x1b" "E")) {
            EXPECT_TRUE(platform::printer_status(0) & platform::kPrinterNotBusy);
            platform::print_character(0, static_cast<uint8_t>(e));
        }
        EXPECT_TRUE(platform::end_printer_job(0)) << port().failure;  // a stopped job is no failure
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        // Ending the job also clears the cancelled mark, so the next case starts afresh.
        EXPECT_FALSE(platform::printer_job_cancelled(0));
    }
    const pid_t command = std::stoi(read(pid_file));
    // Signal 0 only asks whether the process exists. An ended child not yet waited for still
    // counts, so the port must have reaped it.
    EXPECT_NE(kill(command, 0), 0) << "the command still runs";
    close(reader);
}

}  // namespace
