// Cross-checks with programs written elsewhere: files the driver saves
// decode in netpbm and ImageMagick to exactly the picture, and the X11 and
// X10 files they make load with exactly their pixels. Every expectation is
// the picture the test drew. A missing tool skips the check.
#include <gtest/gtest.h>

#include "drivers/formats/pbm/tests/bitmap_support.h"
#include "drivers/formats/xbm/codec.h"

namespace {

using namespace bitmap_test;

const Driver kXbm{&xbm::read_header, &xbm::load_rows, &xbm::save_rows};

// Peers making an XBM of IN (the test's plain PBM); `detail` is the X
// version of the file: 10 for 16-bit elements (short), 11 for 8-bit (char).
const PeerWay kMakers[] = {
    {"NetpbmX11", {"pbmtoxbm"}, "pbmtoxbm IN > OUT", 11},
    {"NetpbmX10", {"pbmtoxbm"}, "pbmtoxbm -x10 IN > OUT", 10},
    {"ImageMagick", {kConvert}, kConvert + " pbm:IN xbm:OUT", 11},
};

// Peers decoding IN (a saved XBM) to plain PNM in OUT.
const PeerWay kDecoders[] = {
    {"Netpbm", {"xbmtopbm", "pnmtoplainpnm"}, "xbmtopbm IN | pnmtoplainpnm > OUT"},
    {"ImageMagick", {kConvert}, kConvert + " xbm:IN -compress none ppm:OUT"},
};

using PeerParam = std::tuple<PictureCase, PeerWay>;

class XbmPeerMakes : public testing::TestWithParam<PeerParam> {
protected:
    TempDir dir_;
};

TEST_P(XbmPeerMakes, FileLoadsWithItsPixels) {
    const auto& [picture, way] = GetParam();
    if (const auto tool = missing_tool(way)) GTEST_SKIP() << *tool << " is not installed";
    const std::string in = dir_.path("in.pbm"), out = dir_.path("IN.XBM");
    write_text(in, plain_pbm(picture.picture));
    ASSERT_TRUE(run(with_files(way.command, in, out))) << way.command;
    const Bytes file = read_file(out);
    const std::string text(file.begin(), file.end());
    ASSERT_NE(text.find(way.detail == 10 ? " short " : " char "), std::string::npos) << text;
    EXPECT_EQ(load_picture(kXbm, out), picture.picture) << text;
}

INSTANTIATE_TEST_SUITE_P(Peers, XbmPeerMakes,
                         testing::Combine(testing::ValuesIn(peer_pictures()), testing::ValuesIn(kMakers)),
                         peer_case_name);

class XbmPeerDecodes : public testing::TestWithParam<PeerParam> {
protected:
    TempDir dir_;
};

TEST_P(XbmPeerDecodes, SavedFileHasThePicturesPixels) {
    const auto& [picture, way] = GetParam();
    if (const auto tool = missing_tool(way)) GTEST_SKIP() << *tool << " is not installed";
    const std::string xbm = dir_.path("OUT.XBM"), pnm = dir_.path("out.pnm");
    ASSERT_EQ(save_picture(kXbm, xbm, picture.picture), INKM_OK);
    ASSERT_TRUE(run(with_files(way.command, xbm, pnm))) << way.command;
    EXPECT_EQ(read_plain_pnm(pnm), picture.picture);
}

INSTANTIATE_TEST_SUITE_P(Peers, XbmPeerDecodes,
                         testing::Combine(testing::ValuesIn(peer_pictures()), testing::ValuesIn(kDecoders)),
                         peer_case_name);

}  // namespace
