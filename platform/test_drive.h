// A test's own folder as drive T: beside C: = / for the DOS file layer: made
// and mapped when the drive is made, unmapped and removed with it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace platform {

struct TestDrive {
    std::filesystem::path dir;

    explicit TestDrive(std::string_view tag)
        : dir(std::filesystem::temp_directory_path() / (std::string(tag) + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(dir);
        setenv("INKM_DRIVES", ("C=/;T=" + dir.string()).c_str(), 1);
        reset_dos_files();
    }
    ~TestDrive() {
        unsetenv("INKM_DRIVES");
        reset_dos_files();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;
};

}  // namespace platform
