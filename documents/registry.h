// The format-driver registry: one record per IFMT resource of INKM.RES,
// entered at start-up from the resource's header alone; a driver's module is
// read, unscrambled and loaded only when a file of its type is handled, and
// freed again before another file is or when memory runs short.
//
// IFMT resource layout (offsets in the resource data):
//   0    8     magic "MORWIFMT"
//   8    2     N, entries in the entry table
//   10   4 N   entry table: offset word (the entry's index in the module's
//              entry array), then a segment word the loader overwrites
//   54   4     extension, three characters and a NUL
//   58   64    description, NUL-terminated
//   122  ...   the module (a shared object)
//   end-4  4   CRC-32 of bytes 8 to end-4: the loader refuses a module
//              whose digest differs
// Everything from byte 122 on is scrambled with the 8-byte key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/sdk/inkm_driver.h"
#include "resources/loading.h"
#include "resources/scramble.h"

namespace documents {

inline constexpr int kMaxDrivers = 20;
inline constexpr std::string_view kDriverMagic = "MORWIFMT";
inline constexpr size_t kDriverHeaderSize = 114;  // after the magic
inline constexpr size_t kDriverCodeOffset = 122;  // in the resource
inline constexpr size_t kDriverDigestSize = 4;    // after the module

// A loaded driver: its three (or more) entries, resolved.
struct Driver {
    InkmReadHeader read_header = nullptr;
    InkmLoadRows load_rows = nullptr;
    InkmSaveRows save_rows = nullptr;
    InkmConfigure configure = nullptr;  // entry 3, when the driver has one
};

struct DriverRecord {
    std::string description;  // at most 24 characters
    std::string extension;    // three characters
    uint32_t resource_number = 0;
};

// The records in registration order.
const std::vector<DriverRecord>& drivers();
bool driver_loaded(size_t index);
void reset_registry();

// The start-up walk's row for IFMT entries.
res::ConsumerRow driver_consumer();

// The driver for a path's extension (first three characters after the dot,
// exact; PNT, ILB and DIB, the short forms of .pntg, .ilbm and .dib, are
// served by MAC, LBM and BMP), loaded now if it is not; nothing when none matches or it cannot be
// loaded.
const Driver* find_driver(std::string_view path);
// Frees every loaded module.
void unload_all_drivers();
// Frees every loaded module whose extension differs from the path's.
void keep_only_driver_for(std::string_view path);

// While it lives, the driver is in a call and neither unload frees it:
// a load reads keys, and Alt+1 saves the screen (which unloads) from there.
class DriverInUse {
public:
    explicit DriverInUse(const Driver* driver);
    ~DriverInUse();
    DriverInUse(const DriverInUse&) = delete;
    DriverInUse& operator=(const DriverInUse&) = delete;

private:
    size_t index_;
};
// The file selector's filter: the text after the first dot is a registered
// extension or one of the other names above.
bool accept_file_name(std::string_view name);
// The record whose extension is the configuration block's picture file type, else 0.
int picture_type_index();

}  // namespace documents
