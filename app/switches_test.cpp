/*
 * Checks the switch parser by table and the choice of the picture argument by direct examples.
 * Each table row starts from a fresh shipped configuration, so rows do not influence each other.
 */
#include "app/switches.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using app::Word;

TEST(Switches, EachSwitchSetsItsFieldInCommandLineOrder) {
    // before is put into the field ahead of the switches and after is expected once they ran. In
    // the rows for ignored arguments the two are equal. For bit fields, before carries other bits
    // as well, so that a plain assignment in place of an OR or AND would show.
    const struct {
        std::vector<std::string> args;
        Word field;
        uint16_t before;
        uint16_t after;
    } cases[] = {
        {{"/EMS"}, Word::ImageMemoryKind, 1, 3},
        {{"/xmsfast"}, Word::ImageMemoryKind, 1, 2},       // only three letters count, any case
        {{"/EMS", "/DOS"}, Word::ImageMemoryKind, 1, 1},   // the later wins
        {{"/Lp3"}, Word::PrinterPort, 0, 2},
        {{"/MBH"}, Word::MacbinaryOption, 0, 1},
        {{"/MBN"}, Word::MacbinaryOption, 0, 2},
        {{"/IFN"}, Word::IffOption, 0x8000, 0x8001},
        {{"/IFC"}, Word::IffOption, 0xFFFF, 0xFFFE},
        {{"/TGN"}, Word::TiffOption, 0x0001, 0x0011},
        {{"/TGC"}, Word::TiffOption, 0x00FF, 0x00EF},
        {{"/G87"}, Word::GifOption, 0x0102, 0x1102},       // other bits stay
        {{"/G89"}, Word::GifOption, 0xF000, 0xE000},
        {{"/FUL"}, Word::FullScreen, 0, 0xFFFF},
        {{"/FUL", "/WND"}, Word::FullScreen, 0, 0},
        {{"/NEW"}, Word::StartupAction, 0, 1},
        {{"/OPN"}, Word::StartupAction, 0, 2},
        {{"/abt"}, Word::StartupAction, 0, 3},
        {{"/ABT", "/NON"}, Word::StartupAction, 0, 0},
        {{"/PDM"}, Word::MenuStyle, 2, 1},
        {{"/PDM", "/DDM"}, Word::MenuStyle, 2, 2},
        {{"/FU"}, Word::FullScreen, 0, 0},                 // too short: ignored
        {{"/"}, Word::FullScreen, 0, 0},
        {{"/XYZ"}, Word::ImageMemoryKind, 1, 1},           // unknown: ignored
        {{"EMS"}, Word::ImageMemoryKind, 1, 1},            // no slash: not a switch
        {{"/EMS/cat.pcx"}, Word::ImageMemoryKind, 1, 1},   // a host path, not a switch
    };
    for (const auto& c : cases) {
        // Names the row in a failure by its last argument, so each row needs at least one.
        SCOPED_TRACE(c.args.back());
        app::ConfigBlock block = app::shipped_config();
        block.set_word(c.field, c.before);
        const auto untouched = block;
        app::apply_switches(block, c.args);
        EXPECT_EQ(block.word(c.field), c.after);
        // Putting the old value back into the one field must restore the block byte for byte; any
        // difference left is a write to some other field.
        block.set_word(c.field, c.before);
        EXPECT_EQ(block.bytes, untouched.bytes) << "a switch changes only its own field";
    }
}

// The third case is the telling one: with a switch in front, the later CAT.PCX is not searched for
// and no picture is named.
TEST(Switches, OnlyTheFirstArgumentNamesAPicture) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(app::picture_argument(Args{"CAT.PCX", "/EMS"}), "CAT.PCX");
    EXPECT_EQ(app::picture_argument(Args{"/home/ann/cat.pcx"}), "/home/ann/cat.pcx");
    EXPECT_EQ(app::picture_argument(Args{"/EMS", "CAT.PCX"}), std::nullopt);
    EXPECT_EQ(app::picture_argument(Args{}), std::nullopt);
}

}  // namespace
