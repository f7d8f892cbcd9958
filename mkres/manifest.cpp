/*
 * Reads the text of a manifest into a description, a list of entries and a list of error messages.
 * Each line is split into fields and then taken as the description or as an entry, whose fields
 * are checked from left to right; a kind may make several entries of one line. A faulty line adds
 * its message and reading goes on, so one run reports faults from the whole text. Entries from
 * sound lines are returned even then, so a caller has to look at the errors before using them.
 */
#include "mkres/manifest.h"

#include <algorithm>
#include <charconv>

namespace mkres {

namespace {

// When error is set, fields holds just what came before the unclosed quote.
struct Fields {
    std::vector<std::string> fields;
    std::string error;
};

// Splits a line into blank-separated fields up to a '#' that starts a field.
// A quoted run, a whole field or part of one (name="Sans Mono"), keeps its
// blanks.
Fields split(std::string_view line) {
    Fields out;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t i = 0;
    while (i < line.size()) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        // Tested only where a field starts, so the '#' in a#b is an ordinary character.
        if (line[i] == '#') break;
        std::string field;
        while (i < line.size() && !blank(line[i])) {
            // Quotes are dropped and the field goes on after them: name="Sans Mono" becomes the
            // one field name=Sans Mono, and "" alone gives an empty field that still counts.
            if (line[i] != '"') {
                field += line[i++];
                continue;
            }
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash is dropped only before a quote or another backslash; in "a\b" it
                // stays. i is already past it here, so line[i] is the character after it.
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) c = line[i++];
                field += c;
            }
            if (!closed) {
                out.error = "a quoted field has no closing \"";
                return out;
            }
        }
        out.fields.push_back(std::move(field));
    }
    return out;
}

std::string kind_names() {
    std::string s;
    for (const Kind& k : kinds()) s += (s.empty() ? "" : ", ") + std::string(k.name);
    return s;
}

}  // namespace

std::optional<uint32_t> parse_number(std::string_view s) {
    int base = 10;
    // A bare "0x" is too short for this branch and fails below as a decimal that stops at the x.
    // "0x1F" is 31, while "010" is ten.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // Digits must fill the whole text; a sign, trailing characters or a value beyond 32 bits gives
    // nothing.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

Manifest parse_manifest(std::string_view text, std::string_view name) {
    Manifest m;
    size_t line_no = 0;
    size_t description_line = 0;
    // Reads line_no at the time of the call, so the count has to go up before anything on a line
    // is checked.
    auto error = [&](const std::string& what) {
        m.errors.push_back(std::string(name) + ":" + std::to_string(line_no) + ": " + what);
    };
    while (!text.empty()) {
        ++line_no;
        const size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        // A newline at the very end leaves the text empty and so does not count as one more line.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);

        Fields f = split(line);
        if (!f.error.empty()) {
            error(f.error);
            continue;
        }
        const auto& v = f.fields;
        if (v.empty()) continue;

        if (v[0] == "description") {
            if (v.size() != 2) {
                error("expected description \"TEXT\"");
            } else if (description_line != 0) {
                error("a second description (the first is at line " +
                      std::to_string(description_line) + ")");
            } else if (v[1].size() > res::kMaxDescription) {
                error("the description has " + std::to_string(v[1].size()) +
                      " characters, at most " + std::to_string(res::kMaxDescription) + " fit");
            } else {
                m.description = v[1];
                // Also marks that a description was accepted: lines count from 1, so 0 means none
                // yet. A refused one leaves it at 0 and a later one can still be taken.
                description_line = line_no;
            }
            continue;
        }

        // The fields v[0] to v[3] are read without further checks below.
        if (v.size() < 4) {
            error("expected TYPE NUMBER KIND SOURCE, found " + std::to_string(v.size()) +
                  " field" + (v.size() == 1 ? "" : "s"));
            continue;
        }
        ManifestEntry e;
        e.line = line_no;
        auto type = res::Type::parse(v[0]);
        auto number = parse_number(v[1]);
        e.kind = find_kind(v[2]);
        e.source = v[3];
        if (!type) {
            error("type '" + v[0] + "' is not four characters");
            continue;
        }
        // The reserved number cannot name an entry, and keeping it out here also keeps the
        // subtraction for expanded kinds from wrapping.
        if (!number || *number == res::kReservedNumber) {
            error("number '" + v[1] + "' is not a number from 0 to 4294967294");
            continue;
        }
        if (!e.kind) {
            error("unknown kind '" + v[2] + "' (kinds: " + kind_names() + ")");
            continue;
        }
        if (v.size() > 4 && e.kind->keys.empty()) {
            error("expected TYPE NUMBER KIND SOURCE, found " + std::to_string(v.size()) +
                  " fields (kind " + v[2] + " takes no KEY=VALUE options)");
            continue;
        }
        std::string bad_option;
        // Stops at the first bad option, so a line gets one message.
        for (size_t i = 4; i < v.size() && bad_option.empty(); ++i) {
            // Only the first '=' divides, so a value may hold more of them: a=b=c is key a with
            // value b=c.
            const size_t eq = v[i].find('=');
            const std::string key = v[i].substr(0, eq);
            const auto& keys = e.kind->keys;
            if (eq == std::string::npos || eq == 0) {
                bad_option = "'" + v[i] + "' is not KEY=VALUE";
            } else if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                std::string names;
                for (auto k : keys) names += (names.empty() ? "" : ", ") + std::string(k);
                bad_option = "kind " + v[2] + " has no option '" + key + "' (options: " + names + ")";
            } else if (option(e.options, key)) {
                bad_option = "option '" + key + "' is given twice";
            } else {
                e.options.emplace_back(key, v[i].substr(eq + 1));
            }
        }
        if (!bad_option.empty()) {
            error(bad_option);
            continue;
        }
        e.type = *type;
        e.number = *number;

        // One entry, or the several a kind makes of one line, numbered upward.
        std::vector<ManifestEntry> made;
        if (e.kind->expand) {
            auto expanded = e.kind->expand(e.options);
            if (!expanded) {
                error(expanded.error);
                continue;
            }
            // From 4294967290 five entries fit, the last being 4294967294; a sixth would take the
            // reserved number.
            if (expanded.value->size() > res::kReservedNumber - e.number) {
                error("numbers from " + v[1] + " up run into the reserved number");
                continue;
            }
            for (size_t i = 0; i < expanded.value->size(); ++i) {
                // Each entry keeps the line, kind and source of the original and gets its own
                // number and options. The shared line lets a caller see that they belong together.
                ManifestEntry one = e;
                one.number = e.number + static_cast<uint32_t>(i);
                one.options = std::move((*expanded.value)[i]);
                made.push_back(std::move(one));
            }
        } else {
            made.push_back(std::move(e));
        }
        for (auto& one : made) {
            bool repeated = false;
            // Entries already added from this same line are compared too. A repeat drops that one
            // entry, and the others of its line are still added.
            for (const auto& earlier : m.entries) {
                if (earlier.type == one.type && earlier.number == one.number) {
                    error(v[0] + " " + std::to_string(one.number) + " is already given at line " +
                          std::to_string(earlier.line));
                    repeated = true;
                    break;
                }
            }
            if (!repeated) m.entries.push_back(std::move(one));
        }
    }
    return m;
}

}  // namespace mkres
