/*
 * Checks the default record against literal offsets and values, then the length limit of its text
 * fields.
 */
#include "state/config_block.h"

#include <gtest/gtest.h>

namespace {

using app::Word;

TEST(ConfigBlock, ShippedFieldsReadBackAtTheirOffsets) {
    const app::ConfigBlock c = app::shipped_config();
    EXPECT_EQ(std::string(c.bytes.begin(), c.bytes.begin() + 4), "INKm");
    const struct {
        Word w;
        size_t offset;
        uint16_t value;
    } words[] = {
        {Word::VersionMajor, 4, 3},      {Word::VersionMinor, 6, 0},       {Word::RevisionLetter, 8, 'i'},
        {Word::ReservedWord, 10, 9},     {Word::ImageMemoryKind, 12, 1},   {Word::DefaultPrinter, 14, 5},
        {Word::EraserRight, 20, 16},     {Word::AirbrushLarge, 24, 12},    {Word::NewWidth, 26, 640},
        {Word::NewDepth, 28, 480},       {Word::ConventionalReserve, 38, 12}, {Word::MenuStyle, 44, 2},
        {Word::ProcessorClass, 46, 386},
    };
    for (const auto& f : words) {
        SCOPED_TRACE(f.offset);
        EXPECT_EQ(c.word(f.w), f.value);
        // Reads the raw bytes as well, so that an offset wrong in the enum cannot agree with
        // itself; 640 at offset 26 is 0x80 followed by 0x02.
        EXPECT_EQ(c.bytes[f.offset] | (c.bytes[f.offset + 1] << 8), f.value);
    }
    EXPECT_EQ(c.text(app::kPictureFileType), "PCX");
    EXPECT_EQ(c.text(app::kBrushExtension), "BRS");
    EXPECT_EQ(c.text(app::kDriveMap), "ABCDEFGHIJ");
    EXPECT_EQ(c.text(app::kResourceDirectory), "");
    // Covers the reserved area up to the last byte, 238.
    for (size_t i = 172; i < 239; ++i) EXPECT_EQ(c.bytes[i], 0) << i;
}

TEST(ConfigBlock, TextsMustLeaveRoomForTheirNul) {
    app::ConfigBlock c = app::shipped_config();
    // The field has 81 bytes, so 80 characters and the NUL fill it exactly.
    EXPECT_TRUE(c.set_text(app::kResourceDirectory, std::string(80, 'D')));
    EXPECT_FALSE(c.set_text(app::kResourceDirectory, std::string(81, 'E')));
    // The refused text used another letter, so any partial write would show here.
    EXPECT_EQ(c.text(app::kResourceDirectory), std::string(80, 'D'));
    // The field starts at 91, which puts the NUL after 80 characters at 91 + 80 = 171.
    EXPECT_EQ(c.bytes[171], 0);
    EXPECT_EQ(c.bytes[172], 0) << "the reserved area after the field is untouched";
}

}  // namespace
