// Checks printer output against a picture for the whole-program printing
// tests, through the test decoders:
//   print_check page PICTURE.pbm PAGE.pbm   the picture is on the rendered
//                                           page, pixel for pixel, and
//                                           nothing else is inked
//   print_check pcl PICTURE.pbm OUTPUT      LaserJet raster rows = the picture
//   print_check escp PICTURE.pbm OUTPUT     ESC/P 24-pin dots = the picture
// Exit status 0 when they match, 1 (saying why) when not, 2 for bad input.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/printer_decoders.h"

namespace {

std::string read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int fail(const char* why) {
    std::fprintf(stderr, "print_check: %s\n", why);
    return 1;
}

// The picture at (ox, oy) of the dots; what lies outside it must be white
// when `alone`.
bool matches_at(const test_print::Dots& pic, const test_print::Dots& dots, int ox, int oy) {
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            if (dots.at(ox + x, oy + y) != pic.at(x, y)) return false;
    return true;
}
long ink(const test_print::Dots& d) { return static_cast<long>(std::count(d.ink.begin(), d.ink.end(), 1)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string mode = argv[1];
    const auto pic = test_print::parse_pbm(read(argv[2]));
    if (!pic) return 2;
    const std::string out = read(argv[3]);
    if (mode == "page") {
        const auto page = test_print::parse_pbm(out);
        if (!page) return fail("the page is not a raw PBM");
        if (ink(*page) != ink(*pic)) return fail("the page holds more or less ink than the picture");
        for (int oy = 0; oy + pic->height <= page->height; ++oy)
            for (int ox = 0; ox + pic->width <= page->width; ++ox)
                if (matches_at(*pic, *page, ox, oy)) {
                    std::printf("picture at %d,%d\n", ox, oy);
                    return 0;
                }
        return fail("the picture is not on the page");
    }
    test_print::Dots dots;
    if (mode == "pcl") {
        const auto commands = test_print::parse_pcl(out);
        if (!commands) return fail("not PCL");
        dots = test_print::pcl_raster(*commands);
    } else if (mode == "escp") {
        const auto page = test_print::parse_escp(out);
        if (!page) return fail("not ESC/P");
        if (page->form_feeds != 1) return fail("not one form feed");
        dots = page->dots;
    } else {
        return 2;
    }
    if (dots.width < pic->width || dots.height < pic->height) return fail("fewer dots than the picture");
    if (!matches_at(*pic, dots, 0, 0) || ink(dots) != ink(*pic)) return fail("the dots differ from the picture");
    return 0;
}
