// The heap budget and the XMS and EMS managers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/heap.h"
#include "platform/memory_managers.h"
#include "platform/test_machine.h"

namespace {

using platform::EmsStatus;
using platform::HeapBlock;
using platform::XmsStatus;

// Gives each test a fresh machine with a budget of 1000 bytes, so the expected figures are what
// remains of 1000.
class Heap : public ::testing::Test {
protected:
    void SetUp() override { tm.machine().heap.set_size(1000); }
    platform::TestMachine tm;
};

// The inner scope ends the life of both blocks, so the last check sees what their destructors gave
// back.
TEST_F(Heap, BlocksTakeTheirBytesAndGiveThemBack) {
    {
        auto a = HeapBlock::allocate(300);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->size(), 300u);
        EXPECT_EQ(platform::heap_free(), 700u);
        auto b = HeapBlock::allocate(700);  // exactly what is left
        ASSERT_TRUE(b);
        // 300 and 700 use up all 1000 bytes, so even one more byte must be refused.
        EXPECT_EQ(platform::heap_largest_free(), 0u);
        EXPECT_FALSE(HeapBlock::allocate(1));
    }
    EXPECT_EQ(platform::heap_free(), 1000u);
}

TEST_F(Heap, RefusalTakesNothing) {
    EXPECT_FALSE(HeapBlock::allocate(1001));
    EXPECT_EQ(platform::heap_free(), 1000u);
}

// Follows 400 bytes through a move construction and a move assignment: the charge must pass along
// with the bytes and be returned a single time.
TEST_F(Heap, MovedBlocksGiveBackOnce) {
    auto a = HeapBlock::allocate(400);
    ASSERT_TRUE(a);
    a->data()[399] = 7;
    {
        HeapBlock moved = std::move(*a);
        EXPECT_EQ(moved.data()[399], 7);
        EXPECT_EQ(platform::heap_free(), 600u);
        auto c = HeapBlock::allocate(100);
        ASSERT_TRUE(c);
        *c = std::move(moved);  // c's own 100 bytes return now
        // The 100 bytes came back and the 400 changed owner without a second charge, so 600 are
        // free.
        EXPECT_EQ(platform::heap_free(), 600u);
    }
    a.reset();  // the moved-from shell owns nothing
    EXPECT_EQ(platform::heap_free(), 1000u);
}

// The block is charged to a second machine that is destroyed first. Its release must not be
// credited to the outer machine, whose 1000 bytes were never touched.
TEST_F(Heap, BlockOutlivingItsMachineIsSafe) {
    std::optional<HeapBlock> kept;
    {
        platform::TestMachine other;
        kept = HeapBlock::allocate(64);
        ASSERT_TRUE(kept);
    }
    kept.reset();  // gives back to a ledger the block still shares
    EXPECT_EQ(platform::heap_free(), 1000u);
}

// --- XMS ---

class Xms : public ::testing::Test {
protected:
    void SetUp() override { tm.machine().xms.set_capacity_kb(100); }
    platform::TestMachine tm;
};

// Of 100 KB, 60 leave 40, so 41 is refused and 40 fits exactly. Freeing the first block while the
// second stays gives 60 back.
TEST_F(Xms, AllocationComesOutOfTheLargestFreeBlock) {
    EXPECT_TRUE(platform::xms_present());
    EXPECT_GE(platform::xms_version(), 0x0200);
    uint16_t a = 0, b = 0;
    ASSERT_EQ(platform::xms_allocate(60, a), XmsStatus::Ok);
    EXPECT_EQ(platform::xms_largest_free_kb(), 40u);
    EXPECT_EQ(platform::xms_allocate(41, b), XmsStatus::OutOfMemory);
    ASSERT_EQ(platform::xms_allocate(40, b), XmsStatus::Ok);
    EXPECT_NE(a, b);
    EXPECT_NE(a, 0);  // handle 0 names conventional memory in a move
    EXPECT_EQ(platform::xms_free(a), XmsStatus::Ok);
    EXPECT_EQ(platform::xms_free(a), XmsStatus::InvalidHandle);
    EXPECT_EQ(platform::xms_largest_free_kb(), 60u);
}

TEST_F(Xms, NoDriverAnswersNotImplemented) {
    tm.machine().xms.set_capacity_kb(0);
    uint16_t h = 0;
    EXPECT_FALSE(platform::xms_present());
    EXPECT_EQ(platform::xms_allocate(1, h), XmsStatus::NotImplemented);
}

TEST_F(Xms, MovesBetweenConventionalAndExtendedMemory) {
    uint16_t h = 0;
    ASSERT_EQ(platform::xms_allocate(2, h), XmsStatus::Ok);
    std::vector<uint8_t> out(32), in(32);
    // Gives 1, 8, 15 and so on up to 218, all different and none zero, so neither a zeroed block
    // nor a shifted copy could match.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 7 + 1);
    // Offset 2016 plus 32 is 2048, the very end of the 2 KB block, so the copy reaches the last
    // byte allowed.
    ASSERT_EQ(platform::xms_move({32, {0, 0, out}, {h, 2016, {}}}), XmsStatus::Ok);
    ASSERT_EQ(platform::xms_move({32, {h, 2016, {}}, {0, 0, in}}), XmsStatus::Ok);
    EXPECT_EQ(in, out);
}

TEST_F(Xms, BadMovesAreRefusedWithTheirCodes) {
    uint16_t h = 0;
    ASSERT_EQ(platform::xms_allocate(1, h), XmsStatus::Ok);
    std::vector<uint8_t> buf(64);
    const uint16_t none = static_cast<uint16_t>(h + 1);
    struct Case {
        platform::XmsMove move;
        XmsStatus status;
    };
    // A move lists length, source and destination; a side lists handle, offset and conventional
    // bytes. The block has 1024 bytes, so offset 1025 is past its end, while 1016 is inside but
    // leaves only 8. A length of 66 fits the block but not the 64-byte buffer.
    const Case cases[] = {
        {{16, {none, 0, {}}, {0, 0, buf}}, XmsStatus::InvalidSourceHandle},
        {{16, {0, 0, buf}, {none, 0, {}}}, XmsStatus::InvalidDestinationHandle},
        {{16, {h, 1025, {}}, {0, 0, buf}}, XmsStatus::InvalidSourceOffset},
        {{16, {0, 0, buf}, {h, 1025, {}}}, XmsStatus::InvalidDestinationOffset},
        {{16, {h, 1016, {}}, {0, 0, buf}}, XmsStatus::InvalidLength},  // runs past the block
        {{66, {h, 0, {}}, {0, 0, buf}}, XmsStatus::InvalidLength},     // runs past the buffer
        {{15, {h, 0, {}}, {0, 0, buf}}, XmsStatus::InvalidLength},     // odd
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::xms_move(c.move), c.status)
            << "length " << c.move.length << " source " << c.move.source.handle << ":"
            << c.move.source.offset << " destination " << c.move.destination.handle << ":"
            << c.move.destination.offset;
    }
}

// --- EMS ---

class Ems : public ::testing::Test {
protected:
    // Four pages of 16 KB, as many as the frame has physical pages.
    void SetUp() override { tm.machine().ems.set_capacity_kb(4 * 16); }
    platform::TestMachine tm;
};

// Of 4 pages, 5 can never be had, while 2 are refused only because 3 are taken; the two cases have
// separate codes.
TEST_F(Ems, PagesAreCountedAndAllocated) {
    ASSERT_TRUE(platform::ems_device_present());
    EXPECT_EQ(platform::ems_status(), EmsStatus::Ok);
    uint16_t free_pages = 0, total = 0, a = 0, b = 0;
    EXPECT_EQ(platform::ems_allocate(5, a), EmsStatus::NotEnoughPagesTotal);
    ASSERT_EQ(platform::ems_allocate(3, a), EmsStatus::Ok);
    ASSERT_EQ(platform::ems_page_counts(free_pages, total), EmsStatus::Ok);
    EXPECT_EQ(free_pages, 1);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(platform::ems_allocate(2, b), EmsStatus::NotEnoughPagesFree);
    EXPECT_EQ(platform::ems_allocate(0, b), EmsStatus::ZeroPages);
    EXPECT_EQ(platform::ems_deallocate(a), EmsStatus::Ok);
    EXPECT_EQ(platform::ems_deallocate(a), EmsStatus::InvalidHandle);
    ASSERT_EQ(platform::ems_page_counts(free_pages, total), EmsStatus::Ok);
    EXPECT_EQ(free_pages, 4);
}

TEST_F(Ems, NoManagerFailsEveryCall) {
    tm.machine().ems.set_capacity_kb(0);
    uint16_t seg = 0, f = 0, t = 0;
    EXPECT_FALSE(platform::ems_device_present());
    EXPECT_NE(platform::ems_status(), EmsStatus::Ok);
    EXPECT_NE(platform::ems_page_frame(seg), EmsStatus::Ok);
    EXPECT_NE(platform::ems_page_counts(f, t), EmsStatus::Ok);
}

TEST_F(Ems, FrameShowsWhicheverPageIsMapped) {
    uint16_t seg = 0, h = 0;
    ASSERT_EQ(platform::ems_page_frame(seg), EmsStatus::Ok);
    ASSERT_EQ(platform::ems_allocate(3, h), EmsStatus::Ok);
    // The span is taken before the first map and used through all the later ones, which relies on
    // the frame staying at one address.
    std::span<uint8_t> frame = platform::ems_frame_bytes(seg);
    ASSERT_EQ(frame.size(), 4 * platform::kEmsPageBytes);
    // Write a mark into each page through physical page 0, then read them
    // back in another order: what was written must have gone back to its page.
    for (uint16_t p = 0; p < 3; ++p) {
        ASSERT_EQ(platform::ems_map(h, p, 0), EmsStatus::Ok);
        frame[100] = static_cast<uint8_t>(0xA0 + p);
        // The last byte of the page is marked as well, so a copy that stops short is noticed.
        frame[platform::kEmsPageBytes - 1] = static_cast<uint8_t>(0xB0 + p);
    }
    // Page 2 is still mapped from the loop above, so the first step has to save it. Page 1 comes
    // twice to show that it survives being replaced after a read.
    for (uint16_t p : {uint16_t{1}, uint16_t{0}, uint16_t{2}, uint16_t{1}}) {
        ASSERT_EQ(platform::ems_map(h, p, 0), EmsStatus::Ok);
        EXPECT_EQ(frame[100], 0xA0 + p) << "page " << p;
        EXPECT_EQ(frame[platform::kEmsPageBytes - 1], 0xB0 + p) << "page " << p;
    }
    EXPECT_TRUE(platform::ems_frame_bytes(static_cast<uint16_t>(seg + 1)).empty());
}

// One past each limit: the two logical pages are numbered 0 and 1, the physical ones 0 to 3, and h
// + 1 was not handed out.
TEST_F(Ems, BadMapsAreRefusedWithTheirCodes) {
    uint16_t h = 0;
    ASSERT_EQ(platform::ems_allocate(2, h), EmsStatus::Ok);
    EXPECT_EQ(platform::ems_map(h, 2, 0), EmsStatus::LogicalPageOutOfRange);
    EXPECT_EQ(platform::ems_map(h, 0, 4), EmsStatus::PhysicalPageOutOfRange);
    EXPECT_EQ(platform::ems_map(static_cast<uint16_t>(h + 1), 0, 0), EmsStatus::InvalidHandle);
}

}  // namespace
