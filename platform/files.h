// Files with the DOS handle calls' semantics: create replaces, open needs an
// existing file, read and write report how many bytes moved (0 on failure),
// seek goes from the start or from the current position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

enum class Seek { Start, Current, End };

class File {
public:
    // Creates (or truncates) a file for reading and writing.
    static std::optional<File> create(const std::string& host_path);
    static std::optional<File> open_read_write(const std::string& host_path);
    static std::optional<File> open_read(const std::string& host_path);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    size_t read(std::span<uint8_t> out);
    size_t write(std::span<const uint8_t> in);
    // Answers the new position, or nothing when the seek failed.
    std::optional<uint32_t> seek(int64_t offset, Seek from);
    std::optional<uint32_t> tell();
    std::optional<uint32_t> size();
    void close();

private:
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The whole of a host file, or nothing when it cannot be read.
std::optional<std::vector<uint8_t>> read_whole_file(const std::string& host_path);

}  // namespace platform
