/*
 * Checks both directions of the path mapping against a temporary tree mapped as drive D beside
 * C=/. The code under test reads the variable and the current directory on each call, so the tests
 * change them and ask again without any reset.
 */
#include "platform/dos_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

class DosPaths : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("inkm_dos_" + std::to_string(std::random_device{}()));
        fs::create_directories(root_ / "Pictures" / "cats");
        std::ofstream(root_ / "Pictures" / "Tom.pcx") << "x";
        old_cwd_ = fs::current_path();
        setenv("INKM_DRIVES", ("C=/;D=" + root_.string()).c_str(), 1);
    }
    // The current directory may lie inside the tree, so it is restored before the tree is removed.
    void TearDown() override {
        fs::current_path(old_cwd_);
        unsetenv("INKM_DRIVES");
        fs::remove_all(root_);
    }
    fs::path root_, old_cwd_;
};

TEST_F(DosPaths, DrivesMapAndNamesMatchWithoutCase) {
    const struct {
        const char* dos;
        fs::path want;
    } cases[] = {
        {"D:\\PICTURES\\TOM.PCX", root_ / "Pictures" / "Tom.pcx"},
        {"d:\\pictures\\CATS\\", root_ / "Pictures" / "cats"},
        {"D:\\PICTURES\\NEW.PCX", root_ / "Pictures" / "NEW.PCX"},  // a new file keeps its spelling
        {"D:\\PICTURES\\CATS\\..\\TOM.PCX", root_ / "Pictures" / "Tom.pcx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos);
        const auto got = platform::host_path(c.dos);
        ASSERT_TRUE(got);
        // Both sides are normalised, so only the place named counts and not how the path is
        // written.
        EXPECT_EQ(fs::path(*got).lexically_normal(), c.want.lexically_normal());
    }
    EXPECT_FALSE(platform::host_path("E:\\X.PCX")) << "E is not mapped";
}

TEST_F(DosPaths, CurrentDirectoryIsSeenThroughTheLongestMappingDrive) {
    fs::current_path(root_ / "Pictures" / "cats");
    EXPECT_EQ(platform::dos_current_directory(), "D:\\PICTURES\\CATS\\");
    // C=/ also holds this folder, but D has the longer root and is chosen.
    fs::current_path(root_);
    EXPECT_EQ(platform::dos_current_directory(), "D:\\") << "a drive root ends in one backslash";
    setenv("INKM_DRIVES", "C=/", 1);
    fs::current_path("/");
    EXPECT_EQ(platform::dos_current_directory(), "C:\\");
}

}  // namespace
