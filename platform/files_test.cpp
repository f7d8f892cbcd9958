#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <set>

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("inkm_files_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / "folder.pcx");
        put(dir_ / "pic.pcx", "old");
        fs::create_symlink("pic.pcx", dir_ / "link.pcx");
        fs::create_symlink("/dev/null", dir_ / "null.pcx");
        ASSERT_EQ(::mkfifo((dir_ / "pipe.pcx").c_str(), 0644), 0);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // What a driver does with the path it is given.
    static bool write_through(const std::string& path, const std::string& text) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        return std::fclose(f) == 0 && ok;
    }
    std::set<std::string> entries() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
        return out;
    }
    fs::path dir_;
};

// A FIFO would block an ordinary open for ever, a device never ends: both,
// and a folder, are refused at once by every open; the file read is the one
// checked.
TEST_F(Files, OnlyARegularFileOpens) {
    const struct {
        const char* name;
        bool opens;
    } cases[] = {{"pic.pcx", true}, {"link.pcx", true}, {"pipe.pcx", false}, {"null.pcx", false}, {"folder.pcx", false}};
    for (const auto open : {&platform::File::open_read, &platform::File::open_read_write}) {
        for (const auto& c : cases) {
            const auto f = open((dir_ / c.name).string());
            ASSERT_EQ(f.has_value(), c.opens) << c.name;
            if (f) {
                EXPECT_EQ(get(f->descriptor_path()), "old") << c.name;
            }
        }
    }
    for (const char* special : {"pipe.pcx", "null.pcx", "folder.pcx"})
        EXPECT_FALSE(platform::File::create((dir_ / special).string())) << special;
    EXPECT_TRUE(fs::is_fifo(dir_ / "pipe.pcx"));
    // The descriptor keeps the checked file even once the name leads elsewhere.
    const auto f = platform::File::open_read((dir_ / "pic.pcx").string());
    ASSERT_TRUE(f);
    fs::rename(dir_ / "link.pcx", dir_ / "pic.pcx");
    fs::rename(dir_ / "pipe.pcx", dir_ / "pic.pcx");
    EXPECT_EQ(get(f->descriptor_path()), "old");
}

// While the driver writes, nothing new is in the folder and the old file is
// whole; after the commit the new one is there with the old one's mode.
TEST_F(Files, AReplacementAppearsWholeAndKeepsTheMode) {
    fs::permissions(dir_ / "pic.pcx", fs::perms(0640));
    const auto before = entries();
    auto r = platform::FileReplacement::begin((dir_ / "pic.pcx").string());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->file_name(), "pic.pcx");
    ASSERT_TRUE(write_through(r->write_path(), "new picture"));
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(get(dir_ / "pic.pcx"), "old");
    ASSERT_TRUE(r->commit());
    EXPECT_EQ(get(dir_ / "pic.pcx"), "new picture");
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(fs::status(dir_ / "pic.pcx").permissions(), fs::perms(0640));
}

TEST_F(Files, AnUncommittedReplacementLeavesNothing) {
    const auto before = entries();
    {
        auto r = platform::FileReplacement::begin((dir_ / "new.pcx").string());
        ASSERT_TRUE(r);
        ASSERT_TRUE(write_through(r->write_path(), "half"));
    }
    EXPECT_EQ(entries(), before);
}

// A link stays a link and its target, even a dangling link's, gets the picture.
TEST_F(Files, AReplacementWritesThroughALink) {
    fs::create_directories(dir_ / "elsewhere");
    fs::create_symlink(dir_ / "elsewhere" / "gone.pcx", dir_ / "dangling.pcx");
    for (const char* link : {"link.pcx", "dangling.pcx"}) {
        auto r = platform::FileReplacement::begin((dir_ / link).string());
        ASSERT_TRUE(r) << link;
        ASSERT_TRUE(write_through(r->write_path(), link));
        ASSERT_TRUE(r->commit());
        EXPECT_TRUE(fs::is_symlink(dir_ / link)) << link;
        EXPECT_EQ(get(dir_ / link), link);
    }
    EXPECT_EQ(get(dir_ / "pic.pcx"), "link.pcx");
    EXPECT_EQ(get(dir_ / "elsewhere" / "gone.pcx"), "dangling.pcx");
}

// A file of several names gets the new contents under every one of them:
// it is the same file, with its mode, and nothing else stays in the folders.
TEST_F(Files, AReplacementReachesEveryNameOfTheFile) {
    fs::create_directories(dir_ / "other");
    fs::permissions(dir_ / "pic.pcx", fs::perms(0640));
    fs::create_hard_link(dir_ / "pic.pcx", dir_ / "same.pcx");
    fs::create_hard_link(dir_ / "pic.pcx", dir_ / "other" / "PIC.PCX");
    const auto before = entries();
    struct stat old {};
    ASSERT_EQ(::stat((dir_ / "pic.pcx").c_str(), &old), 0);
    for (const std::string text : {"a new picture, longer than the old", "short"}) {
        auto r = platform::FileReplacement::begin((dir_ / "pic.pcx").string());
        ASSERT_TRUE(r);
        ASSERT_TRUE(write_through(r->write_path(), text));
        EXPECT_EQ(get(dir_ / "same.pcx"), text == "short" ? "a new picture, longer than the old" : "old");
        ASSERT_TRUE(r->commit());
        EXPECT_TRUE(r->kept_path().empty());
        for (const fs::path& name : {dir_ / "pic.pcx", dir_ / "same.pcx", dir_ / "other" / "PIC.PCX"}) {
            EXPECT_EQ(get(name), text) << name;
            struct stat now {};
            ASSERT_EQ(::stat(name.c_str(), &now), 0);
            EXPECT_EQ(now.st_ino, old.st_ino) << name;
            EXPECT_EQ(now.st_nlink, 3u) << name;
            EXPECT_EQ(now.st_mode & 07777, 0640u) << name;
        }
        EXPECT_EQ(entries(), before);
    }
}

// Copies into one file of several names take turns: while another save
// holds the file, this one waits and the file stays as it was.
TEST_F(Files, ACopyIntoALinkedFileWaitsItsTurn) {
    fs::create_hard_link(dir_ / "pic.pcx", dir_ / "same.pcx");
    auto r = platform::FileReplacement::begin((dir_ / "pic.pcx").string());
    ASSERT_TRUE(r);
    ASSERT_TRUE(write_through(r->write_path(), "new picture"));
    const int other = ::open((dir_ / "same.pcx").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    auto committed = std::async(std::launch::async, [&] { return r->commit(); });
    EXPECT_EQ(committed.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(get(dir_ / "same.pcx"), "old");
    ::close(other);
    EXPECT_TRUE(committed.get());
    EXPECT_EQ(get(dir_ / "same.pcx"), "new picture");
}

// Two saves of one name write a file each: the file is always one whole
// picture, the one that finished last.
TEST_F(Files, TwoSavesOfOneNameDoNotMix) {
    for (const char* name : {"pic.pcx", "fresh.pcx"}) {
        auto a = platform::FileReplacement::begin((dir_ / name).string());
        auto b = platform::FileReplacement::begin((dir_ / name).string());
        ASSERT_TRUE(a && b);
        ASSERT_TRUE(write_through(a->write_path(), "picture A, the longer one"));
        ASSERT_TRUE(write_through(b->write_path(), "picture B"));
        ASSERT_TRUE(b->commit());
        EXPECT_EQ(get(dir_ / name), "picture B");
        ASSERT_TRUE(a->commit());
        EXPECT_EQ(get(dir_ / name), "picture A, the longer one") << name;
    }
    const std::set<std::string> left = entries();
    for (const std::string& n : left) EXPECT_FALSE(n.starts_with(".inkm")) << n;
}

// The temporary name is short: a name the folder takes at its longest
// (255 bytes) is replaced like any other.
TEST_F(Files, ALongestNameIsReplaced) {
    const std::string name = std::string(251, 'a') + ".pcx";
    put(dir_ / name, "old");
    auto r = platform::FileReplacement::begin((dir_ / name).string());
    ASSERT_TRUE(r);
    ASSERT_TRUE(write_through(r->write_path(), "new"));
    ASSERT_TRUE(r->commit());
    EXPECT_EQ(get(dir_ / name), "new");
}

TEST_F(Files, OnlyARegularFileIsReplaced) {
    for (const char* name : {"pipe.pcx", "null.pcx", "folder.pcx", "."})
        EXPECT_FALSE(platform::FileReplacement::begin((dir_ / name).string())) << name;
    EXPECT_FALSE(platform::FileReplacement::begin((dir_ / "no such folder" / "x.pcx").string()));
}

// A new file never replaces one: a name taken (by an earlier file or by
// another process) sends it on to the next; a failed write leaves nothing.
TEST_F(Files, ANewFileTakesAFreeName) {
    const auto name = [](int n) { return "copy-" + std::to_string(n) + ".pbm"; };
    put(dir_ / "copy-1.pbm", "someone else's");
    const auto first = platform::write_new_file(dir_.string(), name, [](const std::string& p) {
        return write_through(p, "first");
    });
    const auto second = platform::write_new_file(dir_.string(), name, [](const std::string& p) {
        return write_through(p, "second");
    });
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, (dir_ / "copy-2.pbm").string());
    EXPECT_EQ(*second, (dir_ / "copy-3.pbm").string());
    EXPECT_EQ(get(dir_ / "copy-1.pbm"), "someone else's");
    EXPECT_EQ(get(*first), "first");
    EXPECT_EQ(get(*second), "second");

    const auto before = entries();
    EXPECT_FALSE(platform::write_new_file(dir_.string(), name, [](const std::string& p) {
        return write_through(p, "half") && false;
    }));
    EXPECT_EQ(entries(), before);
    EXPECT_FALSE(platform::write_new_file((dir_ / "no such folder").string(), name,
                                          [](const std::string&) { return true; }));
}

}  // namespace
