// The configuration block inside the paint program's file: found through the
// file's own structure (the ELF section that holds it), checked, and written
// back so that the file changes in those 239 bytes only.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "state/config_layout.h"

namespace inst {

// Where the block's bytes lie in an ELF program file: the file offset of its
// section "inkm_config", which must hold exactly the block. Nothing for a
// file that is no 64-bit little-endian ELF file, has no such section, or
// whose headers point outside the file.
std::optional<size_t> find_block(std::span<const uint8_t> elf);

enum class Check { Good, NoSignature, WrongVersion };
// The signature first, then the version words 3, 0 and 105.
Check check_block(std::span<const uint8_t> block);

enum class Opened { Good, NoProgram, NoBlock, WrongVersion };
struct ProgramBlock {
    Opened result = Opened::NoProgram;
    app::ConfigBlock block;
};
// Reads the program file (which must exist, be a regular file and be
// writable by the user), finds its block and checks it.
ProgramBlock read_program_block(const std::string& host_path);
// The same for a program file that is only read (whose defaults are taken
// into another one): it need not be writable.
ProgramBlock read_program_block_only(const std::string& host_path);

// Replaces the program file with a copy of itself in which only the block's
// bytes are `block`: the file is read again and its block found again, the
// copy is written beside it with the file's mode and owner and renamed over
// it only when whole, so a failure leaves the file as it was. False when the
// block is no longer there or the copy could not be put in place.
bool write_program_block(const std::string& host_path, const app::ConfigBlock& block);

}  // namespace inst
