// Files with the DOS handle calls' semantics: create replaces, open needs an
// existing file, read and write report how many bytes moved (0 on failure),
// seek goes from the start or from the current position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

enum class Seek { Start, Current, End };

// Only a regular file (through links too) opens: the open never waits, so a
// FIFO or a device named like a picture, a set or a resource file is refused
// at once; the check is made on the open descriptor, not on the name.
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
    // A path that opens this very file again ("/proc/self/fd/N"), for a
    // library that wants a name: it stays the checked file even if its name
    // is given to another one meanwhile.
    std::string descriptor_path() const;

private:
    friend class FileReplacement;
    friend std::optional<std::string> write_new_file(const std::string&, const std::function<std::string(int)>&,
                                                     const std::function<bool(const std::string&)>&);
    explicit File(int fd) : fd_(fd) {}
    static std::optional<File> open_regular(const std::string& host_path, int flags);
    int fd_ = -1;
};

// A save that puts a new file in place of a host file only when the new one
// is whole and on the disk. It is written unnamed in the target's real folder
// (after links: a link stays a link and its target gets the new contents),
// synced, given the old file's mode and owner, named with a short unique
// temporary name and renamed over the target, and the folder is synced.
// Until then the folder holds nothing new, so a killed save leaves nothing,
// and two saves of one name each write their own file (the last one wins).
// A file system without unnamed files gets a short unique named temporary
// instead, removed whenever the save does not complete.
//
// A file with more names than one (hard links) keeps them all: the new
// contents, whole and synced in the temporary, are copied into the file
// itself, which is then synced, and only then is the temporary dropped; two
// saves take turns, and the last one wins. A failure before the first byte
// reaches the file (no room for the new contents) leaves the old contents
// under every name. From then on the file may hold a mixture, so during the
// copy the temporary has a name beside the file (".inkm-" and six
// characters, and the file's extension unless it is the named fallback's
// temporary): a failed copy keeps it there, `kept_path()` gives it and
// stderr says so, and a save killed midway leaves it too.
class FileReplacement {
public:
    // Nothing when the target may not be replaced: it is not a regular file,
    // the user could not write it in place (the effective user's permission;
    // root may), or its folder takes no new file.
    static std::optional<FileReplacement> begin(const std::string& host_path);

    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    FileReplacement(const FileReplacement&) = delete;
    ~FileReplacement();

    // Where the new contents are written (opened by name, e.g. fopen "wb").
    std::string write_path() const { return file_.descriptor_path(); }
    // The name of the file being replaced or created (without its folder).
    const std::string& file_name() const { return name_; }
    // True once the new file is in place and, with its folder, on the disk.
    bool commit();
    // After a failed commit: the host path of the whole new contents, when
    // they had to be kept beside a linked file that now holds a mixture.
    const std::string& kept_path() const { return kept_path_; }

private:
    FileReplacement(File folder, File file, std::string folder_path, std::string name) noexcept
        : folder_(std::move(folder)),
          file_(std::move(file)),
          folder_path_(std::move(folder_path)),
          name_(std::move(name)) {}
    bool copy_into_target();
    File folder_, file_;
    std::string folder_path_, name_;
    std::string kept_path_;
    std::string temp_name_;  // the named fallback's name while it has one
    bool replaces_ = false;  // the target existed: its mode and owner pass on
    unsigned mode_ = 0, uid_ = 0, gid_ = 0;
};

// Writes a new file into `folder` as a save writes one (unnamed, synced,
// named, the folder synced) under the first of `name(1)`, `name(2)`, ...
// (up to 100) that no file has when it is named. The name is taken by a
// link, which never replaces, so two processes never end up with one file.
// `write` fills the file through the path it is given. Answers the host path
// of the file, or nothing when it could not be written.
std::optional<std::string> write_new_file(const std::string& folder, const std::function<std::string(int n)>& name,
                                          const std::function<bool(const std::string& write_path)>& write);

// Writes rows of the program's pixel convention (1 = white, the leftmost
// pixel in the top bit) as a raw PBM (P4, where 1 is black). `row(y)` gives
// the (width + 7) / 8 bytes of row y, or null for a row that cannot be had,
// which is written white.
bool write_pbm(const std::string& host_path, int width, int height,
               const std::function<const uint8_t*(int y)>& row);

// The whole of a host file, or nothing when it cannot be read.
std::optional<std::vector<uint8_t>> read_whole_file(const std::string& host_path);

}  // namespace platform
