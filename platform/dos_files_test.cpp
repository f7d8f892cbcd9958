/*
 * Checks DOS path parsing, short aliases, directory listings, drive mapping and the INKM_DRIVES
 * error text, mostly against real files in a temporary folder. The DosFiles fixture builds a small
 * tree, maps it as drive D beside C=/ and calls reset_dos_files so that the new map is read. The
 * environment variable, the current directory and the aliases belong to the whole process, so a
 * fixture test that changes the map resets again before it looks, and TearDown puts everything
 * back.
 */
#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace {

namespace fs = std::filesystem;
using platform::DosPath;

// Splitting loses nothing: separators stay with the directory and the dot with the extension, so
// joining gives back the exact input. In "C:\A\.." the last part is the name "..", with no
// extension.
TEST(DosPath, SplitAndJoinRoundTrip) {
    const struct {
        const char* path;
        DosPath parts;
    } cases[] = {
        {"C:\\PICTURES\\*.PCX", {"C:", "\\PICTURES\\", "*", ".PCX"}},
        {"C:\\CAT.PCX", {"C:", "\\", "CAT", ".PCX"}},
        {"D:NOTES", {"D:", "", "NOTES", ""}},
        {"\\A\\B\\", {"", "\\A\\B\\", "", ""}},
        {"README", {"", "", "README", ""}},
        {"C:\\A\\..", {"C:", "\\A\\", "..", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::split_path(c.path), c.parts) << c.path;
        EXPECT_EQ(platform::join_path(c.parts), c.path);
    }
}

// The root is its own parent, so climbing again and again ends at "\" and not at an empty
// directory.
TEST(DosPath, ParentDirectoryStopsAtTheRoot) {
    EXPECT_EQ(platform::parent_directory("\\A\\B\\"), "\\A\\");
    EXPECT_EQ(platform::parent_directory("\\A\\"), "\\");
    EXPECT_EQ(platform::parent_directory("\\"), "\\");
}

TEST(DosPath, WildcardsAndNames) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "CAT.PCX", true},   {"*.*", "README", true},    {"*.PCX", "CAT.PCX", true},
        {"*.PCX", "CAT.PC", false}, {"*.PC?", "CAT.PC", true},  {"C?T.*", "CAT.TIF", true},
        {"C?T.*", "CT.TIF", false}, {"CA*.PCX", "CAMEL.PCX", true}, {"*", "README", true},
        {"*", "CAT.PCX", false},    {"*.pcx", "CAT.PCX", true}, {"????????.???", "A.B", true},
        {"*.*", "..", true},        {"*.PCX", "..", false},
    };
    // Name and extension are matched apart: "*.*" takes README because its second "*" also matches
    // an empty extension, while "*" alone refuses CAT.PCX because the pattern's extension is
    // empty. A "?" may match nothing only at the end of a part: "*.PC?" takes CAT.PC, but in "C?T"
    // against "CT" the "?" uses up the T and leaves the pattern's own T unmatched.
    for (const auto& c : cases) EXPECT_EQ(platform::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    for (const char* ok : {"CAT.PCX", "A", "12345678.123", "MY~1.P$X"}) EXPECT_TRUE(platform::is_dos_name(ok)) << ok;
    // Each name breaks one rule: lower case, nine characters before the dot, four after it, a
    // space, a second dot, nothing after the dot, nothing before it, and no name at all.
    for (const char* bad : {"cat.pcx", "123456789.PCX", "CAT.PCXX", "MY CAT.PCX", "A.B.C", "CAT.", ".PCX", ""})
        EXPECT_FALSE(platform::is_dos_name(bad)) << bad;
}

// Gives each test its own host tree under a random name, seen as drive D, with the process state
// restored afterwards.
class DosFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("inkm_dos_" + std::to_string(std::random_device{}()));
        fs::create_directories(root_ / "Pictures" / "cats");
        // Each file holds its own host name as its text, so reading through a DOS path shows which
        // host file was really opened. "CAT.PCX" and "cat.pcx" must be two files, which needs a
        // host file system that tells case apart.
        for (const char* n : {"Tom.pcx", "my drawing.pcx", "my dream.pcx", "CAT.PCX", "cat.pcx", "notes"})
            std::ofstream(root_ / "Pictures" / n) << n;
        old_cwd_ = fs::current_path();
        setenv("INKM_DRIVES", ("C=/;D=" + root_.string()).c_str(), 1);
        // The variable has to be set first, because the reset is what reads it.
        platform::reset_dos_files();
    }
    void TearDown() override {
        // Leave the tree before it is removed, since a test may have made a folder inside it the
        // current directory. The variable is cleared before the reset so that the next test does
        // not start from this map.
        fs::current_path(old_cwd_);
        unsetenv("INKM_DRIVES");
        platform::reset_dos_files();
        fs::remove_all(root_);
    }
    std::string read(const std::string& dos) {
        auto f = platform::open_file_read(dos);
        if (!f) return "<none>";
        std::vector<uint8_t> b(64);
        return std::string(b.begin(), b.begin() + static_cast<long>(f->read(b)));
    }
    // Sorted by byte value, so that the expected lists do not depend on the order in which the
    // host returns entries. An unreadable directory gives an empty list here, just like one
    // without matches; a test that must tell them apart calls find_files itself.
    std::vector<std::string> names(const std::string& pattern, uint8_t attrs = platform::kAttrNormal) {
        std::vector<std::string> out;
        for (const auto& e : platform::find_files(pattern, attrs).value_or(std::vector<platform::DirEntry>{}))
            out.push_back(e.name);
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path root_, old_cwd_;
};

TEST_F(DosFiles, LongNamesGetStableAliasesThatMapBack) {
    const auto listed = names("D:\\PICTURES\\*.*");
    // "CAT.PCX" keeps its name; "cat.pcx" has the same upper-case form and so
    // an alias; the two long "my d..." names get ~1 and ~2 in byte order.
    const std::vector<std::string> want{"CAT.PCX", "CAT~1.PCX", "MYDRAW~1.PCX", "MYDREA~1.PCX", "NOTES", "TOM.PCX"};
    // The stem is the upper-case name without its spaces, cut to six characters: "my drawing"
    // gives MYDRAW and "my dream" gives MYDREA. The stems differ, so each counts from ~1.
    EXPECT_EQ(listed, want);
    EXPECT_EQ(read("D:\\PICTURES\\MYDRAW~1.PCX"), "my drawing.pcx");
    EXPECT_EQ(read("d:\\pictures\\cat~1.pcx"), "cat.pcx");
    EXPECT_EQ(read("D:\\PICTURES\\TOM.PCX"), "Tom.pcx");

    // Saving through the alias replaces the real file; a new name is made as given.
    {
        // The inner block ends the life of the File before the text is read back below.
        auto f = platform::create_file("D:\\PICTURES\\MYDRAW~1.PCX");
        ASSERT_TRUE(f);
        const std::string text = "saved";
        f->write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    EXPECT_TRUE(fs::exists(root_ / "Pictures" / "my drawing.pcx"));
    EXPECT_FALSE(fs::exists(root_ / "Pictures" / "MYDRAW~1.PCX"));
    EXPECT_EQ(read("D:\\PICTURES\\MYDRAW~1.PCX"), "saved");
    ASSERT_TRUE(platform::create_file("D:\\PICTURES\\NEW.PCX"));
    EXPECT_TRUE(fs::exists(root_ / "Pictures" / "NEW.PCX"));
    // The aliases stay what they were, also with new files around.
    EXPECT_EQ(read("D:\\PICTURES\\MYDREA~1.PCX"), "my dream.pcx");
}

// Names sharing their first six DOS characters count on past ~9, where the
// stem is cut to five to leave room for "~10" and so shares those aliases
// with a shorter stem; a name already taken is skipped, the extension keeps
// a count of its own, and a name that turns up later takes the next free
// one. A second run over the same folder gives every name the same alias.
TEST_F(DosFiles, AliasesCountOnInByteOrderAndAreTheSameInAnotherRun) {
    const fs::path scans = root_ / "Scans";
    fs::create_directories(scans);
    const auto make = [&](const std::string& host) { std::ofstream(scans / host) << host; };
    struct Alias {
        std::string dos, host;
    };
    // Byte order puts "scan_ .pcx" first, then the numbered scans, then "scan_2b x.pcx". Scan 0010
    // would need "SCAN_2~10", nine characters, so its stem shrinks to SCAN_ and it becomes
    // SCAN_~10. Scan 0011 finds ~11 taken by the real file of that name and moves on to ~12.
    std::vector<Alias> want{
        {"SCAN_~11.PCX", "SCAN_~11.PCX"},  // a DOS name of its own
        {"SCAN_~1.PCX", "scan_ .pcx"},
        {"SCAN_2~1.PNG", "scan_2024_0005.png"},
        {"SCAN_~10.PCX", "scan_2024_0010.pcx"},
        {"SCAN_~12.PCX", "scan_2024_0011.pcx"},
        {"SCAN_~13.PCX", "scan_2024_0012.pcx"},
        {"SCAN_~14.PCX", "scan_2b x.pcx"},
    };
    for (int i = 1; i <= 9; ++i)
        want.push_back({"SCAN_2~" + std::to_string(i) + ".PCX", "scan_2024_000" + std::to_string(i) + ".pcx"});
    for (const Alias& a : want) make(a.host);
    fs::create_directories(scans / "a long folder");
    // Lists the folder afresh and compares it with `want` as it stands at the time of the call, so
    // names added later are checked along with the old ones. The map points into `entries`, which
    // must outlive it.
    const auto check = [&](const char* when) {
        std::map<std::string, const platform::DirEntry*> listed;
        const auto entries = platform::find_files("D:\\SCANS\\*.*", platform::kAttrDirectory);
        ASSERT_TRUE(entries) << when;
        for (const auto& e : *entries) listed[e.name] = &e;
        EXPECT_EQ(listed.size(), want.size() + 3) << when << ": the aliases, the folder, \".\" and \"..\"";
        for (const Alias& a : want) {
            ASSERT_TRUE(listed.count(a.dos)) << when << ": " << a.host << " as " << a.dos;
            // The file's text is its host name, so its size is the length of that name.
            EXPECT_EQ(listed[a.dos]->size, a.host.size()) << when << ": " << a.dos;
            EXPECT_EQ(read("D:\\SCANS\\" + a.dos), a.host) << when;
        }
        ASSERT_TRUE(listed.count("ALONGF~1")) << when;
        EXPECT_EQ(listed["ALONGF~1"]->attributes, platform::kAttrDirectory);
    };
    check("first run");
    platform::reset_dos_files();
    check("second run");
    // Names that turn up after a listing do not push the others along: "scan_2024_0000.pcx" sorts
    // before 0001 but gets ~15, the first number free after ~14. "Scan_ .pcx" still finds ~2 free,
    // because the numbered scans used the longer stem SCAN_2 up to ~9.
    for (const Alias& a : std::vector<Alias>{{"SCAN_~2.PCX", "Scan_ .pcx"},
                                             {"SCAN_~15.PCX", "scan_2024_0000.pcx"},
                                             {"SCAN_~16.PCX", "scan_2024_0013.pcx"}}) {
        make(a.host);
        want.push_back(a);
    }
    check("with names that turned up later");
}

TEST_F(DosFiles, HostPathsAreSeenThroughTheClosestDrive) {
    EXPECT_EQ(platform::dos_path_of_host((root_ / "Pictures" / "my drawing.pcx").string()),
              "D:\\PICTURES\\MYDRAW~1.PCX");
    EXPECT_EQ(platform::dos_path_of_host((root_ / "Pictures" / "new.png").string()), "D:\\PICTURES\\NEW.PNG")
        << "a name not there yet keeps its spelling, upper case";
    fs::current_path(root_ / "Pictures");
    // A relative host path counts from the host's current directory, and its ".." is resolved
    // before the names are turned into DOS names.
    EXPECT_EQ(platform::dos_path_of_host("cats/../Tom.pcx"), "D:\\PICTURES\\TOM.PCX");
    // Drive C has to go from the map here, because its folder "/" holds every absolute path.
    setenv("INKM_DRIVES", ("D=" + (root_ / "Pictures").string()).c_str(), 1);
    platform::reset_dos_files();
    EXPECT_FALSE(platform::dos_path_of_host("/etc/passwd")) << "no drive maps it";
}

TEST_F(DosFiles, FindListsDirectoriesWithTheirDotsAndOnlyMatchingFiles) {
    // In byte order "S" comes before "~", so CATS stands ahead of CAT~1.PCX.
    EXPECT_EQ(names("D:\\PICTURES\\*.*", platform::kAttrDirectory),
              (std::vector<std::string>{".", "..", "CAT.PCX", "CATS", "CAT~1.PCX", "MYDRAW~1.PCX", "MYDREA~1.PCX",
                                        "NOTES", "TOM.PCX"}));
    EXPECT_EQ(names("D:\\*.*", platform::kAttrDirectory), (std::vector<std::string>{"PICTURES"}))
        << "the root has no dot entries";
    EXPECT_EQ(names("D:\\PICTURES\\T*.PCX"), (std::vector<std::string>{"TOM.PCX"}));
    const auto info = platform::file_info("D:\\PICTURES\\TOM.PCX");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->size, 7u);
    // The year sits in the top seven bits of the date word, above four bits of month and five of
    // day. The file was just made, so the year is at least 40, for 2020.
    EXPECT_GE(info->date >> 9, 2020 - 1980) << "the DOS date word counts years from 1980";
    // An unmapped drive gives no list at all, which is different from an empty one.
    EXPECT_FALSE(platform::find_files("E:\\*.*", platform::kAttrNormal));
}

TEST_F(DosFiles, PathsNeverLeaveTheirDrive) {
    const fs::path pictures = root_ / "Pictures";
    const struct {
        const char* dos;
        fs::path want;
    } cases[] = {
        {"D:\\..\\..\\..\\PICTURES\\TOM.PCX", pictures / "Tom.pcx"},
        {"D:\\PICTURES\\CATS\\..\\..\\..\\NOTES", root_ / "NOTES"},
        {"D:\\PICTURES\\..\\PICTURES\\.\\TOM.PCX", pictures / "Tom.pcx"},
        {"D:/../PICTURES/tom.pcx", pictures / "Tom.pcx"},
    };
    // The paths are compared as they come, without normalising, so host_path must already have
    // resolved the dots. In the second case two ".." reach the root and the third stays there; the
    // root has no "notes", so NOTES keeps its spelling.
    for (const auto& c : cases) {
        const auto got = platform::host_path(c.dos);
        ASSERT_TRUE(got) << c.dos;
        EXPECT_EQ(fs::path(*got), c.want) << c.dos;
    }
    EXPECT_FALSE(platform::host_path("E:\\X.PCX")) << "E is not mapped";
    EXPECT_TRUE(platform::probe_drive('d'));
    EXPECT_FALSE(platform::probe_drive('E'));
    EXPECT_TRUE(platform::delete_file("D:\\PICTURES\\NOTES"));
    EXPECT_FALSE(platform::file_exists("D:\\PICTURES\\NOTES"));
    EXPECT_FALSE(platform::delete_file("D:\\PICTURES\\CATS")) << "a directory is not a file";
}

TEST_F(DosFiles, TheCurrentDirectoryIsSeenThroughTheClosestDrive) {
    fs::current_path(root_ / "Pictures" / "cats");
    // The current directory is read at the reset, so it must be changed before. Both C=/ and D
    // hold this folder, and D wins as the closer one.
    platform::reset_dos_files();
    EXPECT_EQ(platform::current_directory(), "D:\\PICTURES\\CATS\\");
    EXPECT_EQ(read("..\\TOM.PCX"), "Tom.pcx") << "relative paths count from there";
    fs::current_path(root_);
    platform::reset_dos_files();
    EXPECT_EQ(platform::current_directory(), "D:\\");
    setenv("INKM_DRIVES", "C=/", 1);
    fs::current_path("/");
    platform::reset_dos_files();
    EXPECT_EQ(platform::current_directory(), "C:\\");
}

TEST_F(DosFiles, AnUnreadableDriveFailsTheProbe) {
    const fs::path gone = root_ / "gone";
    setenv("INKM_DRIVES", ("C=/;Q=" + gone.string()).c_str(), 1);
    platform::reset_dos_files();
    EXPECT_FALSE(platform::probe_drive('Q')) << "a drive whose folder is missing";
    // A drive with a missing folder is still listed: the map says which letters exist, and only
    // the probe looks at the folder.
    EXPECT_EQ(platform::mapped_drives(), (std::vector<char>{'C', 'Q'}));
}

// Only files and folders are listed, a link as what it leads to: a FIFO or a
// device named like a picture, or a link to nothing, is no entry at all.
TEST_F(DosFiles, FindListsOnlyRegularFilesAndFolders) {
    const fs::path pictures = root_ / "Pictures";
    ASSERT_EQ(::mkfifo((pictures / "PIPE.PCX").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", pictures / "NULL.PCX");
    fs::create_symlink(pictures / "nothing", pictures / "GONE.PCX");
    fs::create_symlink(pictures / "Tom.pcx", pictures / "LINK.PCX");
    fs::create_symlink(pictures / "cats", pictures / "KITTENS");
    // KITTENS and LINK.PCX are listed because their targets are a folder and a regular file.
    // PIPE.PCX, NULL.PCX and GONE.PCX must be absent, even though their names match.
    EXPECT_EQ(names("D:\\PICTURES\\*.*", platform::kAttrDirectory),
              (std::vector<std::string>{".", "..", "CAT.PCX", "CATS", "CAT~1.PCX", "KITTENS", "LINK.PCX",
                                        "MYDRAW~1.PCX", "MYDREA~1.PCX", "NOTES", "TOM.PCX"}));
}

// A link inside a drive's folder leads wherever it points, also outside
// every mapped folder: the map confines DOS paths, not the host's links.
TEST_F(DosFiles, ALinkMayLeadOutsideItsDrive) {
    const fs::path outside = root_ / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "FAR.PCX") << "far";
    fs::create_symlink(outside, root_ / "Pictures" / "OUT");
    // D now starts at Pictures, so the "outside" folder lies beyond any mapped drive and can be
    // reached only through the link.
    setenv("INKM_DRIVES", ("D=" + (root_ / "Pictures").string()).c_str(), 1);
    platform::reset_dos_files();
    EXPECT_EQ(names("D:\\OUT\\*.PCX"), (std::vector<std::string>{"FAR.PCX"}));
    EXPECT_EQ(read("D:\\OUT\\FAR.PCX"), "far");
    // The first ".." undoes OUT and the second stays at the root of D, which leads to Tom.pcx in
    // Pictures. Climbing from the link's target would end in another folder.
    EXPECT_EQ(read("D:\\OUT\\..\\..\\TOM.PCX"), "Tom.pcx") << "\"..\" climbs the DOS path, not the link";
}

TEST(DriveMap, AMalformedMapIsNamedWithItsFirstBadItem) {
    const struct {
        const char* map;
        const char* says;  // in the message; null: a good map
    } cases[] = {
        {"C=/;D=/home/ann", nullptr},
        {"c=/;", nullptr},
        {"garbage", "item \"garbage\" is not LETTER=FOLDER"},
        {"C=/;D", "item \"D\" is not LETTER=FOLDER"},
        {"1=/tmp", "item \"1=/tmp\" is not LETTER=FOLDER"},
        {"C=/;D=pictures", "item \"D=pictures\" does not name an absolute folder"},
        {"C=", "item \"C=\" does not name an absolute folder"},
        {"C=/;c=/tmp", "item \"c=/tmp\" maps a drive letter a second time"},
        {";;", "it maps no drive"},
    };
    for (const auto& c : cases) {
        // No reset comes between setting the variable and asking, so the check has to read the
        // variable itself.
        setenv("INKM_DRIVES", c.map, 1);
        const auto error = platform::drive_map_error();
        if (!c.says) {
            EXPECT_FALSE(error) << c.map << ": " << *error;
            continue;
        }
        ASSERT_TRUE(error) << c.map;
        EXPECT_NE(error->find(c.says), std::string::npos) << *error;
        // The message must quote the whole map as well as the bad item, so the user can find the
        // item in its setting.
        EXPECT_NE(error->find("\"" + std::string(c.map) + "\""), std::string::npos) << *error;
    }
    unsetenv("INKM_DRIVES");
    EXPECT_FALSE(platform::drive_map_error()) << "unset: C=/";
}

}  // namespace
