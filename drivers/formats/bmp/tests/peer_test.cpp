// Cross-checks with programs written elsewhere: files the driver saves
// decode in netpbm and ImageMagick to exactly the picture, and the 1-bit
// files they make in every header version they write load with exactly
// their pixels; their deeper files are reported with their depth. Every
// expectation is the picture the test drew. A missing tool skips the check.
#include <gtest/gtest.h>

#include "drivers/formats/bmp/codec.h"
#include "drivers/formats/pbm/tests/bitmap_support.h"

namespace {

using namespace bitmap_test;

const Driver kBmp{&bmp::read_header, &bmp::load_rows, &bmp::save_rows};

// The info header size and bits per pixel a BMP file states.
uint32_t info_size_of(const Bytes& b) { return le::get32(b, 14).value_or(0); }
uint16_t bits_of(const Bytes& b) { return le::get16(b, info_size_of(b) == 12 ? 24 : 28).value_or(0); }

// Peers making a 1-bit BMP of IN (plain PBM); `detail` is the info header
// size the file must have (0: whichever the tool picks).
const PeerWay kMakers[] = {
    {"NetpbmWindows", {"ppmtobmp"}, "ppmtobmp -windows -bpp=1 IN > OUT", 40},
    {"NetpbmOs2", {"ppmtobmp"}, "ppmtobmp -os2 -bpp=1 IN > OUT", 12},
    {"ImageMagickBmp3", {kConvert}, kConvert + " IN -type bilevel BMP3:OUT", 40},
    {"ImageMagickBmp2", {kConvert}, kConvert + " IN -type bilevel BMP2:OUT", 12},
    {"ImageMagickBmp4", {kConvert}, kConvert + " IN -type bilevel -define bmp:format=bmp4 BMP:OUT", 108},
    {"ImageMagickBmp", {kConvert}, kConvert + " IN -type bilevel BMP:OUT", 0},
};

// Peers decoding IN (a saved BMP) to plain PNM in OUT.
const PeerWay kDecoders[] = {
    {"Netpbm", {"bmptopnm", "pnmtoplainpnm"}, "bmptopnm IN | pnmtoplainpnm > OUT"},
    {"ImageMagick", {kConvert}, kConvert + " bmp:IN -compress none ppm:OUT"},
};

using PeerParam = std::tuple<PictureCase, PeerWay>;

class BmpPeerMakes : public testing::TestWithParam<PeerParam> {
protected:
    TempDir dir_;
};

TEST_P(BmpPeerMakes, FileLoadsWithItsPixels) {
    const auto& [picture, way] = GetParam();
    if (const auto tool = missing_tool(way)) GTEST_SKIP() << *tool << " is not installed";
    const std::string in = dir_.path("in.pbm"), out = dir_.path("IN.BMP");
    write_text(in, plain_pbm(picture.picture));
    ASSERT_TRUE(run(with_files(way.command, in, out))) << way.command;
    const Bytes file = read_file(out);
    if (way.detail != 0) {
        ASSERT_EQ(info_size_of(file), way.detail) << "another header version";
    }
    ASSERT_EQ(bits_of(file), 1) << "not a 1-bit file";
    EXPECT_EQ(load_picture(kBmp, out), picture.picture);
}

INSTANTIATE_TEST_SUITE_P(Peers, BmpPeerMakes, testing::Combine(testing::ValuesIn(peer_pictures()), testing::ValuesIn(kMakers)),
                         peer_case_name);

class BmpPeerDecodes : public testing::TestWithParam<PeerParam> {
protected:
    TempDir dir_;
};

TEST_P(BmpPeerDecodes, SavedFileHasThePicturesPixels) {
    const auto& [picture, way] = GetParam();
    if (const auto tool = missing_tool(way)) GTEST_SKIP() << *tool << " is not installed";
    const std::string bmp = dir_.path("OUT.BMP"), pnm = dir_.path("out.pnm");
    ASSERT_EQ(save_picture(kBmp, bmp, picture.picture), INKM_OK);
    ASSERT_TRUE(run(with_files(way.command, bmp, pnm))) << way.command;
    EXPECT_EQ(read_plain_pnm(pnm), picture.picture);
}

INSTANTIATE_TEST_SUITE_P(Peers, BmpPeerDecodes,
                         testing::Combine(testing::ValuesIn(peer_pictures()), testing::ValuesIn(kDecoders)),
                         peer_case_name);

// Peers making deeper files of IN (four colours); `detail` is the depth.
const PeerWay kColourMakers[] = {
    {"Netpbm4", {"ppmtobmp"}, "ppmtobmp -bpp=4 IN > OUT", 4},
    {"Netpbm8", {"ppmtobmp"}, "ppmtobmp -bpp=8 IN > OUT", 8},
    {"Netpbm24", {"ppmtobmp"}, "ppmtobmp -bpp=24 IN > OUT", 24},
    {"NetpbmOs2_24", {"ppmtobmp"}, "ppmtobmp -os2 -bpp=24 IN > OUT", 24},
    {"ImageMagick24", {kConvert}, kConvert + " IN -type truecolor BMP3:OUT", 24},
    {"ImageMagick32", {kConvert}, kConvert + " IN -alpha on -define bmp:format=bmp4 BMP:OUT", 32},
};

class BmpPeerColour : public testing::TestWithParam<PeerWay> {};

TEST_P(BmpPeerColour, IsReportedWithItsDepth) {
    const PeerWay& way = GetParam();
    if (const auto tool = missing_tool(way)) GTEST_SKIP() << *tool << " is not installed";
    TempDir dir;
    const std::string in = dir.path("in.ppm"), out = dir.path("IN.BMP");
    write_text(in, "P3\n4 1\n255\n255 0 0  0 0 0  255 255 255  0 0 255\n");
    ASSERT_TRUE(run(with_files(way.command, in, out))) << way.command;
    ASSERT_EQ(bits_of(read_file(out)), way.detail);
    const Loaded l = load(kBmp, out);
    ASSERT_EQ(l.header_code, INKM_OK);
    EXPECT_EQ(l.depth(), way.detail);
    EXPECT_EQ(l.load_code, INKM_ERR_TOO_MANY_COLOURS);
    EXPECT_TRUE(l.rows.empty());
}

INSTANTIATE_TEST_SUITE_P(Peers, BmpPeerColour, testing::ValuesIn(kColourMakers), ByName{});

}  // namespace
