#include "mkres/manifest.h"

#include <charconv>

namespace mkres {

namespace {

struct Fields {
    std::vector<std::string> fields;
    std::string error;
};

// Splits a line into blank-separated fields up to a '#' that starts a field.
Fields split(std::string_view line) {
    Fields out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        std::string field;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) c = line[i++];
                field += c;
            }
            if (!closed) {
                out.error = "a quoted field has no closing \"";
                return out;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                field += line[i++];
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
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

Manifest parse_manifest(std::string_view text, std::string_view name) {
    Manifest m;
    size_t line_no = 0;
    size_t description_line = 0;
    auto error = [&](const std::string& what) {
        m.errors.push_back(std::string(name) + ":" + std::to_string(line_no) + ": " + what);
    };
    while (!text.empty()) {
        ++line_no;
        const size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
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
                description_line = line_no;
            }
            continue;
        }

        if (v.size() != 4) {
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
        if (!number || *number == res::kReservedNumber) {
            error("number '" + v[1] + "' is not a number from 0 to 4294967294");
            continue;
        }
        if (!e.kind) {
            error("unknown kind '" + v[2] + "' (kinds: " + kind_names() + ")");
            continue;
        }
        e.type = *type;
        e.number = *number;
        bool repeated = false;
        for (const auto& earlier : m.entries) {
            if (earlier.type == e.type && earlier.number == e.number) {
                error(v[0] + " " + v[1] + " is already given at line " +
                      std::to_string(earlier.line));
                repeated = true;
                break;
            }
        }
        if (!repeated) m.entries.push_back(std::move(e));
    }
    return m;
}

}  // namespace mkres
