// Brush set and pattern set files: resource files of one entry that holds a
// whole drawing table, loaded into and saved from an editor's working copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/container.h"
#include "state/config_block.h"

namespace editors {

struct SetKind {
    res::Type type;
    size_t bytes;  // of the table
    std::string_view description;
    app::TextField extension;  // of the configuration block
    // The type's own check of a table read from a file.
    bool (*valid)(std::span<const uint8_t> table);
};

extern const SetKind kBrushSet;    // "BRSH" number 0, the 288-byte brush table
extern const SetKind kPatternSet;  // "PTRN" number 0, the 304-byte pattern table

// The table of a set file: the first bytes of the file's first entry of the
// kind's type. Nothing for a file that is not a container, has no such
// entry, whose entry is shorter than the table or whose chain is damaged
// before it, or whose table fails the kind's check.
std::optional<std::vector<uint8_t>> read_set(const std::string& host_path, const SetKind& kind);

// Writes the table as a set file in place of (or as) the host file, whole or not at all.
bool write_set(const std::string& host_path, const SetKind& kind, std::span<const uint8_t> table);

enum class LoadResult { Loaded, Failed, Cancelled };

// Asks for a set file with the file selector (the files directory and the
// kind's extension) and, when it reads, copies its table into `working`,
// which is left as it was otherwise.
LoadResult load_set(const SetKind& kind, std::span<uint8_t> working);
// What a failed load says: "Error reading file".
void report_load_failure();

// Asks for a name and writes `table` under it with the kind's extension,
// whatever extension was typed; asks before overwriting. Reports its own
// errors; declining or cancelling is no error.
void save_set(const SetKind& kind, std::span<const uint8_t> table);

}  // namespace editors
