#include "ui/file_selector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "platform/dos_files.h"
#include "platform/test_machine.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using Listing = std::vector<std::string>;

// The selector at (160, 100): window (160, 100)-(460, 280). Derived from its layout:
// list box rectangle (166, 132)-(298, 276), row r from y = 132 + 10r;
// scroll bar (298, 132)-(313, 276), track 147-261, thumb first at 148-164;
// name field (341, 132)-(450, 145); "Ok" (328, 255)-(360, 270), "Cancel" (376, 255)-(440, 270);
// path display (165, 105)-(450, 118) with its text at (168, 108);
// drive error box (176, 108)-(400, 172) with its "Ok" at (344, 147)-(376, 162).
constexpr int kX = 160, kY = 100;
const std::string kClickOk = "click 340 262\n", kClickCancel = "click 400 262\n";
const std::string kClickName = "click 350 138\n", kClickErrorOk = "click 360 154\n";

std::string click_row(int r) {
    return "click 200 " + std::to_string(132 + 10 * r + 5) + "\n";
}
// Presses on `entry` of the shown `listing`: once selects it, twice acts on
// it. After acting the user waits, as a person would, for the selector to
// show the new listing (a press during a refusal's beep would go unseen).
std::string pick(const Listing& listing, std::string_view entry, int times = 2) {
    const auto it = std::find(listing.begin(), listing.end(), entry);
    EXPECT_NE(it, listing.end()) << entry;
    std::string s;
    for (int i = 0; i < times; ++i) s += click_row(static_cast<int>(it - listing.begin()));
    return times == 2 ? s + "wait 50\n" : s;
}

// The root of drive D as the selector lists it with the drive map "CD":
// byte order puts digits first, then letters, "[", "\" and "_" last.
const Listing kRootListing = {"1.PCX", "CAT.PCX", "DOG.PCX", "MYDRAW~1.PCX", "[ C ]",
                              "[ D ]", "\\SUB",   "\\ZETA",  "_A.PCX"};
const Listing kSubListing = {"INNER.PCX", "[ C ]", "[ D ]", "\\.."};

size_t count_of(const std::vector<std::string>& lines, std::string_view line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Drive D is a fresh folder tree of upper-case, lower-case and long names.
class FileSelector : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        root = fs::temp_directory_path() / ("inkm_selector_" + std::to_string(rd()));
        fs::create_directories(root / "Sub");
        fs::create_directories(root / "zeta");
        for (const char* f : {"CAT.PCX", "dog.pcx", "my drawing.pcx", "_A.PCX", "1.PCX",
                              "notes.txt", "Sub/INNER.PCX"})
            touch(root / f);
        const std::string drives = "C=/;D=" + root.string();
        setenv("INKM_DRIVES", drives.c_str(), 1);
        platform::reset_dos_files();
        ui::reset_input_state();
    }
    void TearDown() override {
        unsetenv("INKM_DRIVES");
        platform::reset_dos_files();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

    // A machine of its own for each case of a table.
    void fresh() {
        tm_.reset();
        tm_.emplace();
        ui::reset_input_state();
    }
    platform::TestMachine& tm() { return *tm_; }
    // Plays `script` against the selector; the trailing wait keeps a
    // selector that should have ended from polling past the script.
    char run(const std::string& script, std::string_view drive_map = "CD",
             ui::FileFilter filter = nullptr) {
        tm().queue(script + "wait 100000\n");
        return ui::select_file(path, name, kX, kY, drive_map, filter);
    }
    size_t logged(std::string_view line) { return count_of(tm().host().log_lines(), line); }
    size_t beeps() { return logged("beep 220 5"); }

    std::optional<platform::TestMachine> tm_{std::in_place};
    fs::path root;
    std::string path = "D:\\*.PCX";
    std::string name = "stale";
};

TEST_F(FileSelector, ListsMatchingFilesDirectoriesAndDrivesInByteOrder) {
    const struct {
        const char* path;
        const char* drive_map;
        ui::FileFilter filter;
        Listing want;
    } cases[] = {
        {"D:\\*.PCX", "CD", nullptr, kRootListing},
        // Every file under "*.*"; directories are listed once, not as files too.
        {"D:\\*.*",
         "",
         nullptr,
         {"1.PCX", "CAT.PCX", "DOG.PCX", "MYDRAW~1.PCX", "NOTES.TXT", "\\SUB", "\\ZETA", "_A.PCX"}},
        // The filter sees the names as listed and judges files only.
        {"D:\\*.PCX",
         "Q",
         [](std::string_view n) { return n.front() != 'D' && n != "1.PCX"; },
         {"CAT.PCX", "MYDRAW~1.PCX", "[ Q ]", "\\SUB", "\\ZETA", "_A.PCX"}},
        {"D:\\*.PCX", "", [](std::string_view) { return false; }, {"\\SUB", "\\ZETA"}},
        {"D:\\C*.PCX", "", nullptr, {"CAT.PCX", "\\SUB", "\\ZETA"}},
        // Below the root: ".." and never ".".
        {"D:\\SUB\\*.PCX", "CD", nullptr, kSubListing},
        {"D:\\ZETA\\*.PCX", "", nullptr, {"\\.."}},
        {"D:\\NOPE\\*.PCX", "DC", nullptr, {"[ C ]", "[ D ]"}},
        {"D:\\NOPE\\*.PCX", "", nullptr, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::build_file_list(c.path, c.drive_map, c.filter), c.want)
            << c.path << " map " << c.drive_map;
}

TEST(FileNameChar, UpperCasesAndRefusesWhatAFileNameCannotHold) {
    for (char c : std::string("ABZ09$-._~"))
        EXPECT_EQ(ui::file_name_char(static_cast<uint8_t>(c)), c) << c;
    for (char c : std::string("az"))
        EXPECT_EQ(ui::file_name_char(static_cast<uint8_t>(c)), std::toupper(c)) << c;
    for (char c : std::string("\\:*? /[]\"<>|+,;="))
        EXPECT_EQ(ui::file_name_char(static_cast<uint8_t>(c)), 0) << c;
    for (const uint16_t key : std::initializer_list<uint16_t>{0x4B00, 0x4D00, 0x00E9, 13, 27, 8})
        EXPECT_EQ(ui::file_name_char(key), 0) << std::hex << key;
}

TEST(EnterDirectory, KeepsDriveAndWildcardAndTheDirectoryWithin65Characters) {
    const std::string six =
        "\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\";  // 1 + 6 * 9 = 55
    ASSERT_EQ(six.size(), 55u);
    const struct {
        std::string path;
        const char* name;
        bool ok;
        std::string want;
    } cases[] = {
        {"C:\\PICS\\*.PCX", "SUB", true, "C:\\PICS\\SUB\\*.PCX"},
        {"C:\\PICS\\SUB\\*.PCX", "..", true, "C:\\PICS\\*.PCX"},
        {"C:\\*.PCX", "..", true, "C:\\*.PCX"},
        {"C:*.PCX", "SUB", true, "C:\\SUB\\*.PCX"},
        {"C:\\*.PCX", "MYPICT~1", true, "C:\\MYPICT~1\\*.PCX"},  // a long host name's alias
        {"C:" + six + "*.PCX", "GGGGG.ABC", true, "C:" + six + "GGGGG.ABC\\*.PCX"},  // 55 + 10 = 65
        {"C:" + six + "*.PCX", "GGGGGG.ABC", false, ""},                             // 55 + 11 = 66
        {"C:\\PICS\\*.PCX", "", false, ""},
        {"C:\\PICS\\*.PCX", "ABCDEFGHIJ", false, ""},
    };
    for (const auto& c : cases) {
        std::string p = c.path;
        EXPECT_EQ(ui::enter_directory(p, c.name), c.ok) << c.path << " + " << c.name;
        EXPECT_EQ(p, c.ok ? c.want : c.path) << c.path << " + " << c.name;
    }
}

TEST_F(FileSelector, EndsWithTheChosenNameOrNothing) {
    const struct {
        const char* what;
        std::string script;
        char result;
        const char* name;
    } cases[] = {
        {"Ok with an empty name", kClickOk, 0, ""},
        {"Cancel after a choice", pick(kRootListing, "CAT.PCX", 1) + kClickCancel, 0, ""},
        {"Esc after a choice", pick(kRootListing, "CAT.PCX", 1) + "key Esc\n", 0, ""},
        {"Enter after a choice", pick(kRootListing, "CAT.PCX", 1) + "key Enter\n", 'C', "CAT.PCX"},
        {"the same entry twice", pick(kRootListing, "MYDRAW~1.PCX"), 'M', "MYDRAW~1.PCX"},
        {"two different entries, then Ok",
         pick(kRootListing, "CAT.PCX", 1) + pick(kRootListing, "DOG.PCX", 1) + kClickOk, 'D',
         "DOG.PCX"},
        // Below the last entry nothing is chosen: it is no second press on CAT.PCX.
        {"a press below the entries",
         pick(kRootListing, "CAT.PCX", 1) + click_row(12) + pick(kRootListing, "DOG.PCX", 1) +
             kClickOk,
         'D', "DOG.PCX"},
        {"typed with a colon", kClickName + "type a:x\nkey Enter\n", 'A', "AX"},
        // The name field has the keys from the start and after any press.
        {"typed at once", "type a.pcx\nkey Enter\n", 'A', "A.PCX"},
        {"typed after a press on nothing", "click 400 200\ntype b.pcx\nkey Enter\n", 'B', "B.PCX"},
        {"typed on after a choice",
         pick(kRootListing, "CAT.PCX", 1) + "key Backspace\nkey Backspace\nkey Backspace\ntype gif\nkey Enter\n",
         'C', "CAT.GIF"},
        {"a press in the field places the cursor", "type ac\n" + kClickName + "type b\nkey Enter\n", 'A', "ABC"},
        {"typed over a choice",
         pick(kRootListing, "CAT.PCX", 1) + kClickName + "key Ctrl+X\ntype new*?.pcx\nkey Enter\n",
         'N', "NEW.PCX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        name = "stale";
        EXPECT_EQ(run(c.script), c.result);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(path, "D:\\*.PCX");
    }
}

TEST_F(FileSelector, ClosingPutsBackWhatTheWindowCovered) {
    // The test display starts black; the selector's box is white.
    EXPECT_EQ(run(kClickCancel), 0);
    for (int y = kY - 1; y <= kY + ui::kSelectorHeight + 5; y += 7)
        for (int x = kX - 1; x <= kX + ui::kSelectorWidth + 5; x += 7)
            ASSERT_FALSE(tm().display().pixel(x, y)) << x << "," << y;
}

TEST_F(FileSelector, TheScrollBarWakesAtFifteenEntriesAndMovesTheListByOne) {
    // ZETA: n files and "..". Dragging the thumb to the track's end scrolls
    // as far as the bar allows; the first row then shows what is on top.
    for (const int files : {13, 14}) {
        SCOPED_TRACE(files);
        for (int i = 1; i <= files; ++i)
            touch(root / "zeta" / ("F" + std::to_string(10 + i) + ".PCX"));
        platform::reset_dos_files();
        fresh();
        path = "D:\\ZETA\\*.PCX";
        EXPECT_EQ(run("drag 305 156 305 259\n" + click_row(0) + click_row(0), ""), 'F');
        const bool scrolls = files + 1 > ui::kFileListRows;
        EXPECT_EQ(name, scrolls ? "F12.PCX" : "F11.PCX") << "the maximum is entries - 14";
        EXPECT_EQ(beeps(), scrolls ? 0u : 1u) << "a press on the grey bar beeps";
        for (const auto& e : fs::directory_iterator(root / "zeta")) fs::remove(e.path());
    }
}

TEST_F(FileSelector, EntersAndLeavesDirectories) {
    const struct {
        const char* what;
        std::string script;
        char result;
        const char* name;
        const char* path;
        size_t listings;
    } cases[] = {
        {"into SUB", pick(kRootListing, "\\SUB") + pick(kSubListing, "INNER.PCX"), 'I', "INNER.PCX",
         "D:\\SUB\\*.PCX", 2},
        {"into SUB, a name typed at once there", pick(kRootListing, "\\SUB") + "type new.pcx\nkey Enter\n", 'N',
         "NEW.PCX", "D:\\SUB\\*.PCX", 2},
        {"into SUB and back",
         pick(kRootListing, "\\SUB") + pick(kSubListing, "\\..") + pick(kRootListing, "CAT.PCX"),
         'C', "CAT.PCX", "D:\\*.PCX", 3},
        // The root lists no "..": edit a chosen "\SUB" into "\..".
        {"parent of the root",
         pick(kRootListing, "\\SUB", 1) + kClickName +
             "key End\nkey Backspace\nkey Backspace\nkey Backspace\ntype ..\nkey Enter\n" +
             kClickCancel,
         0, "", "D:\\*.PCX", 2},
        {"to drive D's root",
         pick(kRootListing, "\\SUB") + pick(kSubListing, "[ D ]") + kClickCancel, 0, "",
         "D:\\*.PCX", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        path = "D:\\*.PCX";
        EXPECT_EQ(run(c.script), c.result);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(logged("pointer busy"), c.listings) << "one listing per directory shown";
    }
}

TEST_F(FileSelector, AnUnreadableDriveShowsTheErrorUntilItsOkAndKeepsThePath) {
    // Q maps nowhere. While the error box is up a press on the selector's
    // "Ok" does nothing; after it CAT.PCX is still on row 1 of drive D.
    const Listing listing = {"1.PCX", "CAT.PCX", "DOG.PCX", "MYDRAW~1.PCX", "[ C ]",
                             "[ D ]", "[ Q ]",   "\\SUB",   "\\ZETA",       "_A.PCX"};
    const std::string script = pick(listing, "[ Q ]") + "snap " + (root / "error.pbm").string() +
                               "\n" + kClickOk + kClickErrorOk + pick(listing, "CAT.PCX");
    EXPECT_EQ(run(script, "CDQ"), 'C');
    EXPECT_EQ(name, "CAT.PCX");
    EXPECT_EQ(path, "D:\\*.PCX");
    EXPECT_EQ(beeps(), 0u) << "presses beside the box's Ok are ignored, not refused";
    EXPECT_EQ(logged("pointer busy"), 2u) << "listed again after the error";
    ASSERT_TRUE(fs::exists(root / "error.pbm"));
}

TEST_F(FileSelector, RefusesADirectoryPast65CharactersWithABeep) {
    // Seven levels of eight-letter names make a 64-character directory.
    fs::path deep = root;
    std::string dos = "\\";
    for (char c = 'A'; c <= 'G'; ++c) {
        deep /= std::string(8, c);
        dos += std::string(8, c) + "\\";
    }
    ASSERT_EQ(dos.size(), 64u);
    fs::create_directories(deep / "HHHHHHHH");
    platform::reset_dos_files();
    path = "D:" + dos + "*.PCX";
    const Listing listing = {"[ D ]", "\\..", "\\HHHHHHHH"};
    EXPECT_EQ(run(pick(listing, "\\HHHHHHHH") + kClickCancel, "D"), 0);
    EXPECT_EQ(path, "D:" + dos + "*.PCX");
    EXPECT_EQ(beeps(), 1u);
}

// A snapshot of the display written by the script's "snap".
platform::Display read_snap(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int w = 0, h = 0;
    in >> magic >> w >> h;
    in.get();
    platform::Display d;
    d.reset(platform::DisplayKind::Vga);
    EXPECT_EQ(magic, "P4");
    EXPECT_EQ(w, d.width);
    EXPECT_EQ(h, d.height);
    for (auto& byte : d.mem) byte = static_cast<uint8_t>(~in.get());  // PBM's 1 is black
    return d;
}

TEST_F(FileSelector, ThePathDisplayShowsTheLast35Characters) {
    const std::string dir = "\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEE\\";
    fs::create_directories(root / "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEE");
    platform::reset_dos_files();
    const std::string start = "D:" + dir + "*.PCX";
    ASSERT_EQ(start.size(), 50u);
    path = start;
    const std::string parent = "D:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\*.PCX";
    const fs::path first = root / "first.pbm", second = root / "second.pbm";
    const Listing listing = {"[ C ]", "[ D ]", "\\.."};
    EXPECT_EQ(run("snap " + first.string() + "\n" + pick(listing, "\\..") + "snap " +
                  second.string() + "\n" + kClickCancel),
              0);
    EXPECT_EQ(path, parent);

    // What the display must hold: the box with the path's last 35 characters.
    const ui::Rect box = ui::make_rect(165, 105, 450, 118);
    for (const auto& [file, shown] : {std::pair{first, start.substr(50 - 35)},
                                      std::pair{second, parent.substr(parent.size() - 35)}}) {
        SCOPED_TRACE(shown);
        ASSERT_EQ(shown.size(), 35u);
        tm().display().reset(platform::DisplayKind::Vga);
        ui::framed_box(box);
        ui::draw_text(168, 108, shown);
        const platform::Display snap = read_snap(file);
        int differ = 0;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                differ += snap.pixel(x, y) != tm().display().pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}

}  // namespace
