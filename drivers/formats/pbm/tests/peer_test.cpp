// Cross-checks with programs written elsewhere: files the driver saves
// decode in netpbm and ImageMagick to exactly the picture, and the plain and
// raw files they make load with exactly their pixels; their grey and colour
// files are reported with their depth. Every expectation is the picture the
// test drew. A missing tool skips the check.
#include <gtest/gtest.h>

#include "drivers/formats/pbm/codec.h"
#include "drivers/formats/pbm/tests/bitmap_support.h"

namespace {

using namespace bitmap_test;

const Driver kPbm{&pbm::read_header, &pbm::load_rows, &pbm::save_rows};

// Peers making a PBM of IN (the test's plain PBM); `detail` is the magic's
// digit the file must have.
const PeerWay kMakers[] = {
    {"NetpbmRaw", {"pamtopnm"}, "pamtopnm IN > OUT", 4},
    {"NetpbmPlain", {"pnmtoplainpnm"}, "pnmtoplainpnm IN > OUT", 1},
    {"ImageMagickRaw", {kConvert}, kConvert + " pbm:IN pbm:OUT", 4},
    {"ImageMagickPlain", {kConvert}, kConvert + " pbm:IN -compress none pbm:OUT", 1},
};

// Peers decoding IN (a saved PBM) to plain PNM in OUT.
const PeerWay kDecoders[] = {
    {"NetpbmPlain", {"pnmtoplainpnm"}, "pnmtoplainpnm IN > OUT"},
    {"NetpbmGrey", {"pbmtopgm", "pamdepth", "pnmtoplainpnm"}, "pbmtopgm 1 1 IN | pamdepth 255 | pnmtoplainpnm > OUT"},
    {"ImageMagick", {kConvert}, kConvert + " pbm:IN -compress none ppm:OUT"},
};

using PeerParam = std::tuple<PictureCase, PeerWay>;

class PbmPeerMakes : public testing::TestWithParam<PeerParam> {
protected:
    TempDir dir_;
};

TEST_P(PbmPeerMakes, FileLoadsWithItsPixels) {
    const auto& [picture, way] = GetParam();
    if (const auto tool = missing_tool(way)) GTEST_SKIP() << *tool << " is not installed";
    const std::string in = dir_.path("in.pbm"), out = dir_.path("IN.PBM");
    write_text(in, plain_pbm(picture.picture));
    ASSERT_TRUE(run(with_files(way.command, in, out))) << way.command;
    const Bytes file = read_file(out);
    ASSERT_GE(file.size(), 2u);
    ASSERT_EQ(file[1], '0' + way.detail) << "another kind of file";
    EXPECT_EQ(load_picture(kPbm, out), picture.picture);
}

INSTANTIATE_TEST_SUITE_P(Peers, PbmPeerMakes,
                         testing::Combine(testing::ValuesIn(peer_pictures()), testing::ValuesIn(kMakers)),
                         peer_case_name);

class PbmPeerDecodes : public testing::TestWithParam<PeerParam> {
protected:
    TempDir dir_;
};

TEST_P(PbmPeerDecodes, SavedFileHasThePicturesPixels) {
    const auto& [picture, way] = GetParam();
    if (const auto tool = missing_tool(way)) GTEST_SKIP() << *tool << " is not installed";
    const std::string pbm = dir_.path("OUT.PBM"), pnm = dir_.path("out.pnm");
    ASSERT_EQ(save_picture(kPbm, pbm, picture.picture), INKM_OK);
    ASSERT_TRUE(run(with_files(way.command, pbm, pnm))) << way.command;
    EXPECT_EQ(read_plain_pnm(pnm), picture.picture);
}

INSTANTIATE_TEST_SUITE_P(Peers, PbmPeerDecodes,
                         testing::Combine(testing::ValuesIn(peer_pictures()), testing::ValuesIn(kDecoders)),
                         peer_case_name);

// Peers making grey or colour files of IN (plain PBM); `detail` is the depth.
const PeerWay kDeeperMakers[] = {
    {"NetpbmGrey", {"pbmtopgm"}, "pbmtopgm 1 1 IN > OUT", 8},
    {"NetpbmPlainGrey", {"pbmtopgm", "pamdepth", "pnmtoplainpnm"}, "pbmtopgm 1 1 IN | pamdepth 255 | pnmtoplainpnm > OUT", 8},
    {"NetpbmColour", {"pbmtopgm", "pgmtoppm"}, "pbmtopgm 1 1 IN | pgmtoppm white > OUT", 24},
    {"ImageMagickColour", {kConvert}, kConvert + " pbm:IN -depth 8 ppm:OUT", 24},
    {"ImageMagickDeepGrey", {kConvert}, kConvert + " pbm:IN -depth 16 pgm:OUT", 16},
};

class PbmPeerDeeper : public testing::TestWithParam<PeerWay> {};

TEST_P(PbmPeerDeeper, IsReportedWithItsDepth) {
    const PeerWay& way = GetParam();
    if (const auto tool = missing_tool(way)) GTEST_SKIP() << *tool << " is not installed";
    TempDir dir;
    const std::string in = dir.path("in.pbm"), out = dir.path("IN.PBM");
    write_text(in, plain_pbm({"#.#", ".#."}));
    ASSERT_TRUE(run(with_files(way.command, in, out))) << way.command;
    const Loaded l = load(kPbm, out);
    ASSERT_EQ(l.header_code, INKM_OK);
    EXPECT_EQ(l.depth(), way.detail);
    EXPECT_EQ(l.load_code, INKM_ERR_TOO_MANY_COLOURS);
    EXPECT_TRUE(l.rows.empty());
}

INSTANTIATE_TEST_SUITE_P(Peers, PbmPeerDeeper, testing::ValuesIn(kDeeperMakers), ByName{});

}  // namespace
