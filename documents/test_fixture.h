// For the documents' tests: a temporary drive T: and an INKM.RES of the
// drivers a test names, walked as start-up does; files of the test driver's
// format.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "canvas/test_text.h"
#include "documents/registry.h"
#include "mkres/driver_module.h"
#include "platform/bytes.h"
#include "platform/dos_files.h"
#include "platform/test_drive.h"
#include "platform/test_machine.h"
#include "resources/image_memory.h"
#include "state/state.h"

namespace documents_test {

using canvas::screen_text;

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline Bytes file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A file of the test driver's format: "INKT", width, height, bits per pixel, rows.
inline void write_test_picture(const fs::path& p, uint16_t w, uint16_t h, uint16_t bpp,
                               uint8_t fill) {
    Bytes b(10 + static_cast<size_t>((w + 7) / 8) * h, fill);
    std::copy_n("INKT", 4, b.begin());
    le::put16(b, 4, w);
    le::put16(b, 6, h);
    le::put16(b, 8, bpp);
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

class Documents : public ::testing::Test {
  protected:
    void SetUp() override {
        drive_.emplace("inkm_docs_");
        dir_ = drive_->dir;
        app::reset_state();
        documents::reset_registry();
        res::choose_image_memory(1);
    }
    void TearDown() override {
        documents::reset_registry();
        res::release_image_memory();
        app::reset_state();
        drive_.reset();
    }

    // INKM.RES with the given IFMT entries, walked as start-up does.
    void register_drivers(const std::vector<Bytes>& entries) {
        const std::string res_path = (dir_ / "INKM.RES").string();
        ASSERT_TRUE(res::create(res_path, "drivers"));
        auto f = res::open(res_path);
        ASSERT_TRUE(f);
        uint32_t n = 0;
        for (const auto& e : entries) ASSERT_TRUE(f->add("IFMT", n++, e));
        app::state().resource_file = std::move(f);
        const res::ConsumerRow rows[] = {documents::driver_consumer()};
        res::startup_walk(*app::state().resource_file, rows);
    }
    Bytes test_driver(std::string_view description = "Test pictures",
                      std::string_view ext = "TST") {
        const auto r =
            mkres::pack_driver(ext, description, 3, file_bytes(TEST_DRIVER_PATH), "test");
        EXPECT_TRUE(r) << r.error;
        return r.value.value_or(Bytes{});
    }

    platform::TestMachine tm;
    std::optional<platform::TestDrive> drive_;
    fs::path dir_;
};

}  // namespace documents_test
