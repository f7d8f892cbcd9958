/*
 * Copies a span of bytes into an anonymous memfd; any failed write closes it and leaves fd_ at -1,
 * which ok() reports.
 */
#include "platform/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

MemoryFile::MemoryFile(std::span<const uint8_t> bytes) : fd_(memfd_create("inkm", MFD_CLOEXEC)) {
    size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd_);
            fd_ = -1;
        } else {
            // A short write resumes from here.
            done += static_cast<size_t>(n);
        }
    }
}

MemoryFile::~MemoryFile() {
    if (fd_ >= 0 && !kept_) ::close(fd_);
}

}  // namespace platform
