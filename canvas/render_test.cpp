/*
 * Runs both transfers against a picture held in a plain vector, which the fetch and store
 * functions below reach as a global because RowStore holds bare function pointers. Each test
 * creates its own test machine and refills the picture, so no test depends on what another left
 * behind. Screen results are read straight from display rows, where left 88 means byte column 11.
 */
#include "canvas/render.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/test_machine.h"

namespace {

// A picture of 100 rows of 30 bytes in plain memory, every byte different.
constexpr int kRowLength = 30;
constexpr int kRows = 100;
std::vector<uint8_t> g_picture;
int g_fetches = 0;

uint8_t* fetch(int row) {
    ++g_fetches;
    if (row < 0 || row >= kRows) return nullptr;
    return g_picture.data() + static_cast<size_t>(row) * kRowLength;
}
void store(std::span<const uint8_t> bytes, int row) {
    if (row < 0 || row >= kRows) return;
    std::copy(bytes.begin(), bytes.end(), g_picture.begin() + row * kRowLength);
}
constexpr canvas::RowStore kRows_{fetch, store};

void fill_picture() {
    g_picture.resize(kRowLength * kRows);
    // Neighbours within a row differ by 7 and bytes one row apart by 211, both modulo 256, so a
    // copy shifted by one byte or one row gives mismatches.
    for (size_t i = 0; i < g_picture.size(); ++i) g_picture[i] = static_cast<uint8_t>(i * 7 + i / 30);
}

TEST(Render, CopiesTheViewIntoTheWindowAndWriteBackAfterItChangesNothing) {
    for (int left_byte : {0, 1, 5}) {
        // These widths need 1, 2 and 10 bytes. Even with left_byte 5 the run ends by byte 15 of
        // 30, so the picture row never shortens it.
        for (int width : {8, 13, 80}) {
            SCOPED_TRACE(::testing::Message() << "left byte " << left_byte << " width " << width);
            platform::TestMachine tm;
            fill_picture();
            const canvas::PictureWindow w{88, 16, width, 40, 7, left_byte};
            canvas::render(tm.display(), w, kRowLength, kRows_);
            const int n = (width + 7) / 8;
            for (int r = 0; r < 40; ++r)
                for (int k = 0; k < n; ++k)
                    ASSERT_EQ(tm.display().row(16 + r)[11 + k],
                              g_picture[static_cast<size_t>((7 + r) * kRowLength + left_byte + k)]);
            // The bytes beside the window stay black.
            EXPECT_EQ(tm.display().row(16)[10], 0);
            EXPECT_EQ(tm.display().row(16)[11 + n], 0);

            const auto before = g_picture;
            // Twice a row long, so write_back must pass only the first 30 bytes to store, which
            // copies whatever length it is given and would spill into the next row.
            std::vector<uint8_t> scratch(2 * kRowLength);
            canvas::write_back(tm.display(), w, kRowLength, scratch, kRows_);
            EXPECT_EQ(g_picture, before);
        }
    }
}

TEST(Render, WriteBackLaysTheWindowOverItsRowsOnly) {
    platform::TestMachine tm;
    fill_picture();
    const auto before = g_picture;
    const canvas::PictureWindow w{0, 12, 24, 3, 50, 4};  // picture bytes 4-6 of rows 50-52
    for (int y = 0; y < 480; ++y) std::fill_n(tm.display().row(y), tm.display().bytes_per_row, 0xC3);
    std::vector<uint8_t> scratch(2 * kRowLength);
    canvas::write_back(tm.display(), w, kRowLength, scratch, kRows_);
    for (int row = 0; row < kRows; ++row)
        for (int b = 0; b < kRowLength; ++b) {
            const size_t i = static_cast<size_t>(row * kRowLength + b);
            const bool covered = row >= 50 && row <= 52 && b >= 4 && b <= 6;
            ASSERT_EQ(g_picture[i], covered ? 0xC3 : before[i]) << "row " << row << " byte " << b;
        }
}

TEST(Render, RowsImageMemoryCannotGiveAreLeftAsTheyAre) {
    platform::TestMachine tm;
    fill_picture();
    // The view reaches past the last row: those screen rows stay untouched.
    const canvas::PictureWindow w{88, 16, 16, 10, kRows - 4, 0};
    // The view starts at picture row 96, so window rows 0 to 3 show rows 96 to 99 and window row 4
    // asks for row 100, where fetch returns null.
    canvas::render(tm.display(), w, kRowLength, kRows_);
    EXPECT_EQ(tm.display().row(16)[11], g_picture[(kRows - 4) * kRowLength]);
    EXPECT_EQ(tm.display().row(16 + 4)[11], 0);
    EXPECT_EQ(tm.machine().mouse.show_count, -1);
}

}  // namespace
