// mkres: the resource compiler.
//
//   mkres build MANIFEST OUT [NAME=VALUE...]
//                                          compile a manifest into a resource file;
//                                          ${NAME} in a source path becomes VALUE
//   mkres --list FILE                      the description and one line per entry
//   mkres --extract FILE TYPE NUMBER OUT   one entry's data into a file; a FONT
//                                          entry as a PBM of its glyph strip
//
// Everything goes through the container operations, so a file mkres builds or
// reads is read the way the program reads it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mkres/encode.h"
#include "mkres/font.h"
#include "mkres/manifest.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "resources/container.h"
#include "resources/font_format.h"
#include "resources/replace.h"

namespace {

namespace fs = std::filesystem;

void usage() {
    std::fprintf(stderr,
                 "usage: mkres build MANIFEST OUT [NAME=VALUE...]\n"
                 "       mkres --list FILE\n"
                 "       mkres --extract FILE TYPE NUMBER OUT\n"
                 "kinds of a manifest line:\n");
    for (const mkres::Kind& k : mkres::kinds())
        std::fprintf(stderr, "  %-10.*s %.*s\n", static_cast<int>(k.name.size()), k.name.data(),
                     static_cast<int>(k.what.size()), k.what.data());
}

// Types whose data is an image block (the icons are inverted, not reshaped).
bool image_like(res::Type t) { return t == res::Type("BTMP") || t == res::Type("ICON") || t == res::Type("UNI_"); }

std::string printable(res::Type t) {
    std::string s;
    for (char c : t.chars) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            s += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            s += hex;
        }
    }
    return s;
}

// ${NAME} in a source path, from the command line's NAME=VALUE words (the
// build passes the paths of the driver modules it made).
std::string substitute(std::string text, const std::vector<std::string>& defines) {
    for (const std::string& d : defines) {
        const size_t eq = d.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = "${" + d.substr(0, eq) + "}";
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), d.substr(eq + 1));
    }
    return text;
}

int build(const std::string& manifest_path, const std::string& out_path, const std::vector<std::string>& defines) {
    auto text = platform::read_whole_file(manifest_path);
    if (!text) {
        std::fprintf(stderr, "mkres: cannot read %s\n", manifest_path.c_str());
        return 1;
    }
    const mkres::Manifest m = mkres::parse_manifest(
        std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
        manifest_path);
    std::vector<std::string> errors = m.errors;

    const fs::path base = fs::path(manifest_path).parent_path();
    struct Built {
        const mkres::ManifestEntry* entry;
        mkres::Bytes data;
    };
    std::vector<Built> built;
    std::vector<size_t> failed_lines;
    for (const auto& e : m.entries) {
        const std::string where = manifest_path + ":" + std::to_string(e.line) + ": ";
        const fs::path path = base / substitute(e.source, defines);
        // A line that makes several entries says what is wrong with it once.
        if (std::find(failed_lines.begin(), failed_lines.end(), e.line) != failed_lines.end()) continue;
        auto bytes = platform::read_whole_file(path.string());
        if (!bytes) {
            std::error_code ec;
            const bool exists = fs::exists(path, ec);
            errors.push_back(where + "cannot read " + path.string() + (exists ? "" : ": no such file"));
            failed_lines.push_back(e.line);
            continue;
        }
        auto data = e.kind->encode({path.string(), path, std::move(*bytes), e.options});
        if (!data) {
            errors.push_back(data.error + "\n  (" + std::string(e.type.view()) + " " +
                             std::to_string(e.number) + " at " + where.substr(0, where.size() - 2) +
                             ")");
            failed_lines.push_back(e.line);
            continue;
        }
        if (data.value->size() > res::kMaxEntrySize) {
            errors.push_back(where + std::string(e.type.view()) + " " + std::to_string(e.number) +
                             " is " + std::to_string(data.value->size()) +
                             " bytes, a resource holds at most " +
                             std::to_string(res::kMaxEntrySize));
            continue;
        }
        built.push_back({&e, std::move(*data.value)});
    }
    if (!errors.empty()) {
        for (const auto& err : errors) std::fprintf(stderr, "%s\n", err.c_str());
        std::fprintf(stderr, "mkres: %s not written\n", out_path.c_str());
        return 1;
    }

    // Built beside the target and put in its place when whole, so a failed
    // run never leaves a half-written file that looks up to date.
    std::vector<res::NewEntry> entries;
    for (const auto& b : built) entries.push_back({b.entry->type, b.entry->number, b.data});
    if (!res::write_container(out_path, m.description, entries)) {
        std::fprintf(stderr, "mkres: %s: cannot write it\n", out_path.c_str());
        return 1;
    }
    return 0;
}

int list(const std::string& path) {
    auto f = res::open(path, res::Access::ReadOnly);
    if (!f) {
        std::fprintf(stderr, "mkres: %s is not a resource file\n", path.c_str());
        return 1;
    }
    auto header = f->read_header();
    std::printf("description \"%s\"\n", header ? header->description.c_str() : "");
    const bool whole = f->enumerate([](const res::EntryHeader& e, res::ResourceFile& file,
                                       uint16_t index) {
        std::printf("%5u  %-4s  %10u  %5u", static_cast<unsigned>(index), printable(e.type).c_str(),
                    static_cast<unsigned>(e.number), static_cast<unsigned>(e.size));
        std::array<uint8_t, 4> head{};
        if (image_like(e.type) && e.size >= 4 && file.read_data(head)) {
            const uint32_t w = le::get16(head, 0).value_or(0) + 1u;
            const uint32_t h = le::get16(head, 2).value_or(0) + 1u;
            if (4 + (w + 7) / 8 * h == e.size)
                std::printf("  %ux%u", static_cast<unsigned>(w), static_cast<unsigned>(h));
            else
                std::printf("  (not an image block)");
        }
        if (e.type == res::Type("FONT")) {
            std::vector<uint8_t> data(e.size);
            const auto font = file.read_data(data) ? res::font::view_font(data) : std::nullopt;
            if (font)
                std::printf("  \"%s\" family %u, %u points, %u rows", font->header.name.c_str(),
                            static_cast<unsigned>(font->header.family),
                            static_cast<unsigned>(font->header.point_size),
                            static_cast<unsigned>(font->header.height));
            else
                std::printf("  (not a font)");
        }
        std::printf("\n");
        return true;
    });
    if (!whole) {
        std::fprintf(stderr, "mkres: %s: damaged: the entry chain ends before its %u entries\n",
                     path.c_str(), header ? static_cast<unsigned>(header->count) : 0u);
        return 1;
    }
    return 0;
}

int extract(const std::string& path, const std::string& type_text, const std::string& number_text,
            const std::string& out_path) {
    auto type = res::Type::parse(type_text);
    auto number = mkres::parse_number(number_text);
    if (!type || !number) {
        std::fprintf(stderr, "mkres: expected a four-character TYPE and a NUMBER\n");
        return 2;
    }
    auto f = res::open(path, res::Access::ReadOnly);
    if (!f) {
        std::fprintf(stderr, "mkres: %s is not a resource file\n", path.c_str());
        return 1;
    }
    // The reserved number asks for the first entry of the type.
    auto data = f->load_entry(*type, *number);
    if (!data) {
        std::fprintf(stderr, "mkres: %s: no readable %s %s entry\n", path.c_str(),
                     type_text.c_str(), number_text.c_str());
        return 1;
    }
    // A font comes out as a picture of its strip, and a summary on stdout.
    if (*type == res::Type("FONT")) {
        const auto font = res::font::view_font(*data);
        if (!font) {
            std::fprintf(stderr, "mkres: %s: FONT %s is shorter than its header says\n", path.c_str(),
                         number_text.c_str());
            return 1;
        }
        unsigned glyphs = 0;
        const res::font::FontHeader& h = font->header;
        for (uint8_t w : h.widths) glyphs += w != 0;
        std::printf("\"%s\" family %u, %u points: %u glyphs, %u rows of %u bytes, spacing %u, "
                    "space %u\n",
                    h.name.c_str(), static_cast<unsigned>(h.family), static_cast<unsigned>(h.point_size),
                    glyphs, static_cast<unsigned>(h.height), static_cast<unsigned>(h.bytes_per_row),
                    static_cast<unsigned>(h.spacing), static_cast<unsigned>(h.space_width));
        // The view is into *data: the picture is made before it takes the bytes' place.
        mkres::Bytes picture = mkres::font_strip_pbm(*font);
        *data = std::move(picture);
    }
    // Written through stdio, not the program's own open: OUT may be a pipe
    // or /dev/stdout (mkres --extract ... /dev/stdout | pnmtopng).
    std::FILE* out = std::fopen(out_path.c_str(), "wb");
    const bool written = out && std::fwrite(data->data(), 1, data->size(), out) == data->size();
    if (!out || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "mkres: cannot write %s\n", out_path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "build")
        return build(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
    if (args.size() == 2 && args[0] == "--list") return list(args[1]);
    if (args.size() == 5 && args[0] == "--extract") return extract(args[1], args[2], args[3], args[4]);
    usage();
    return 2;
}
