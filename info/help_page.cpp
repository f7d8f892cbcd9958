/*
 * Gives access to a page's link table in place and turns its text into positioned words.
 * parse_help_page checks once that the whole table lies inside the entry, and the accessors then
 * find their fields by arithmetic on k alone. lay_out_page makes a single pass over the text and
 * writes nothing back; its caller stores the link rectangles through set_rect.
 */
#include "info/help_page.h"

#include "platform/bytes.h"

namespace info {
namespace {

constexpr size_t kTargetAt = 4, kRectAt = 6;

size_t entry_at(size_t k) { return kLinkTableOffset + kLinkEntryBytes * k; }

// Reads the text as the viewer does: past its end every character is 0.
struct Cursor {
    std::span<const uint8_t> text;
    size_t at = 0;
    // A cursor at the end stays there and keeps giving 0, so the layout loop ends even in text
    // without a closing 0.
    uint8_t peek() const { return at < text.size() ? text[at] : kHelpEnd; }
    uint8_t take() {
        const uint8_t c = peek();
        if (at < text.size()) ++at;
        return c;
    }
};

}  // namespace

uint32_t HelpPage::target(size_t k) const {
    const uint16_t raw = le::get16(bytes, entry_at(k) + kTargetAt).value_or(0);
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(raw)));
}

HelpPage::LinkRect HelpPage::rect(size_t k) const {
    const size_t at = entry_at(k) + kRectAt;
    auto get = [&](size_t i) { return static_cast<int16_t>(le::get16(bytes, at + 2 * i).value_or(0)); };
    return {get(0), get(1), get(2), get(3)};
}

// k must be below link_count: the bytes after the last entry are the page's text, and a larger k
// would write into them.
void HelpPage::set_rect(size_t k, const LinkRect& r) {
    const size_t at = entry_at(k) + kRectAt;
    le::put16(bytes, at, static_cast<uint16_t>(r.left));
    le::put16(bytes, at + 2, static_cast<uint16_t>(r.top));
    le::put16(bytes, at + 4, static_cast<uint16_t>(r.right));
    le::put16(bytes, at + 6, static_cast<uint16_t>(r.bottom));
}

std::optional<HelpPage> parse_help_page(std::span<uint8_t> entry) {
    const std::optional<uint16_t> count = le::get16(entry, 0);
    // One link needs entry_at(1) = 16 bytes; an entry of exactly 16 is accepted and has empty
    // text.
    if (!count || entry_at(*count) > entry.size()) return std::nullopt;
    return HelpPage{entry, *count};
}

PageLayout lay_out_page(std::span<const uint8_t> text, uint16_t link_count) {
    PageLayout out;
    Cursor in{text};
    int line = 0, column = 0;
    size_t link_index = 0;
    const auto room_for = [](int l) { return kHelpAreaHeight > kHelpLinePitch * l; };
    for (;;) {
        std::string word;
        bool link = false;
        // Ends up as the character that closed the word, which decides below whether a new line or
        // the end follows. After a split at 48 characters it is an ordinary one, and the next word
        // continues on the same line.
        uint8_t ch = 0;
        while (word.size() < kWordMax) {
            ch = in.take();
            if (ch == kHelpBreak || ch == kHelpEnd) break;
            if (ch == kHelpLink) {
                link = true;
                while (word.size() < kWordMax) {
                    const uint8_t c = in.peek();
                    // A break or end is left unread for the next round, which places an empty word
                    // and then acts on it.
                    if (c == kHelpBreak || c == kHelpEnd) break;
                    in.take();
                    if (c == kHelpLink) break;
                    word += static_cast<char>(c);
                }
            } else {
                word += static_cast<char>(ch);
            }
            if (ch == ' ' || ch == kHelpLink) break;
        }
        if (ch == ' ') {
            while (in.peek() == ' ' && word.size() < kWordMax) word += static_cast<char>(in.take());
            ch = in.peek();
        }
        const int len = static_cast<int>(word.size());
        // 71 + 3 = 74 stays on the line, 72 + 3 = 75 moves down. A word has at most 48 characters,
        // so it fits on a fresh line.
        if (column + len >= kHelpColumns - 1) {
            ++line;
            column = 0;
            if (!room_for(line)) return out;
        }
        PlacedWord placed{line, column, std::move(word), link, std::nullopt};
        if (link && link_count > 0) {
            placed.entry = link_index;
            if (link_index + 1 < link_count) ++link_index;
        }
        out.words.push_back(std::move(placed));
        column += len;
        if (ch == kHelpBreak) {
            ++line;
            column = 0;
            // A break on the last line counts as running past the bottom even when no text follows
            // it.
            if (!room_for(line)) return out;
        }
        if (ch == kHelpEnd) {
            out.complete = true;
            return out;
        }
    }
}

}  // namespace info
