// Writing the program's own container files (brush sets, pattern sets, the
// gallery) the way a picture is saved: the new file is built beside the
// target and put in its place only once it is whole and on the disk, so a
// write that fails part-way leaves the old file as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "resources/container.h"

namespace res {

struct NewEntry {
    Type type;
    uint32_t number = 0;
    std::span<const uint8_t> data;
};

// A container holding `entries` in this order replaces (or becomes) the
// host file. False, with the old file untouched, when any step fails.
bool write_container(const std::string& host_path, std::string_view description,
                     std::span<const NewEntry> entries);

// The host file's container, copied as it stands, goes through `change`
// (an add, a delete) and the result replaces the file. False, with the old
// file untouched, when the old one cannot be read as a container, the copy
// or the change fails, or the new file cannot be put in place.
bool change_container(const std::string& host_path, const std::function<bool(ResourceFile&)>& change);

}  // namespace res
