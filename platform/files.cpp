#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace platform {


std::optional<File> File::create(const std::string& host_path) {
    int fd = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
    return File(fd);
}

std::optional<File> File::open_read_write(const std::string& host_path) {
    int fd = ::open(host_path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return File(fd);
}

std::optional<File> File::open_read(const std::string& host_path) {
    int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return File(fd);
}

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
