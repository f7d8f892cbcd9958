// A driver for tests of the registry, loading and saving: files are "INKT",
// width, height and bits per pixel (16-bit little-endian), then the rows as
// they are. A save of a picture whose name holds "FAIL" writes half a file
// and fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "inkm_driver.h"

namespace {

// The dynamic loader runs this when it maps the module, before any entry:
// a test that finds the variable unset knows nothing of the module ran.
__attribute__((constructor)) void mark_loaded() { setenv("INKM_TEST_DRIVER_RAN", "1", 1); }

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

struct File {
    FILE* f;
    explicit File(FILE* x) : f(x) {}
    ~File() {
        if (f) std::fclose(f);
    }
};

uint16_t read_header(uint8_t* info, const char* path) {
    File f(std::fopen(path, "rb"));
    uint8_t h[10];
    if (!f.f || std::fread(h, 1, 10, f.f) != 10 || std::memcmp(h, "INKT", 4) != 0) return INKM_ERR_READING;
    std::memset(info, 0, INKM_INFO_SIZE);
    const uint16_t w = get16(h + 4), height = get16(h + 6);
    put16(info + INKM_INFO_WIDTH, w);
    put16(info + INKM_INFO_HEIGHT, height);
    put16(info + INKM_INFO_BYTES_PER_ROW, static_cast<uint16_t>((w + 7) / 8));
    put16(info + INKM_INFO_BITS_PER_PIXEL, get16(h + 8));
    const uint32_t unpacked = static_cast<uint32_t>((w + 7) / 8) * height;
    for (int i = 0; i < 4; ++i) info[INKM_INFO_UNPACKED_SIZE + i] = static_cast<uint8_t>(unpacked >> (8 * i));
    return INKM_OK;
}

uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t) {
    File f(std::fopen(path, "rb"));
    if (!f.f || std::fseek(f.f, 10, SEEK_SET) != 0) return INKM_ERR_READING;
    const uint16_t bpr = get16(info + INKM_INFO_BYTES_PER_ROW), height = get16(info + INKM_INFO_HEIGHT);
    std::vector<uint8_t> row(bpr);
    for (uint16_t r = 0; r < height; ++r) {
        if (std::fread(row.data(), 1, bpr, f.f) != bpr) return INKM_ERR_READING;
        if (!sink->put(sink->context, row.data(), r)) return INKM_ERR_CANCELLED;
    }
    return INKM_OK;
}

uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t) {
    File f(std::fopen(path, "wb"));
    if (!f.f) return INKM_ERR_CREATING;
    uint8_t h[10] = {'I', 'N', 'K', 'T'};
    std::memcpy(h + 4, info + INKM_INFO_WIDTH, 4);
    put16(h + 8, 1);
    std::fwrite(h, 1, 10, f.f);
    const uint16_t bpr = get16(info + INKM_INFO_BYTES_PER_ROW), height = get16(info + INKM_INFO_HEIGHT);
    const char* name = inkm_host_file_name ? inkm_host_file_name() : nullptr;
    const bool fail = std::strstr(name ? name : path, "FAIL") != nullptr;
    for (uint16_t r = 0; r < height; ++r) {
        if (fail && r == height / 2) return INKM_ERR_WRITING;
        const uint8_t* row = source->get(source->context, r);
        if (!row || std::fwrite(row, 1, bpr, f.f) != bpr) return INKM_ERR_WRITING;
    }
    return INKM_OK;
}

}  // namespace

extern "C" {
INKM_DRIVER_EXPORT extern const InkmDriverInfo inkm_driver_info;
INKM_DRIVER_EXPORT extern const InkmEntry inkm_driver_entries[];
const InkmDriverInfo inkm_driver_info = {"TST", "Test pictures", 3};
const InkmEntry inkm_driver_entries[] = {reinterpret_cast<InkmEntry>(read_header),
                                         reinterpret_cast<InkmEntry>(load_rows),
                                         reinterpret_cast<InkmEntry>(save_rows)};
}
