// The manifest mkres compiles into a resource file:
//
//   # a comment (also after the fields of a line)
//   description "Inkwellington resources"
//   TYPE NUMBER KIND SOURCE [KEY=VALUE...]
//
// TYPE is four characters, NUMBER decimal or 0x-hexadecimal below the
// reserved 0xFFFFFFFF, KIND a name of the kinds table, SOURCE a path relative
// to the manifest, KEY=VALUE options of the kinds that take them. A kind
// may make several entries of one line, numbered NUMBER, NUMBER + 1, ...
// Fields are separated by blanks; a quoted run in a field (a whole field or
// a value, name="Sans Mono") may hold blanks, \" and \\.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mkres/encode.h"
#include "resources/container.h"

namespace mkres {

struct ManifestEntry {
    res::Type type;
    uint32_t number = 0;
    const Kind* kind = nullptr;
    std::string source;  // as written
    Options options;     // KEY=VALUE words after SOURCE, checked against the kind's keys
    size_t line = 0;
};

struct Manifest {
    std::string description;
    std::vector<ManifestEntry> entries;
    std::vector<std::string> errors;  // "name:line: what", every bad line
};

Manifest parse_manifest(std::string_view text, std::string_view name);

// NUMBER as a manifest or the command line gives it; nothing when it is not
// a number below 2^32.
std::optional<uint32_t> parse_number(std::string_view s);

}  // namespace mkres
