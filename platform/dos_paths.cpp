/*
 * Turns DOS paths into host paths and the host's current directory into a DOS path. Both
 * directions take their drives from INKM_DRIVES, which is parsed anew on each call, so nothing is
 * cached and a changed variable or directory counts at once. host_path picks a starting folder and
 * then walks the parts, matching each name in the folder reached so far.
 */
#include "platform/dos_paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Drive {
    char letter;
    fs::path root;
};

// Items that are not a letter, "=" and at least one more character are skipped without a message.
// An unset or empty variable means "C=/".
std::vector<Drive> drives() {
    const char* env = std::getenv("INKM_DRIVES");
    std::string_view spec = env && *env ? env : "C=/";
    std::vector<Drive> out;
    while (!spec.empty()) {
        const size_t end = std::min(spec.find(';'), spec.size());
        const std::string_view item = spec.substr(0, end);
        if (item.size() >= 3 && item[1] == '=' && std::isalpha(static_cast<unsigned char>(item[0])))
            out.push_back({static_cast<char>(std::toupper(static_cast<unsigned char>(item[0]))),
                           fs::path(std::string(item.substr(2)))});
        // Drops the item and its ";"; the limit matters for the last item, which has no ";" after
        // it.
        spec.remove_prefix(std::min(end + 1, spec.size()));
    }
    return out;
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    return s;
}

// The entry of `dir` whose name equals `name` without regard to case.
std::string find_name(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    // An exact match wins, so of "CAT.PCX" and "cat.pcx" the one spelled as asked is found.
    // Otherwise the first match in the host's listing order is taken.
    if (fs::exists(dir / name, ec)) return name;
    const std::string want = upper(name);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (upper(n) == want) return n;
    }
    return name;
}

}  // namespace

std::optional<std::string> host_path(std::string_view dos) {
    fs::path base;
    if (dos.size() >= 2 && dos[1] == ':') {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dos[0])));
        const auto all = drives();
        const auto d = std::find_if(all.begin(), all.end(), [&](const Drive& x) { return x.letter == letter; });
        if (d == all.end()) return std::nullopt;
        base = d->root;
        // Drives keep no current directory of their own: "C:NAME" counts from the root.
        dos.remove_prefix(2);
    } else {
        std::error_code ec;
        base = fs::current_path(ec);
        if (!dos.empty() && (dos.front() == '\\' || dos.front() == '/')) base = base.root_path();
    }
    fs::path p = base;
    while (!dos.empty()) {
        const size_t end = std::min(dos.find_first_of("\\/"), dos.size());
        const std::string part(dos.substr(0, end));
        dos.remove_prefix(std::min(end + 1, dos.size()));
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            p = p.parent_path();
            continue;
        }
        // The lookup needs the real spelling of the folders before it, so parts are resolved from
        // left to right.
        p /= find_name(p, part);
    }
    return p.string();
}

std::string dos_current_directory() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    const Drive* best = nullptr;
    size_t best_len = 0;
    // `best` points into this vector, so it must live until the end of the function.
    const auto all = drives();
    for (const auto& d : all) {
        const fs::path rel = cwd.lexically_relative(d.root);
        // A relative path that starts with ".." means the directory lies outside this drive. Among
        // the others the longest root wins: for /home/ann/x, D=/home/ann beats C=/ and gives
        // "D:\X\".
        if (rel.empty() || *rel.begin() == "..") continue;
        const size_t len = d.root.string().size();
        if (!best || len > best_len) best = &d, best_len = len;
    }
    std::string out = best ? std::string(1, best->letter) + ":\\" : "C:\\";
    if (best) {
        for (const auto& part : cwd.lexically_relative(best->root)) {
            // At the drive's own folder the relative path is ".", which must add nothing after
            // "D:\".
            if (part == ".") continue;
            out += upper(part.string()) + "\\";
        }
    }
    return out;
}

}  // namespace platform
