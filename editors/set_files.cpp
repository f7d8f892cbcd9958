/*
 * Moves a whole drawing table between an editor's working copy and a resource file with one entry.
 * A SetKind supplies what differs between brushes and patterns, so loading and saving share one
 * path: the file selector gives a DOS path, which becomes a host path, and read_set or write_set
 * handles the container. The selector's last directory is kept in the application state for the
 * next load or save.
 */
#include "editors/set_files.h"

#include "platform/bytes.h"
#include "platform/dos_files.h"
#include "resources/replace.h"
#include "state/state.h"
#include "state/tables.h"
#include "ui/alert.h"
#include "ui/file_selector.h"
#include "ui/messages.h"

namespace editors {
namespace {

constexpr int kSelectorX = 48, kSelectorY = 48;
constexpr int kMsgOverwrite = 41;
constexpr uint16_t kErrReadingFile = 3;

// A shape claims at most 16 columns and rows; more is no brush this
// program could have written.
bool valid_brushes(std::span<const uint8_t> table) {
    // A record begins with two 16-bit values that are one less than the extent, so 15 passes as
    // 16. A table too short to hold them reads as 0xFFFF and fails.
    for (size_t k = 0; k < app::kBrushCount; ++k) {
        const size_t at = k * app::kBrushRecordBytes;
        if (le::get16(table, at).value_or(0xFFFF) > 15 || le::get16(table, at + 2).value_or(0xFFFF) > 15)
            return false;
    }
    return true;
}

bool any_patterns(std::span<const uint8_t>) { return true; }

struct Chosen {
    std::string directory, name, extension;
};

// The file selector over the files directory for the kind's files; the
// directory it ends in becomes the files directory. Nothing for Cancel.
std::optional<Chosen> choose(const SetKind& kind) {
    app::AppState& s = app::state();
    std::string path = s.files_directory + "*." + app::config().text(kind.extension);
    std::string typed;
    if (!ui::select_file(path, typed, kSelectorX, kSelectorY, app::config().text(app::kDriveMap), nullptr))
        return std::nullopt;
    const platform::DosPath dir = platform::split_path(path);
    const platform::DosPath file = platform::split_path(typed);
    s.files_directory = dir.drive + dir.directory;
    // The extension keeps its leading dot, which is why load_set joins name and extension without
    // adding one.
    return Chosen{s.files_directory, file.name.substr(0, platform::kMaxDosName), file.extension};
}

}  // namespace

const SetKind kBrushSet{"BRSH", app::kBrushCount * app::kBrushRecordBytes, "Inkwellington brush set",
                        app::kBrushExtension, valid_brushes};
const SetKind kPatternSet{"PTRN", app::kPatternCount * 8, "Inkwellington pattern set", app::kPatternExtension,
                          any_patterns};

std::optional<std::vector<uint8_t>> read_set(const std::string& host_path, const SetKind& kind) {
    auto f = res::open(host_path, res::Access::ReadOnly);
    if (!f) return std::nullopt;
    const auto entry = f->find_by_index(kind.type, 0);
    // A longer entry is accepted and only its first kind.bytes are read: 305 bytes load as a
    // pattern set, 303 do not.
    if (!entry || entry->size < kind.bytes) return std::nullopt;
    std::vector<uint8_t> table(kind.bytes);
    if (!f->read_data(table) || !kind.valid(table)) return std::nullopt;
    return table;
}

bool write_set(const std::string& host_path, const SetKind& kind, std::span<const uint8_t> table) {
    const res::NewEntry entry{kind.type, 0, table};
    return res::write_container(host_path, kind.description, std::span(&entry, 1));
}

LoadResult load_set(const SetKind& kind, std::span<uint8_t> working) {
    const auto c = choose(kind);
    if (!c) return LoadResult::Cancelled;
    const auto host = platform::host_path(c->directory + c->name + c->extension);
    const auto table = host ? read_set(*host, kind) : std::nullopt;
    // The size comparison keeps the copy below from running past the end of the working table.
    if (!table || table->size() != working.size()) return LoadResult::Failed;
    std::copy(table->begin(), table->end(), working.begin());
    return LoadResult::Loaded;
}

void save_set(const SetKind& kind, std::span<const uint8_t> table) {
    const auto c = choose(kind);
    if (!c) return;
    // The typed extension is dropped here: SET.XYZ is saved as SET.PTN.
    const std::string file = c->name + "." + app::config().text(kind.extension);
    // "." and ".." name folders, and would make hidden files such as "..BRS".
    if (!platform::is_dos_name(file)) {
        ui::report_error(ui::kErrWritingFile);
        return;
    }
    const std::string full = c->directory + file;
    // The question comes only when the file exists, and declining it leaves that file untouched.
    if (platform::file_exists(full) && !ui::confirm(ui::message(kMsgOverwrite), c->name)) return;
    const auto host = platform::host_path(full);
    if (!host || !write_set(*host, kind, table)) ui::report_error(ui::kErrWritingFile);
}

void report_load_failure() { ui::report_error(kErrReadingFile); }

}  // namespace editors
