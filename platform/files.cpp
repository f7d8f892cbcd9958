#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <system_error>
#include <utility>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // as the kernel follows at most
constexpr int kTempTries = 100;
constexpr size_t kCopyBlock = 65536;
constexpr int kLockTries = 200;      // 10 ms apart
constexpr size_t kMaxExtension = 4;  // a DOS extension, with its dot

// The file a host path finally names: its links followed, even a dangling
// one (the save then creates what the link names), in its folder's real path.
std::optional<fs::path> real_target(fs::path p) {
    std::error_code ec;
    for (int i = 0; fs::is_symlink(fs::symlink_status(p, ec)); ++i) {
        if (i == kMaxLinks) return std::nullopt;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) return std::nullopt;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    if (p.filename().empty() || p.filename() == "." || p.filename() == "..") return std::nullopt;
    const fs::path folder = fs::canonical(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec);
    if (ec) return std::nullopt;
    return folder / p.filename();
}

// ".inkm-" and six characters: short, so any name the folder takes has room.
std::string temp_name() {
    static std::mt19937 random{std::random_device{}()};
    constexpr std::string_view chars = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".inkm-";
    for (int i = 0; i < 6; ++i) name += chars[random() % chars.size()];
    return name;
}

// A new file for reading and writing in the folder open as `dir`: unnamed,
// or where the file system has no unnamed files, under a short unique name
// that goes to `temp`.
int open_unnamed(int dir, std::string& temp) {
    int fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int i = 0; i < kTempTries && fd < 0; ++i) {
            temp = temp_name();
            fd = ::openat(dir, temp.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
    }
    if (fd < 0) temp.clear();
    return fd;
}

// Gives the file open as `fd` the first of `name(1)`, `name(2)`, ... that
// no file in `dir` has. A link never replaces what has the name, so of two
// processes only one takes it; the other goes on to the next.
std::optional<std::string> link_free_name(int fd, int dir, const std::function<std::string(int)>& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int i = 1; i <= kTempTries; ++i) {
        std::string candidate = name(i);
        if (::linkat(AT_FDCWD, self.c_str(), dir, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) return candidate;
        if (errno != EEXIST) break;
    }
    return std::nullopt;
}

// The first `size` bytes of `from` written over those of `to`.
bool copy_contents(int from, int to, off_t size) {
    std::vector<uint8_t> block(kCopyBlock);
    for (off_t at = 0; at < size;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(kCopyBlock, size - at));
        const ssize_t got = ::pread(from, block.data(), want, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::pwrite(to, block.data() + put, static_cast<size_t>(got - put), at + put);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            put += n;
        }
        at += got;
    }
    return true;
}

}  // namespace

// Every file the program reads or writes is opened here. The open never
// waits (a FIFO with no writer would hold it for ever, beyond the reach of a
// termination signal), and only a regular file is kept, through links too;
// the check is made on the open descriptor, not on the name.
std::optional<File> File::open_regular(const std::string& host_path, int flags) {
    const int fd = ::open(host_path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
    File f(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return std::nullopt;
    return f;
}

std::optional<File> File::create(const std::string& host_path) {
    return open_regular(host_path, O_RDWR | O_CREAT | O_TRUNC);
}

std::optional<File> File::open_read_write(const std::string& host_path) { return open_regular(host_path, O_RDWR); }

std::optional<File> File::open_read(const std::string& host_path) { return open_regular(host_path, O_RDONLY); }

std::string File::descriptor_path() const { return "/proc/self/fd/" + std::to_string(fd_); }

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

File::~File() { close(); }

void File::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

size_t File::read(std::span<uint8_t> out) {
    size_t done = 0;
    while (fd_ >= 0 && done < out.size()) {
        ssize_t n = ::read(fd_, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t File::write(std::span<const uint8_t> in) {
    size_t done = 0;
    while (fd_ >= 0 && done < in.size()) {
        ssize_t n = ::write(fd_, in.data() + done, in.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

std::optional<uint32_t> File::seek(int64_t offset, Seek from) {
    if (fd_ < 0) return std::nullopt;
    int whence = from == Seek::Start ? SEEK_SET : from == Seek::Current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
    // DOS positions are 32-bit; a file beyond that is not one of ours.
    if (r < 0 || r > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(r);
}

std::optional<uint32_t> File::tell() { return seek(0, Seek::Current); }

std::optional<uint32_t> File::size() {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
    if (st.st_size < 0 || st.st_size > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(st.st_size);
}

std::optional<FileReplacement> FileReplacement::begin(const std::string& host_path) {
    const auto target = real_target(host_path);
    if (!target) return std::nullopt;
    const int dir = ::open(target->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return std::nullopt;
    File folder(dir);
    const std::string name = target->filename().string();
    struct stat old {};
    const bool exists = ::fstatat(dir, name.c_str(), &old, 0) == 0;
    if (!exists && errno != ENOENT) return std::nullopt;
    // The rename would bypass the file's own permission: what the user could
    // not overwrite in place is not replaced either.
    if (exists && (!S_ISREG(old.st_mode) || ::faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0))
        return std::nullopt;

    std::string temp;
    const int fd = open_unnamed(dir, temp);
    if (fd < 0) return std::nullopt;
    FileReplacement r(std::move(folder), File(fd), target->parent_path().string(), name);
    r.temp_name_ = temp;
    r.replaces_ = exists;
    r.mode_ = old.st_mode & 07777;
    r.uid_ = old.st_uid;
    r.gid_ = old.st_gid;
    return r;
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : folder_(std::move(other.folder_)),
      file_(std::move(other.file_)),
      folder_path_(std::move(other.folder_path_)),
      name_(std::move(other.name_)),
      kept_path_(std::move(other.kept_path_)),
      temp_name_(std::move(other.temp_name_)),
      replaces_(other.replaces_),
      mode_(other.mode_),
      uid_(other.uid_),
      gid_(other.gid_) {
    other.temp_name_.clear();
}

FileReplacement::~FileReplacement() {
    if (!temp_name_.empty()) ::unlinkat(folder_.fd_, temp_name_.c_str(), 0);
}

bool FileReplacement::commit() {
    const int fd = file_.fd_, dir = folder_.fd_;
    if (fd < 0 || dir < 0) return false;
    // The data on the disk before any name leads to it: a power cut after the
    // rename finds the whole new picture, before it the whole old one.
    if (::fsync(fd) != 0) return false;
    if (replaces_) {
        // The owner first, as a change of owner clears the set-id bits. Only
        // root (or the owner, to a group he is in) may give the owner back;
        // another user's save of a file he may write leaves a file of his own.
        if (::fchown(fd, uid_, gid_) != 0) {
            // the file stays the saver's own, as said
        }
        if (::fchmod(fd, mode_) != 0) return false;
        // A rename would give only this one name the new contents.
        struct stat now {};
        if (::fstatat(dir, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode) &&
            now.st_nlink > 1)
            return copy_into_target();
    }
    if (temp_name_.empty()) {
        const std::string self = file_.descriptor_path();
        // A new file takes its name at once; if another save made it
        // meanwhile, this one replaces it like any other.
        if (!replaces_ && ::linkat(AT_FDCWD, self.c_str(), dir, name_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return ::fsync(dir) == 0;
        const auto named = link_free_name(fd, dir, [](int) { return temp_name(); });
        if (!named) return false;
        temp_name_ = *named;
    }
    if (::renameat(dir, temp_name_.c_str(), dir, name_.c_str()) != 0) return false;
    temp_name_.clear();
    return ::fsync(dir) == 0;
}

bool FileReplacement::copy_into_target() {
    const int dir = folder_.fd_, fd = file_.fd_;
    const int to = ::openat(dir, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (to < 0) return false;
    const File target(to);
    struct stat from {}, st {};
    if (::fstat(fd, &from) != 0 || ::fstat(to, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Another copy of the program saving this file waits its turn, a while
    // at most: a lock that someone else never gives up does not stop a save.
    for (int i = 0; i < kLockTries && ::flock(to, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK; ++i)
        ::usleep(10000);
    // Room for the new contents before any of them goes in, where the file
    // system can promise it: a full disk then leaves the old file whole.
    if (from.st_size > 0 && ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, from.st_size) != 0 &&
        (errno == ENOSPC || errno == EDQUOT))
        return false;
    // From the first byte copied the file may hold a mixture, so until the
    // copy is whole the new contents have a name of their own on the disk:
    // a save killed midway leaves them there.
    if (temp_name_.empty()) {
        // The file's extension, so that the program lists and reads it.
        std::string extension = fs::path(name_).extension().string();
        if (extension.size() > kMaxExtension) extension.clear();
        const auto named = link_free_name(fd, dir, [&](int) { return temp_name() + extension; });
        if (!named) return false;
        temp_name_ = *named;
    }
    if (::fsync(dir) != 0) return false;
    if (!copy_contents(fd, to, from.st_size) || ::ftruncate(to, from.st_size) != 0 || ::fsync(to) != 0) {
        kept_path_ = (fs::path(folder_path_) / std::exchange(temp_name_, {})).string();
        std::fprintf(stderr, "Inkwellington: writing into %s (a file of several names) failed midway; it may "
                             "hold part of the old contents and part of the new, which are kept whole in %s\n",
                     (fs::path(folder_path_) / name_).c_str(), kept_path_.c_str());
        return false;
    }
    // The file is whole and on the disk: the save is done, whether or not
    // the temporary's removal reaches the disk too.
    ::unlinkat(dir, std::exchange(temp_name_, {}).c_str(), 0);
    ::fsync(dir);
    return true;
}

std::optional<std::string> write_new_file(const std::string& folder, const std::function<std::string(int n)>& name,
                                          const std::function<bool(const std::string& write_path)>& write) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return std::nullopt;
    const File folder_file(dir);
    std::string temp;
    const int fd = open_unnamed(dir, temp);
    if (fd < 0) return std::nullopt;
    const File file(fd);
    std::optional<std::string> taken;
    if (write(file.descriptor_path()) && ::fsync(fd) == 0) taken = link_free_name(fd, dir, name);
    if (!temp.empty()) ::unlinkat(dir, temp.c_str(), 0);
    if (!taken || ::fsync(dir) != 0) return std::nullopt;
    return (fs::path(folder) / *taken).string();
}

bool write_pbm(const std::string& host_path, int width, int height,
               const std::function<const uint8_t*(int y)>& row) {
    std::FILE* f = std::fopen(host_path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fprintf(f, "P4\n%d %d\n", width, height) > 0;
    std::vector<uint8_t> out(static_cast<size_t>((width + 7) / 8));
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = row(y);
        for (size_t i = 0; i < out.size(); ++i) out[i] = src ? static_cast<uint8_t>(~src[i]) : 0;
        ok = ok && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    }
    return std::fclose(f) == 0 && ok;
}

std::optional<std::vector<uint8_t>> read_whole_file(const std::string& host_path) {
    auto f = File::open_read(host_path);
    if (!f) return std::nullopt;
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    for (;;) {
        size_t n = f->read(buf);
        out.insert(out.end(), buf, buf + n);
        if (n < sizeof buf) break;
    }
    return out;
}

}  // namespace platform
