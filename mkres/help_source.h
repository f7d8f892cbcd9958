// Help pages as their authors write them (assets/help/NN-name.hlp), and the
// HELP entry mkres compiles from one.
//
// Source format, line by line (plain ASCII; CR is ignored):
//   ; comment            not shown
//   (empty line)         ends a paragraph and leaves an empty line
//   text                 a paragraph line: joined to the one before it with a
//                        space; the viewer wraps the paragraph
//   - item               a list item: starts a line of its own
//     more               (indented, after an item) continues that item
//   | kept line          starts a line of its own, its spaces kept as written
//                        (the "| " is not shown)
// Anywhere in the text, {shown text|name} is a link to the page of the same
// folder named NN-name.hlp; NN, its leading number, is that page's number,
// the number its HELP line in the manifest must carry. A link's text is
// shown on one piece: at most 48 characters.
//
// The entry: link count, one 14-byte table entry per link in text order
// (target page at offset 4, the rest 0), the text with 13 for each line
// break and 19 around each link, and a closing 0. No line ends in a space,
// so no break is read twice.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "mkres/encode.h"

namespace mkres {

// The page number in a help source's file name ("07-fill-menu.hlp" is 7).
std::optional<uint16_t> help_page_number(std::string_view file_name);

// The HELP entry of one source; links are looked up in its folder.
Result<Bytes> encode_help_page(const Source& src);

}  // namespace mkres
