// The body of the BMP, PBM and XBM fuzz targets: any bytes a user could hand
// the program as a picture file, through read header and load rows as the
// program calls them.
//
// Checks: a header that succeeds describes a picture the program can hold
// rows of; a deeper picture is refused by load rows with code 10 and no
// rows; a load delivers every row once, in order, with the bits right of
// the width white, or stops with an error code of the table; a sink that
// answers 0 stops the load with code 6; and a loaded picture saved and
// loaded again gives back the same rows.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "drivers/sdk/inkm_driver.h"
#include "drivers/support/grey_fuzz.h"
#include "platform/bytes.h"

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

namespace driver_fuzz {

using Bytes = std::vector<uint8_t>;
using Record = std::array<uint8_t, INKM_INFO_SIZE>;

struct Driver {
    InkmReadHeader read_header;
    InkmLoadRows load_rows;
    InkmSaveRows save_rows;
};

// The input as a file the driver opens by path; `name` matters to drivers
// that name things after the file (XBM).
class MemFile {
public:
    MemFile(std::span<const uint8_t> bytes, const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {
        size_t done = 0;
        while (fd_ >= 0 && done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                ::close(fd_);
                fd_ = -1;
            } else {
                done += static_cast<size_t>(n);
            }
        }
    }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    ~MemFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

// Counts the rows it is given, keeps them while they stay small, can stop.
struct Sink {
    size_t row_size = 0;
    uint32_t next = 0;
    long stop_at = -1;
    bool keep = true;
    std::vector<Bytes> rows;

    static uint16_t put(void* context, const uint8_t* row, uint16_t index) {
        auto* self = static_cast<Sink*>(context);
        FUZZ_CHECK(index == self->next);
        ++self->next;
        if (self->keep) self->rows.emplace_back(row, row + self->row_size);
        return self->stop_at == index ? 0 : 1;
    }
};

struct Source {
    const std::vector<Bytes>* rows;
    static const uint8_t* get(void* context, uint16_t index) {
        auto* self = static_cast<Source*>(context);
        return index < self->rows->size() ? (*self->rows)[index].data() : nullptr;
    }
};

inline bool is_table_code(uint16_t c) { return c >= 1 && c <= 13; }

inline void run(const Driver& d, std::span<const uint8_t> input) {
    MemFile mem(input, "inkm_fuzz");
    if (!mem.ok()) return;
    const std::string path = mem.path();
    Record info{};
    const uint16_t header = d.read_header(info.data(), path.c_str());
    if (header != INKM_OK) {
        FUZZ_CHECK(is_table_code(header));
        return;
    }
    const uint16_t width = *le::get16(info, INKM_INFO_WIDTH);
    const uint16_t height = *le::get16(info, INKM_INFO_HEIGHT);
    const uint16_t bpr = *le::get16(info, INKM_INFO_BYTES_PER_ROW);
    FUZZ_CHECK(width > 0 && height > 0 && bpr == (width + 7u) / 8u);
    FUZZ_CHECK(*le::get32(info, INKM_INFO_UNPACKED_SIZE) == uint32_t{bpr} * height);
    const uint16_t depth = *le::get16(info, INKM_INFO_BITS_PER_PIXEL);
    FUZZ_CHECK(depth >= 1);

    Sink sink;
    sink.row_size = bpr;
    sink.keep = size_t{bpr} * height <= (1u << 20);
    const InkmRowSink s{&Sink::put, &sink};
    const uint16_t code = d.load_rows(info.data(), path.c_str(), &s, INKM_FLAGS_PICTURE);
    if (depth != 1) {
        FUZZ_CHECK(code == INKM_ERR_TOO_MANY_COLOURS && sink.next == 0);
        driver_support::fuzz_grey_rows(d.load_rows, info.data(), path.c_str(), width, height);
        return;
    }
    FUZZ_CHECK(code == INKM_OK || is_table_code(code));
    if (code != INKM_OK) {
        FUZZ_CHECK(sink.next < height);
        return;
    }
    FUZZ_CHECK(sink.next == height);
    // Bits right of the width are white.
    const auto pad = static_cast<uint8_t>(width % 8 ? 0xFF >> (width % 8) : 0);
    if (sink.keep)
        for (const auto& row : sink.rows) FUZZ_CHECK((row.back() & pad) == pad);

    // Stopping halfway.
    Sink stopping;
    stopping.row_size = bpr;
    stopping.keep = false;
    stopping.stop_at = height / 2;
    const InkmRowSink s2{&Sink::put, &stopping};
    FUZZ_CHECK(d.load_rows(info.data(), path.c_str(), &s2, INKM_FLAGS_PICTURE) == INKM_ERR_CANCELLED);
    FUZZ_CHECK(stopping.next == uint32_t{height} / 2 + 1);

    // Saved and loaded again: the same rows.
    if (!sink.keep) return;
    MemFile out(std::span<const uint8_t>{}, "inkm_fuzz_out");
    if (!out.ok()) return;
    Source src{&sink.rows};
    const InkmRowSource source{&Source::get, &src};
    FUZZ_CHECK(d.save_rows(info.data(), out.path().c_str(), &source, INKM_FLAGS_PICTURE) == INKM_OK);
    Record again{};
    FUZZ_CHECK(d.read_header(again.data(), out.path().c_str()) == INKM_OK);
    FUZZ_CHECK(std::equal(again.begin(), again.begin() + 12, info.begin()));
    Sink reloaded;
    reloaded.row_size = bpr;
    const InkmRowSink s3{&Sink::put, &reloaded};
    FUZZ_CHECK(d.load_rows(again.data(), out.path().c_str(), &s3, INKM_FLAGS_PICTURE) == INKM_OK);
    FUZZ_CHECK(reloaded.rows == sink.rows);
}

}  // namespace driver_fuzz
