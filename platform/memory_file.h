// A file that lives only in memory, with a path the file calls (and the
// dynamic loader) can open: what a driver module or a fuzz input is handed
// over as.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

class MemoryFile {
public:
    explicit MemoryFile(std::span<const uint8_t> bytes);
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile();

    // False when the file could not be made or filled.
    bool ok() const { return fd_ >= 0; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
    // The file outlives the object: its number (and so its path) is never
    // given to another file of the run.
    void keep_open() { kept_ = true; }

private:
    int fd_ = -1;
    bool kept_ = false;
};

}  // namespace platform
