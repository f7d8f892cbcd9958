/*
 * Turns the text of one help page into the bytes of its entry. encode_help_page reads the source
 * once, line by line, growing the output text and a separate list of link targets; all it
 * remembers between lines is which sort of output line is still open. A link's page name is looked
 * up among the file names of the source's folder, under the same naming rule that gives a page its
 * number. The first fault ends the run with a message and no entry. The link table goes in front
 * of the text last, when the count is known.
 */
#include "mkres/help_source.h"

#include <charconv>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace mkres {
namespace {

constexpr uint8_t kBreak = 13, kLink = 19;
constexpr size_t kLinkEntryBytes = 14, kLinkTextMax = 48;
constexpr std::string_view kExtension = ".hlp";

std::string at(const Source& src, size_t line) { return src.name + ":" + std::to_string(line) + ": "; }

// The name after the number: "07-fill-menu.hlp" is "fill-menu".
std::string_view page_name(std::string_view file_name) {
    const size_t dash = file_name.find('-');
    if (dash == std::string_view::npos || !file_name.ends_with(kExtension)) return {};
    // The extension holds no '-', so the dash lies before it and the length cannot go below zero:
    // "07-.hlp" gives 7 - 2 - 1 - 4 = 0, an empty name.
    return file_name.substr(dash + 1, file_name.size() - dash - 1 - kExtension.size());
}

std::optional<uint16_t> find_page(const std::filesystem::path& folder, std::string_view name) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = e.path().filename().string();
        // An empty name matches a file without a page name, and help_page_number gives nothing for
        // such a file, so {text|} is refused as well.
        if (page_name(file) == name) return help_page_number(file);
    }
    return std::nullopt;
}

// What the last line left open in the text: a Paragraph is joined by the next plain line, a Line
// (item or kept line) only by an indented one.
enum class Open { Nothing, Paragraph, Line };

}  // namespace

std::optional<uint16_t> help_page_number(std::string_view file_name) {
    const size_t dash = file_name.find('-');
    if (dash == 0 || dash == std::string_view::npos || page_name(file_name).empty()) return std::nullopt;
    unsigned v = 0;
    const auto [end, err] = std::from_chars(file_name.data(), file_name.data() + dash, v);
    // The digits must reach right up to the dash, so "7x-a.hlp" has no number.
    if (err != std::errc{} || end != file_name.data() + dash || v > 0x7FFF) return std::nullopt;
    return static_cast<uint16_t>(v);
}

Result<Bytes> encode_help_page(const Source& src) {
    const std::filesystem::path folder = src.path.parent_path();
    Bytes text;
    std::vector<uint16_t> targets;
    Open open = Open::Nothing;

    // Appends one line's text with its links; false (and `error`) on a fault.
    std::string error;
    const auto put_text = [&](std::string_view s, size_t line) {
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (c == '}' ) {
                error = at(src, line) + "'}' without '{'";
                return false;
            }
            if (c != '{') {
                text.push_back(static_cast<uint8_t>(c));
                continue;
            }
            const size_t bar = s.find('|', i), close = s.find('}', i);
            // A '|' beyond the first '}' is not part of this link. In "see {Text|text-tool}." i is
            // 4, bar 9 and close 19; reading goes on at the '.' after close.
            if (bar == std::string_view::npos || close == std::string_view::npos || bar > close) {
                error = at(src, line) + "a link is {shown text|page name}";
                return false;
            }
            const std::string_view shown = s.substr(i + 1, bar - i - 1);
            const std::string_view name = s.substr(bar + 1, close - bar - 1);
            if (shown.empty() || shown.size() > kLinkTextMax || shown.find('{') != std::string_view::npos) {
                error = at(src, line) + "a link's text has 1 to 48 characters";
                return false;
            }
            const std::optional<uint16_t> target = find_page(folder, name);
            if (!target) {
                error = at(src, line) + "no page NN-" + std::string(name) + ".hlp beside this one";
                return false;
            }
            targets.push_back(*target);
            text.push_back(kLink);
            text.insert(text.end(), shown.begin(), shown.end());
            text.push_back(kLink);
            i = close;
        }
        return true;
    };
    const auto trim_end = [&] {
        while (!text.empty() && text.back() == ' ') text.pop_back();
    };
    const auto new_line = [&] {
        trim_end();
        text.push_back(kBreak);
    };

    std::string_view rest(reinterpret_cast<const char*>(src.bytes.data()), src.bytes.size());
    for (size_t line = 1; !rest.empty(); ++line) {
        const size_t nl = rest.find('\n');
        std::string_view l = rest.substr(0, nl);
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        if (l.ends_with('\r')) l.remove_suffix(1);
        // This also keeps 13, 19 and 0 out of the source text, so in the entry they can only be
        // marks put there by the code.
        for (char c : l)
            if (c < 32 || c > 126) return Result<Bytes>::fail(at(src, line) + "only printable ASCII is allowed");
        // The open state is left alone, so a paragraph goes on across a comment line.
        if (l.starts_with(';')) continue;
        while (l.ends_with(' ')) l.remove_suffix(1);
        if (l.empty()) {
            // One break ends the line and the second makes the empty one. Further empty lines, or
            // those at the top of the page, find nothing open and add nothing.
            if (open != Open::Nothing) {
                new_line();
                text.push_back(kBreak);
            }
            open = Open::Nothing;
            continue;
        }
        // Trailing spaces are already gone, so an empty kept line arrives as a bare "|".
        const bool kept = l.starts_with("| ") || l == "|";
        const bool item = l.starts_with("- ");
        // Without an open item or kept line, an indented line is paragraph text and keeps its
        // indent.
        const bool continued = l.starts_with("  ") && open == Open::Line;
        if (kept) {
            if (open != Open::Nothing) new_line();
            l.remove_prefix(l.size() > 1 ? 2 : 1);
            open = Open::Line;
        } else if (item) {
            if (open != Open::Nothing) new_line();
            open = Open::Line;
        } else if (continued) {
            while (l.starts_with(' ')) l.remove_prefix(1);
            text.push_back(' ');
        } else {
            if (open == Open::Paragraph) text.push_back(' ');
            if (open == Open::Line) new_line();
            open = Open::Paragraph;
        }
        if (!put_text(l, line)) return Result<Bytes>::fail(error);
    }
    trim_end();
    while (!text.empty() && text.back() == kBreak) text.pop_back();
    trim_end();
    text.push_back(0);

    if (targets.size() > 0xFFFF) return Result<Bytes>::fail(src.name + ": too many links");
    Bytes entry(2 + kLinkEntryBytes * targets.size(), 0);
    le::put16(entry, 0, static_cast<uint16_t>(targets.size()));
    // With two links the second target sits at 2 + 14 + 4 = 20 and the text begins at 30.
    for (size_t k = 0; k < targets.size(); ++k) le::put16(entry, 2 + kLinkEntryBytes * k + 4, targets[k]);
    entry.insert(entry.end(), text.begin(), text.end());
    if (entry.size() > 0xFFFF) return Result<Bytes>::fail(src.name + ": the page is larger than one entry");
    return Result<Bytes>::ok(std::move(entry));
}

}  // namespace mkres
