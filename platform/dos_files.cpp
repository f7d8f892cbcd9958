#include "platform/dos_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>
#include <unordered_map>

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Drive {
    char letter;
    fs::path root;
};

// DOS names of one host folder: every host name gets one the first time the
// folder is looked at, and keeps it for the run.
struct FolderNames {
    std::unordered_map<std::string, std::string> dos_of_host;
    std::map<std::string, std::string> host_of_dos;  // listed in this order
    // Where the search for a free NAME~N goes on, per run of candidates that
    // share their text before "~", the digit count of N and the extension:
    // every lower N of the run is taken, and a name once given stays given,
    // so a folder of many long names costs one step per name, not a restart
    // at ~1 for each.
    std::unordered_map<std::string, uint64_t> next_tail;
};

struct DosState {
    bool loaded = false;
    std::vector<Drive> drives;
    char drive = 'C';
    std::vector<std::string> directory;  // components below the drive's root, DOS names
    std::map<std::string, FolderNames> folders;  // by host folder
};
DosState g_dos;

char upper_char(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), upper_char);
    return out;
}

bool dos_char(char c) {
    if (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) return true;
    return std::string_view("$%'-_@~`!(){}^#&").find(c) != std::string_view::npos;
}

const Drive* find_drive(char letter) {
    letter = upper_char(letter);
    for (const Drive& d : g_dos.drives)
        if (d.letter == letter) return &d;
    return nullptr;
}

std::string_view drive_map_setting() {
    const char* env = std::getenv("INKM_DRIVES");
    return env && *env ? env : "C=/";
}

// The drives of a map "C=/;D=/home/ann": each item a letter, "=" and an
// absolute folder, separated by ";" (an empty item is nothing). The first
// item that is not so is described in `error`, and left out.
std::vector<Drive> parse_drives(std::string_view spec, std::string* error) {
    std::vector<Drive> drives;
    auto wrong = [&](std::string_view item, const char* why) {
        if (error && error->empty()) *error = "item \"" + std::string(item) + "\" " + why;
    };
    while (!spec.empty()) {
        const size_t end = std::min(spec.find(';'), spec.size());
        const std::string_view item = spec.substr(0, end);
        spec.remove_prefix(std::min(end + 1, spec.size()));
        if (item.empty()) continue;
        if (item.size() < 2 || item[1] != '=' || !std::isalpha(static_cast<unsigned char>(item[0]))) {
            wrong(item, "is not LETTER=FOLDER");
            continue;
        }
        const std::string folder(item.substr(2));
        if (folder.empty() || folder.front() != '/') {
            wrong(item, "does not name an absolute folder");
            continue;
        }
        const char letter = upper_char(item[0]);
        if (std::any_of(drives.begin(), drives.end(), [&](const Drive& d) { return d.letter == letter; })) {
            wrong(item, "maps a drive letter a second time");
            continue;
        }
        drives.push_back({letter, fs::path(folder).lexically_normal()});
    }
    if (drives.empty() && error && error->empty()) *error = "it maps no drive";
    return drives;
}

void load() {
    if (g_dos.loaded) return;
    g_dos = DosState{};
    g_dos.loaded = true;
    // A malformed map was named at start-up; here its good items count.
    g_dos.drives = parse_drives(drive_map_setting(), nullptr);
    // The start directory: the host's current one, through the drive whose
    // folder holds it most closely.
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    const Drive* best = nullptr;
    for (const Drive& d : g_dos.drives) {
        const fs::path rel = cwd.lexically_relative(d.root);
        if (rel.empty() || *rel.begin() == "..") continue;
        if (!best || d.root.string().size() > best->root.string().size()) best = &d;
    }
    if (!best) {
        g_dos.drive = g_dos.drives.empty() ? 'C' : g_dos.drives.front().letter;
        return;
    }
    g_dos.drive = best->letter;
    fs::path here = best->root;
    for (const auto& part : cwd.lexically_relative(best->root)) {
        if (part == ".") continue;
        std::string host = part.string();
        here /= host;
        g_dos.directory.push_back(host);  // turned into DOS names when first shown
    }
}

// The first NAME~N.EXT not taken in the folder, N counting from 1: the
// name's upper-case DOS characters without "~" ("_" when none is left), cut
// to leave room for "~N", and the first three of the extension's.
std::string alias_for(const std::string& host, FolderNames& names) {
    const size_t dot = host.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? host : host.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : host.substr(dot + 1);
    std::string base, e;
    for (char c : upper(stem))
        if (dos_char(c) && c != '~') base += c;
    for (char c : upper(ext))
        if (dos_char(c) && e.size() < 3) e += c;
    if (base.empty()) base = "_";
    // N from 1 up, run by run: a run is the N of one digit count, whose
    // names share the stem cut to the same length.
    uint64_t first = 1;
    for (size_t digits = 1;; ++digits, first *= 10) {
        const std::string cut = base.substr(0, kMaxDosName - (digits + 1));
        uint64_t& n = names.next_tail.try_emplace(cut + "~" + std::to_string(digits) + "." + e, first).first->second;
        for (; n < first * 10; ++n) {
            std::string name = cut + "~" + std::to_string(n);
            if (!e.empty()) name += "." + e;
            if (!names.host_of_dos.count(name)) {
                ++n;  // the caller gives it away
                return name;
            }
        }
    }
}

// The DOS names of a host folder, with any host name not seen before added.
FolderNames& folder_names(const fs::path& folder) {
    FolderNames& names = g_dos.folders[folder.string()];
    std::vector<std::string> hosts;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (!names.dos_of_host.count(n)) hosts.push_back(n);
    }
    std::sort(hosts.begin(), hosts.end());
    for (const std::string& h : hosts) {
        const std::string up = upper(h);
        const std::string dos = is_dos_name(up) && !names.host_of_dos.count(up) ? up : alias_for(h, names);
        names.dos_of_host[h] = dos;
        names.host_of_dos[dos] = h;
    }
    return names;
}

// The host name in `folder` for a DOS name component, or the component as
// given when nothing there carries it.
std::string host_component(const fs::path& folder, const std::string& component) {
    const FolderNames& names = folder_names(folder);
    const auto it = names.host_of_dos.find(upper(component));
    return it != names.host_of_dos.end() ? it->second : component;
}

struct Resolved {
    const Drive* drive = nullptr;
    std::vector<std::string> parts;  // below the drive's root
};

// Splits a DOS path into its drive and its components from the root, with
// "." and ".." worked out; ".." never climbs above the root.
std::optional<Resolved> resolve(std::string_view dos) {
    load();
    Resolved r;
    char letter = g_dos.drive;
    if (dos.size() >= 2 && dos[1] == ':') {
        letter = upper_char(dos[0]);
        dos.remove_prefix(2);
    }
    r.drive = find_drive(letter);
    if (!r.drive) return std::nullopt;
    const bool absolute = !dos.empty() && (dos.front() == '\\' || dos.front() == '/');
    if (!absolute && letter == g_dos.drive) r.parts = g_dos.directory;
    while (!dos.empty()) {
        const size_t end = std::min(dos.find_first_of("\\/"), dos.size());
        const std::string part(dos.substr(0, end));
        dos.remove_prefix(std::min(end + 1, dos.size()));
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!r.parts.empty()) r.parts.pop_back();
            continue;
        }
        r.parts.push_back(part);
    }
    return r;
}

fs::path to_host(const Resolved& r, size_t count) {
    fs::path p = r.drive->root;
    for (size_t i = 0; i < count && i < r.parts.size(); ++i) p /= host_component(p, r.parts[i]);
    return p;
}

// The 11-character form DOS compares names in: 8 name and 3 extension
// characters padded with blanks, a "*" turned into "?" to the end of its part.
std::string fcb_form(std::string_view name) {
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    std::string out;
    auto part = [&out](std::string_view s, size_t width) {
        size_t n = 0;
        for (; n < s.size() && n < width; ++n) {
            if (s[n] == '*') break;
            out += upper_char(s[n]);
        }
        const bool star = n < s.size() && n < width && s[n] == '*';
        out.append(width - n, star ? '?' : ' ');
    };
    part(base, 8);
    part(ext, 3);
    return out;
}

// The DOS date and time words of a host time.
void fill_times(DirEntry& e, std::time_t t) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return;
    const int year = std::clamp(tm.tm_year + 1900 - 1980, 0, 127);
    e.date = static_cast<uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    e.time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

// The entry of what a host status read found (a link's status is its
// target's).
DirEntry entry_for(const std::string& dos_name, const struct stat& st) {
    DirEntry e;
    e.name = dos_name;
    if (S_ISDIR(st.st_mode))
        e.attributes = kAttrDirectory;
    else if (S_ISREG(st.st_mode))
        e.size = static_cast<uint32_t>(std::min<uintmax_t>(static_cast<uintmax_t>(st.st_size), UINT32_MAX));
    fill_times(e, st.st_mtime);
    return e;
}

}  // namespace

// --- Paths ---

DosPath split_path(std::string_view path) {
    DosPath p;
    if (path.size() >= 2 && path[1] == ':') {
        p.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    const size_t slash = path.find_last_of('\\');
    if (slash != std::string_view::npos) {
        p.directory = std::string(path.substr(0, slash + 1));
        path.remove_prefix(slash + 1);
    }
    const size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && path != "." && path != "..") {
        p.name = std::string(path.substr(0, dot));
        p.extension = std::string(path.substr(dot));
    } else {
        p.name = std::string(path);
    }
    return p;
}

std::string join_path(const DosPath& p) { return p.drive + p.directory + p.name + p.extension; }

std::string parent_directory(std::string_view directory) {
    if (directory.size() <= 1) return std::string(directory);
    // From the second-last character back to the previous "\".
    size_t i = directory.size() - 2;
    while (i > 0 && directory[i] != '\\') --i;
    return std::string(directory.substr(0, i + 1));
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
    if (name == "." || name == "..") return pattern == "*.*" || pattern == "*";
    const std::string p = fcb_form(pattern), n = fcb_form(name);
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

bool is_dos_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > kMaxDosName || ext.size() > 3) return false;
    if (dot != std::string_view::npos && ext.empty()) return false;
    for (std::string_view part : {base, ext})
        for (char c : part)
            if (!dos_char(c)) return false;
    return true;
}

// --- Drives ---

std::vector<char> mapped_drives() {
    load();
    std::vector<char> out;
    for (const Drive& d : g_dos.drives) out.push_back(d.letter);
    return out;
}

char current_drive() {
    load();
    return g_dos.drive;
}

std::string current_directory() {
    load();
    std::string out = std::string(1, g_dos.drive) + ":\\";
    const Drive* d = find_drive(g_dos.drive);
    if (!d) return out;
    fs::path p = d->root;
    for (const std::string& host : g_dos.directory) {
        const FolderNames& names = folder_names(p);
        const auto it = names.dos_of_host.find(host);
        out += (it != names.dos_of_host.end() ? it->second : upper(host)) + "\\";
        p /= host;
    }
    return out;
}

bool probe_drive(char letter) {
    load();
    const Drive* d = find_drive(letter);
    if (!d) return false;
    std::error_code ec;
    if (!fs::is_directory(d->root, ec)) return false;
    fs::directory_iterator it(d->root, ec);
    return !ec;
}

std::optional<std::string> host_path(std::string_view dos) {
    const auto r = resolve(dos);
    if (!r) return std::nullopt;
    return to_host(*r, r->parts.size()).string();
}

std::optional<std::string> dos_path_of_host(std::string_view host_path) {
    load();
    std::error_code ec;
    const fs::path p = fs::absolute(fs::path(std::string(host_path)), ec).lexically_normal();
    if (ec) return std::nullopt;
    const Drive* best = nullptr;
    for (const Drive& d : g_dos.drives) {
        const fs::path rel = p.lexically_relative(d.root);
        if (rel.empty() || *rel.begin() == "..") continue;
        if (!best || d.root.string().size() > best->root.string().size()) best = &d;
    }
    if (!best) return std::nullopt;
    std::string out = std::string(1, best->letter) + ":";
    fs::path folder = best->root;
    for (const auto& part : p.lexically_relative(best->root)) {
        if (part == ".") continue;
        const std::string host = part.string();
        const FolderNames& names = folder_names(folder);
        const auto it = names.dos_of_host.find(host);
        out += "\\" + (it != names.dos_of_host.end() ? it->second : upper(host));
        folder /= host;
    }
    return out;
}

bool host_path_exists(std::string_view host_path) {
    std::error_code ec;
    return fs::exists(fs::path(std::string(host_path)), ec);
}

// --- Entries ---

std::optional<std::vector<DirEntry>> find_files(std::string_view pattern, uint8_t attributes) {
    const DosPath p = split_path(pattern);
    const auto r = resolve(p.drive + p.directory + ".");
    if (!r) return std::nullopt;
    const fs::path folder = to_host(*r, r->parts.size());
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    const std::string wildcard = p.name + p.extension;
    std::vector<DirEntry> out;
    const bool dirs = attributes & kAttrDirectory;
    if (dirs && !r->parts.empty())
        for (const char* special : {".", ".."})
            if (wildcard_match(wildcard, special)) {
                DirEntry e;
                e.name = special;
                e.attributes = kAttrDirectory;
                out.push_back(e);
            }
    const FolderNames& names = folder_names(folder);
    for (const auto& [dos, host] : names.host_of_dos) {
        if (!wildcard_match(wildcard, dos)) continue;
        // One status read, a link's being its target's. Only files and
        // folders are listed: a FIFO, a device or a socket is no picture.
        struct stat st {};
        if (::stat((folder / host).c_str(), &st) != 0) continue;  // gone since it was named
        if (!S_ISREG(st.st_mode) && !(dirs && S_ISDIR(st.st_mode))) continue;
        out.push_back(entry_for(dos, st));
    }
    return out;
}

bool file_exists(std::string_view dos) {
    const auto h = host_path(dos);
    std::error_code ec;
    return h && fs::is_regular_file(*h, ec);
}

bool delete_file(std::string_view dos) {
    const auto h = host_path(dos);
    std::error_code ec;
    return h && fs::is_regular_file(*h, ec) && fs::remove(*h, ec);
}

std::optional<DirEntry> file_info(std::string_view dos) {
    const auto h = host_path(dos);
    struct stat st {};
    if (!h || ::stat(h->c_str(), &st) != 0) return std::nullopt;
    const DosPath p = split_path(dos);
    return entry_for(upper(p.name + p.extension), st);
}

std::optional<File> create_file(std::string_view dos) {
    const auto h = host_path(dos);
    return h ? File::create(*h) : std::nullopt;
}

std::optional<File> open_file_read(std::string_view dos) {
    const auto h = host_path(dos);
    return h ? File::open_read(*h) : std::nullopt;
}

std::optional<File> open_file_read_write(std::string_view dos) {
    const auto h = host_path(dos);
    return h ? File::open_read_write(*h) : std::nullopt;
}

std::optional<std::string> drive_map_error() {
    const std::string_view spec = drive_map_setting();
    std::string why;
    parse_drives(spec, &why);
    if (why.empty()) return std::nullopt;
    return "\"" + std::string(spec) + "\" is not a drive map such as C=/;D=/home/ann: " + why;
}

void reset_dos_files() { g_dos.loaded = false; }

}  // namespace platform
