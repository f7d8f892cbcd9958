/*
 * Checks the little-endian reads, the sequential reader and the fixed text fields on short
 * buffers, mostly where a value just fits or runs past the end.
 */
#include "platform/bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(Bytes, ReadsLittleEndianAndRefusesPastTheEnd) {
    const std::vector<uint8_t> b{0x34, 0x12, 0x78, 0x56, 0xAA};
    EXPECT_EQ(le::get16(b, 0), 0x1234);
    EXPECT_EQ(le::get32(b, 0), 0x56781234u);
    // Offset 3 leaves exactly two of the five bytes, the last place a 16-bit read fits.
    EXPECT_EQ(le::get16(b, 3), 0xAA56);
    EXPECT_FALSE(le::get16(b, 4));
    EXPECT_FALSE(le::get32(b, 2));
    EXPECT_FALSE(le::get8(b, 5));
    // Adding 2 to this offset would wrap around to 1 and seem in range, so get16 compares the
    // offset with the size before subtracting.
    EXPECT_FALSE(le::get16(b, SIZE_MAX));
}

TEST(Bytes, ReaderStaysFailedAfterAShortRead) {
    const std::vector<uint8_t> b{1, 0, 2};
    le::Reader r(b);
    EXPECT_EQ(r.u16(), 1);
    EXPECT_EQ(r.u16(), 0);  // only one byte left
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0);   // stays failed although a byte remains
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(Bytes, TextFieldsAreNulTerminatedAndZeroFilled) {
    std::vector<uint8_t> b(8, 0xEE);
    EXPECT_TRUE(le::put_text(b, 1, 5, "ABCD"));
    EXPECT_EQ(b, (std::vector<uint8_t>{0xEE, 'A', 'B', 'C', 'D', 0, 0xEE, 0xEE}));
    EXPECT_FALSE(le::put_text(b, 1, 4, "ABCD"));  // no room for the NUL
    EXPECT_EQ(le::get_text(b, 1, 5), "ABCD");
    EXPECT_EQ(le::get_text(b, 6, 2), "\xEE\xEE");  // a full field without NUL
    EXPECT_FALSE(le::get_text(b, 6, 3));

    std::vector<uint8_t> out;
    le::Writer w(out);
    // Unlike put_text, the writer cuts a long text to fit instead of refusing it.
    w.text("TOOLONG", 4);
    EXPECT_EQ(out, (std::vector<uint8_t>{'T', 'O', 'O', 0}));
}

}  // namespace
