#include "resources/image_memory.h"

#include <cstring>
#include <optional>

#include "platform/bytes.h"
#include "platform/heap.h"
#include "platform/memory_managers.h"

namespace res {

namespace {

using platform::EmsStatus;
using platform::HeapBlock;
using platform::XmsStatus;

constexpr size_t kEmsEntryBytes = 4;  // u16 offset in the page, u16 logical page

// The one driver state of the program.
struct DriverState {
    std::optional<HeapBlock> conventional;  // the DOS picture
    std::optional<uint16_t> handle;         // XMS or EMS handle
    uint16_t page_frame = 0;                // EMS page frame segment
    std::optional<HeapBlock> row_table;     // EMS: kEmsEntryBytes per row
    std::optional<HeapBlock> row_buffer;    // XMS: transfer_length bytes
    uint16_t row_length = 0;
    uint16_t row_count = 0;
    uint32_t transfer_length = 0;  // XMS: row length rounded up to 16
    uint16_t reserve_kb = kDefaultConventionalReserveKb;
};

DriverState g;

bool in_picture(int row) { return row >= 0 && row < g.row_count; }

void forget_geometry() {
    g.row_length = 0;
    g.row_count = 0;
    g.transfer_length = 0;
}

bool answer_true() { return true; }

// --- Conventional memory ---

// The row inside the block, when the block holds all of it.
uint8_t* conventional_row(int row) {
    if (!g.conventional || !in_picture(row)) return nullptr;
    size_t offset = size_t(row) * g.row_length;
    if (g.conventional->size() < offset + g.row_length) return nullptr;
    return g.conventional->data() + offset;
}

bool allocate_conventional(uint32_t size, uint16_t row_length, uint16_t row_count, uint32_t extra,
                           uint16_t reserve_kb) {
    // Wider than 32 bits so that no `extra` wraps the sum past the test.
    uint64_t wanted = uint64_t{size} + uint64_t{reserve_kb} * 1024 + extra;
    if (platform::heap_largest_free() <= wanted) return false;
    g.conventional = HeapBlock::allocate(size);
    if (!g.conventional) return false;
    g.row_length = row_length;
    g.row_count = row_count;
    return true;
}

bool dos_allocate(uint32_t, uint16_t row_length, uint16_t row_count) {
    return allocate_conventional(uint32_t{row_length} * row_count, row_length, row_count, 0,
                                 g.reserve_kb);
}

void dos_release() {
    g.conventional.reset();
    forget_geometry();
}

bool dos_store(std::span<const uint8_t> bytes, int row) {
    uint8_t* to = conventional_row(row);
    if (!to || bytes.size() < g.row_length) return false;
    std::memcpy(to, bytes.data(), g.row_length);
    return true;
}

// --- XMS ---

bool xms_probe() { return platform::xms_present() && platform::xms_version() >= 0x0200; }

void xms_release() {
    if (g.handle) {
        platform::xms_free(*g.handle);
        g.handle.reset();
    }
    g.row_buffer.reset();
    forget_geometry();
}

bool xms_allocate(uint32_t, uint16_t row_length, uint16_t row_count) {
    g.handle.reset();
    uint32_t transfer = (uint32_t{row_length} + 15) & ~uint32_t{15};
    g.row_buffer = HeapBlock::allocate(transfer);
    if (!g.row_buffer) return false;
    uint32_t need = transfer * row_count / 1024 + 1;
    uint16_t handle = 0;
    if (platform::xms_largest_free_kb() < need ||
        platform::xms_allocate(need, handle) != XmsStatus::Ok) {
        g.row_buffer.reset();
        return false;
    }
    g.handle = handle;
    g.row_length = row_length;
    g.row_count = row_count;
    g.transfer_length = transfer;
    return true;
}

platform::XmsAddress xms_row_address(int row) {
    return {*g.handle, uint32_t(row) * g.transfer_length, {}};
}

uint8_t* xms_fetch(int row) {
    if (!g.handle || !g.row_buffer || !in_picture(row)) return nullptr;
    platform::XmsMove m{g.transfer_length, xms_row_address(row), {0, 0, g.row_buffer->span()}};
    if (platform::xms_move(m) != XmsStatus::Ok) return nullptr;
    return g.row_buffer->data();
}

bool xms_store(std::span<const uint8_t> bytes, int row) {
    if (!g.handle || !g.row_buffer || !in_picture(row) || bytes.size() < g.row_length) return false;
    std::memcpy(g.row_buffer->data(), bytes.data(), g.row_length);
    platform::XmsMove m{g.transfer_length, {0, 0, g.row_buffer->span()}, xms_row_address(row)};
    return platform::xms_move(m) == XmsStatus::Ok;
}

// --- EMS ---

bool ems_initialise() {
    if (platform::ems_status() != EmsStatus::Ok) return false;
    uint16_t segment = 0;
    if (platform::ems_page_frame(segment) != EmsStatus::Ok) return false;
    g.page_frame = segment;
    return true;
}

void ems_release() {
    if (g.handle) {
        platform::ems_deallocate(*g.handle);
        g.handle.reset();
    }
    g.row_table.reset();
    forget_geometry();
}

bool ems_allocate(uint32_t, uint16_t row_length, uint16_t row_count) {
    g.handle.reset();
    // A row longer than a page would run into physical pages that are not
    // mapped; no picture has one (a row is at most 4 095 bytes).
    if (row_length > platform::kEmsPageBytes) return false;
    g.row_table = HeapBlock::allocate(kEmsEntryBytes * row_count);
    if (!g.row_table) return false;
    // Rows never straddle a page: a page holds 16384 / row_length rows.
    std::span<uint8_t> table = g.row_table->span();
    uint32_t offset = 0, page = 0;
    for (size_t j = 0; j < row_count; ++j) {
        le::put16(table, j * kEmsEntryBytes, static_cast<uint16_t>(offset));
        le::put16(table, j * kEmsEntryBytes + 2, static_cast<uint16_t>(page));
        offset += row_length;
        if (offset + row_length > platform::kEmsPageBytes) {
            ++page;
            offset = 0;
        }
    }
    // One more than the last page counted: a page to spare when the last
    // page ended full.
    uint32_t pages = page + 1;
    uint16_t free_pages = 0, total_pages = 0, handle = 0;
    if (pages > platform::kEmsMaxPages ||
        platform::ems_page_counts(free_pages, total_pages) != EmsStatus::Ok ||
        total_pages < pages ||
        platform::ems_allocate(static_cast<uint16_t>(pages), handle) != EmsStatus::Ok) {
        g.row_table.reset();
        return false;
    }
    g.handle = handle;
    g.row_length = row_length;
    g.row_count = row_count;
    return true;
}

// Maps the row's page into physical page 0; the row's bytes in the frame,
// or null.
uint8_t* ems_map_row(int row) {
    if (!g.handle || !g.row_table || !in_picture(row)) return nullptr;
    std::span<const uint8_t> table = g.row_table->span();
    auto offset = le::get16(table, size_t(row) * kEmsEntryBytes);
    auto page = le::get16(table, size_t(row) * kEmsEntryBytes + 2);
    if (!offset || !page) return nullptr;
    if (platform::ems_map(*g.handle, *page, 0) != EmsStatus::Ok) return nullptr;
    std::span<uint8_t> frame = platform::ems_frame_bytes(g.page_frame);
    if (frame.size() < size_t{*offset} + g.row_length) return nullptr;
    return frame.data() + *offset;
}

uint8_t* ems_fetch(int row) { return ems_map_row(row); }

bool ems_store(std::span<const uint8_t> bytes, int row) {
    if (bytes.size() < g.row_length) return false;
    uint8_t* to = ems_map_row(row);
    if (to) std::memcpy(to, bytes.data(), g.row_length);
    // A failed map loses the row, as the manager's error is not reported.
    return true;
}

constexpr ImageMemoryDriver kDosDriver{answer_true, answer_true, dos_allocate, dos_release,
                                       conventional_row, dos_store, "DOS"};
constexpr ImageMemoryDriver kXmsDriver{xms_probe, answer_true, xms_allocate, xms_release,
                                       xms_fetch, xms_store, "XMS"};
constexpr ImageMemoryDriver kEmsDriver{platform::ems_device_present, ems_initialise, ems_allocate,
                                       ems_release, ems_fetch, ems_store, "EMS"};

const ImageMemoryDriver* g_driver = &kDosDriver;

bool conventional_kind() { return g_driver == &kDosDriver; }

}  // namespace

void choose_image_memory(uint16_t kind) {
    release_image_memory();
    switch (kind) {
        case static_cast<uint16_t>(MemoryKind::Xms): g_driver = &kXmsDriver; break;
        case static_cast<uint16_t>(MemoryKind::Ems): g_driver = &kEmsDriver; break;
        default: g_driver = &kDosDriver; break;
    }
}

const ImageMemoryDriver& image_memory_driver() { return *g_driver; }

std::string_view image_memory_name() { return g_driver->name; }

bool allocate_image_memory(uint32_t size, uint16_t row_length, uint16_t row_count, uint32_t extra,
                           uint16_t reserve_kb) {
    // No caller allocates over a held picture; should one, the old memory
    // goes back instead of staying lost.
    release_image_memory();
    g.reserve_kb = reserve_kb;
    if (conventional_kind())
        return allocate_conventional(size, row_length, row_count, extra, reserve_kb);
    if (!g_driver->probe() || !g_driver->initialise()) return false;
    return g_driver->allocate(size / 1024 + 1, row_length, row_count);
}

void release_image_memory() {
    if (g.conventional) {
        g.conventional.reset();
        forget_geometry();
    } else {
        g_driver->release();
    }
}

uint8_t* fetch_row(int row) {
    if (g.conventional) return conventional_row(row);
    return g_driver->fetch_row(row);
}

void store_row(std::span<const uint8_t> row, int row_number) {
    if (g.conventional) {
        dos_store(row, row_number);
        return;
    }
    g_driver->store_row(row, row_number);
}

}  // namespace res
