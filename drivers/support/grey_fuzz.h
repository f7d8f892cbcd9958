// The fuzz harnesses' check of the grey rows a driver delivers for a
// picture of more than one bit per pixel when the program asks for them
// (INKM_FLAGS_GREY) where read header marked it: every row is width bytes, read here to the last one,
// the indexes come in order, a decoded picture has all its rows, and the
// sink's word stops the load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/sdk/inkm_driver.h"
#include "tests/fuzz/fuzz_check.h"

namespace driver_support {

struct GreySink {
    uint16_t width = 0, height = 0;
    size_t count = 0, stop_at = SIZE_MAX;
    unsigned sum = 0;  // of every byte, so that each is read
    InkmRowSink sink{&GreySink::put, this};

    static uint16_t put(void* ctx, const uint8_t* row, uint16_t index) {
        auto* s = static_cast<GreySink*>(ctx);
        FUZZ_CHECK(row != nullptr && index == s->count && index < s->height);
        for (size_t x = 0; x < s->width; ++x) s->sum += row[x];
        return s->count++ == s->stop_at ? 0 : 1;
    }
};

// `code` of a grey load of a picture read header marked for it.
inline bool grey_code(uint16_t code) {
    return code == INKM_OK || code == INKM_ERR_READING || code == INKM_ERR_BAD_DATA || code == INKM_ERR_MEMORY;
}

inline void fuzz_grey_rows(InkmLoadRows load_rows, uint8_t* info, const char* path, uint16_t width,
                           uint16_t height) {
    if (!info[INKM_INFO_GREY_ROWS]) return;
    GreySink grey;
    grey.width = width;
    grey.height = height;
    const uint16_t code = load_rows(info, path, &grey.sink, INKM_FLAGS_PICTURE | INKM_FLAGS_GREY);
    FUZZ_CHECK(grey_code(code));
    FUZZ_CHECK(code != INKM_OK || grey.count == height);
    if (code != INKM_OK) return;
    GreySink stopped;
    stopped.width = width;
    stopped.height = height;
    stopped.stop_at = 0;
    FUZZ_CHECK(load_rows(info, path, &stopped.sink, INKM_FLAGS_PICTURE | INKM_FLAGS_GREY) == INKM_ERR_CANCELLED &&
               stopped.count == 1);
}

}  // namespace driver_support
