// Help pages: the HELP entries of INKM.RES, and how the viewer lays one out.
//
// Entry layout (little-endian):
//   0       2       link count c
//   2       14 c    link table; entry k:
//                     0  4  not used
//                     4  2  target page (16-bit, sign-extended to the entry number)
//                     6  8  left, top, right, bottom of the link's text on the
//                           screen, written by the viewer as it draws the page
//   2 + 14c ...     text, one byte a character (code page 437):
//                     0 end, 13 line break, 19 starts a link whose text runs to
//                     the next 19 (consumed), 13 or 0; 32 separates words
// The k-th link of the text uses link entry k; links past the table's end
// all use its last entry. The end of the entry ends the text as a 0 would.
//
// Layout: 76 columns of 8 pixels and lines of 10 pixels in the text area;
// a word goes on the current line only when column + length < 75, and is
// collected with its trailing spaces, at most 48 characters. A space just
// before a line break leaves that break to be read twice (an empty line).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace info {

inline constexpr size_t kLinkEntryBytes = 14;
inline constexpr size_t kLinkTableOffset = 2;
inline constexpr size_t kWordMax = 48;
inline constexpr int kHelpColumns = 76;
inline constexpr int kHelpLinePitch = 10;
// The text area's height in pixels: lines 0 to 26 are shown.
inline constexpr int kHelpAreaHeight = 304 - 36;

inline constexpr uint8_t kHelpEnd = 0, kHelpBreak = 13, kHelpLink = 19;

// A page in its block, parsed: where its table and text lie.
struct HelpPage {
    std::span<uint8_t> bytes;  // the whole entry; the viewer writes link rectangles into it
    uint16_t link_count = 0;

    std::span<const uint8_t> text() const { return bytes.subspan(kLinkTableOffset + kLinkEntryBytes * link_count); }
    // The entry number link entry k points at (k < link_count).
    uint32_t target(size_t k) const;
    struct LinkRect {
        int16_t left = 0, top = 0, right = 0, bottom = 0;
    };
    LinkRect rect(size_t k) const;
    void set_rect(size_t k, const LinkRect& r);
};

// Nothing when the entry is too short for its count or its link table.
std::optional<HelpPage> parse_help_page(std::span<uint8_t> entry);

// One word as the viewer places it.
struct PlacedWord {
    int line = 0, column = 0;
    std::string text;
    bool link = false;
    std::optional<size_t> entry;  // the link entry it uses; none without a table
};
struct PageLayout {
    std::vector<PlacedWord> words;
    bool complete = false;  // false when the text ran past the area's bottom
};
PageLayout lay_out_page(std::span<const uint8_t> text, uint16_t link_count);

}  // namespace info
