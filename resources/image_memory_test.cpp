#include "resources/image_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/memory_managers.h"
#include "platform/test_machine.h"

namespace {

using res::MemoryKind;

constexpr MemoryKind kKinds[] = {MemoryKind::Dos, MemoryKind::Xms, MemoryKind::Ems};

uint16_t kind_number(MemoryKind k) { return static_cast<uint16_t>(k); }

// Row r: its number in the first two bytes, so no two rows are alike.
std::vector<uint8_t> row_bytes(int r, uint16_t row_length) {
    std::vector<uint8_t> b(row_length);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>((r + i * 7) % 251);
    if (row_length >= 2) {
        b[0] = static_cast<uint8_t>(r);
        b[1] = static_cast<uint8_t>(r >> 8);
    }
    return b;
}

std::vector<uint8_t> fetched(int r, uint16_t row_length) {
    const uint8_t* p = res::fetch_row(r);
    if (!p) return {};
    return std::vector<uint8_t>(p, p + row_length);
}

uint16_t ems_free_pages() {
    uint16_t free_pages = 0, total = 0;
    platform::ems_page_counts(free_pages, total);
    return free_pages;
}

class ImageMemory : public ::testing::Test {
protected:
    static constexpr size_t kHeap = 4u << 20;
    static constexpr uint32_t kManagerKb = 4096;

    void SetUp() override {
        tm.machine().heap.set_size(kHeap);
        tm.machine().xms.set_capacity_kb(kManagerKb);
        tm.machine().ems.set_capacity_kb(kManagerKb);
    }
    void TearDown() override {
        res::release_image_memory();
        res::choose_image_memory(kind_number(MemoryKind::Dos));
    }

    bool allocate(MemoryKind kind, uint16_t row_length, uint16_t row_count) {
        res::choose_image_memory(kind_number(kind));
        return res::allocate_image_memory(uint32_t{row_length} * row_count, row_length, row_count,
                                          0);
    }
    void fill(uint16_t row_length, uint16_t row_count) {
        for (int r = 0; r < row_count; ++r) res::store_row(row_bytes(r, row_length), r);
    }
    // Every row reads back as fill stored it, read last row first so that
    // EMS pages and the XMS buffer are revisited out of order.
    void expect_filled(uint16_t row_length, uint16_t row_count) {
        for (int r = row_count - 1; r >= 0; --r)
            ASSERT_EQ(fetched(r, row_length), row_bytes(r, row_length)) << "row " << r;
    }
    // Nothing of any kind of memory is taken.
    void expect_nothing_held() {
        EXPECT_EQ(platform::heap_free(), tm.machine().heap.size());
        EXPECT_EQ(platform::xms_largest_free_kb(), tm.machine().xms.capacity_kb());
        EXPECT_EQ(ems_free_pages(), tm.machine().ems.total_pages());
    }

    platform::TestMachine tm;
};

TEST_F(ImageMemory, KindChoosesTheDriver) {
    struct Case {
        uint16_t kind;
        const char* name;
    };
    const Case cases[] = {{0, "DOS"}, {1, "DOS"}, {2, "XMS"},
                          {3, "EMS"}, {4, "DOS"}, {0xFFFF, "DOS"}};
    for (const Case& c : cases) {
        res::choose_image_memory(c.kind);
        EXPECT_EQ(res::image_memory_name(), c.name) << "kind " << c.kind;
        EXPECT_STREQ(res::image_memory_driver().name, c.name) << "kind " << c.kind;
    }
}

// Conventional memory must keep more than the reserve (and the extra bytes)
// free beyond the picture.
TEST_F(ImageMemory, ConventionalReserveIsStrict) {
    constexpr uint32_t size = 80 * 480;
    struct Case {
        uint16_t reserve_kb;
        uint32_t extra;
        size_t heap;
        bool accepted;
    };
    const Case cases[] = {
        {12, 0, size + 12288, false},       {12, 0, size + 12289, true},
        {0, 0, size, false},                {0, 0, size + 1, true},
        {12, 100, size + 12288 + 100, false}, {12, 100, size + 12288 + 101, true},
    };
    res::choose_image_memory(kind_number(MemoryKind::Dos));
    for (const Case& c : cases) {
        SCOPED_TRACE("reserve " + std::to_string(c.reserve_kb) + " KB, extra " +
                     std::to_string(c.extra) + ", heap " + std::to_string(c.heap));
        tm.machine().heap.set_size(c.heap);
        EXPECT_EQ(res::allocate_image_memory(size, 80, 480, c.extra, c.reserve_kb), c.accepted);
        EXPECT_EQ(platform::heap_free(), c.accepted ? c.heap - size : c.heap);
        res::release_image_memory();
        EXPECT_EQ(platform::heap_free(), c.heap);
    }
}

TEST_F(ImageMemory, RowsRoundTripInEveryKind) {
    // 81-byte rows: not a multiple of the XMS transfer unit, 202 rows to an
    // EMS page, so 1000 rows span five pages; 81 000 bytes exceed a 64 KB
    // block in conventional memory.
    constexpr uint16_t length = 81, count = 1000;
    for (MemoryKind kind : kKinds) {
        SCOPED_TRACE("kind " + std::to_string(kind_number(kind)));
        ASSERT_TRUE(allocate(kind, length, count));
        fill(length, count);
        expect_filled(length, count);
        res::release_image_memory();
    }
}

TEST_F(ImageMemory, RowsOutsideThePictureAreIgnored) {
    constexpr uint16_t length = 80, count = 480;
    const std::vector<uint8_t> junk(length, 0x5A), short_row(length - 1, 0x5A);
    for (MemoryKind kind : kKinds) {
        SCOPED_TRACE("kind " + std::to_string(kind_number(kind)));
        ASSERT_TRUE(allocate(kind, length, count));
        fill(length, count);
        res::store_row(junk, -1);
        res::store_row(junk, count);
        res::store_row(short_row, 5);
        expect_filled(length, count);
        EXPECT_EQ(res::fetch_row(-1), nullptr);
        EXPECT_EQ(res::fetch_row(count), nullptr);
        res::release_image_memory();
    }
}

// XMS and EMS hand out one buffer or one mapped page: an earlier address
// shows what the later fetch brought in. Conventional rows stay put.
TEST_F(ImageMemory, SecondFetchReusesTheFirstAddress) {
    constexpr uint16_t length = 80, count = 480;
    struct Case {
        MemoryKind kind;
        int first, second;  // EMS: rows 0 and 204 share offset 0 of different pages
        bool first_shows_second;
    };
    const Case cases[] = {
        {MemoryKind::Dos, 0, 204, false},
        {MemoryKind::Xms, 3, 7, true},
        {MemoryKind::Ems, 0, 204, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(kind_number(c.kind)));
        ASSERT_TRUE(allocate(c.kind, length, count));
        fill(length, count);
        const uint8_t* first = res::fetch_row(c.first);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(res::fetch_row(c.second), nullptr);
        std::vector<uint8_t> seen(first, first + length);
        EXPECT_EQ(seen, row_bytes(c.first_shows_second ? c.second : c.first, length));
        res::release_image_memory();
    }
}

TEST_F(ImageMemory, EmsRowsNeverStraddleAPage) {
    struct Case {
        uint16_t length, count;
        uint16_t pages;  // one more than the last row's page counter
    };
    const Case cases[] = {
        {80, 480, 3},   // 204 rows a page
        {80, 203, 1},   // 203 x 80 + 80 still fits the page
        {80, 204, 2},   // the page ended full: one page to spare
        {4096, 8, 3},   // rows fill pages exactly
        {4095, 9, 3},   // 4 rows a page
        {1, 20000, 2},  // 16384 rows a page
    };
    uint16_t frame_segment = 0;
    ASSERT_EQ(platform::ems_page_frame(frame_segment), platform::EmsStatus::Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE("row length " + std::to_string(c.length) + ", " + std::to_string(c.count) +
                     " rows");
        const uint16_t before = ems_free_pages();
        ASSERT_TRUE(allocate(MemoryKind::Ems, c.length, c.count));
        EXPECT_EQ(before - ems_free_pages(), c.pages);
        // Row r is row r % per_page of its page, at that multiple of the length.
        const int per_page = 16384 / c.length;
        const uint8_t* frame = platform::ems_frame_bytes(frame_segment).data();
        for (int r = 0; r < c.count; ++r) {
            ASSERT_EQ(res::fetch_row(r) - frame, (r % per_page) * c.length) << "row " << r;
        }
        res::release_image_memory();
    }
}

// The XMS block is (transfer length x rows) / 1024 + 1 KB, the transfer
// length being the row length rounded up to 16; free counts above 32 767 KB
// (or 65 535 KB) are as good as any.
TEST_F(ImageMemory, XmsNeedAgainstTheLargestFreeBlock) {
    struct Case {
        uint32_t capacity_kb;
        uint16_t length, count;
        uint32_t need_kb;  // 0: refused
    };
    const Case cases[] = {
        {110, 100, 1000, 110},      // 112 x 1000 / 1024 + 1
        {109, 100, 1000, 0},
        {40000, 100, 1000, 110},
        {70000, 1000, 5000, 4922},  // 1008 x 5000 / 1024 + 1
        {4921, 1000, 5000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity_kb) + " KB, row length " +
                     std::to_string(c.length) + ", " + std::to_string(c.count) + " rows");
        tm.machine().xms.set_capacity_kb(c.capacity_kb);
        EXPECT_EQ(allocate(MemoryKind::Xms, c.length, c.count), c.need_kb != 0);
        EXPECT_EQ(platform::xms_largest_free_kb(), c.capacity_kb - c.need_kb);
        res::release_image_memory();
        expect_nothing_held();
    }
}

// No fallback between kinds, and a failed allocation holds nothing.
TEST_F(ImageMemory, FailuresHoldNothing) {
    struct Case {
        const char* what;
        MemoryKind kind;
        size_t heap;
        uint32_t xms_kb, ems_kb;
        uint16_t length, count;
    };
    const Case cases[] = {
        {"no XMS driver", MemoryKind::Xms, kHeap, 0, kManagerKb, 80, 480},
        {"no EMS manager", MemoryKind::Ems, kHeap, kManagerKb, 0, 80, 480},
        {"XMS row buffer", MemoryKind::Xms, 95, kManagerKb, kManagerKb, 81, 480},
        {"EMS row table", MemoryKind::Ems, 4 * 480 - 1, kManagerKb, kManagerKb, 80, 480},
        {"too little XMS", MemoryKind::Xms, kHeap, 37, kManagerKb, 80, 480},
        {"too little EMS", MemoryKind::Ems, kHeap, kManagerKb, 2 * 16, 80, 480},
        {"too little heap", MemoryKind::Dos, 80 * 480, kManagerKb, kManagerKb, 80, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tm.machine().heap.set_size(c.heap);
        tm.machine().xms.set_capacity_kb(c.xms_kb);
        tm.machine().ems.set_capacity_kb(c.ems_kb);
        EXPECT_FALSE(allocate(c.kind, c.length, c.count));
        expect_nothing_held();
        EXPECT_EQ(res::fetch_row(0), nullptr);
    }
}

TEST_F(ImageMemory, ReleaseTwiceIsHarmless) {
    for (MemoryKind kind : kKinds) {
        SCOPED_TRACE("kind " + std::to_string(kind_number(kind)));
        ASSERT_TRUE(allocate(kind, 80, 480));
        res::release_image_memory();
        res::release_image_memory();
        expect_nothing_held();
        EXPECT_EQ(res::fetch_row(0), nullptr);
        ASSERT_TRUE(allocate(kind, 80, 480));
        res::release_image_memory();
    }
}

// The default machine holds the largest picture, 32 760 x 32 760 pixels,
// in each kind of memory.
TEST(ImageMemoryDefaults, LargestPictureFitsEveryKind) {
    platform::TestMachine tm;
    constexpr uint16_t length = 4095, count = 32760;
    const std::vector<uint8_t> last = row_bytes(count - 1, length);
    for (MemoryKind kind : kKinds) {
        SCOPED_TRACE("kind " + std::to_string(kind_number(kind)));
        res::choose_image_memory(kind_number(kind));
        ASSERT_TRUE(res::allocate_image_memory(uint32_t{length} * count, length, count, 0));
        res::store_row(last, count - 1);
        EXPECT_EQ(fetched(count - 1, length), last);
        res::release_image_memory();
    }
    res::choose_image_memory(kind_number(MemoryKind::Dos));
}

}  // namespace
