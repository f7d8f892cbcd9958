// The XMS and EMS memory managers of the machine, backed by host memory.
//
// Only the functions image memory calls are offered, with the semantics of
// the services they stand for; each answers the status code the real
// service reports (XMS: the error code in BL, EMS: the status in AH), so a
// caller tests for Ok exactly as it would test the register.
//
// Sizes come from INKM_XMS_KB and INKM_EMS_KB; 0 means no manager is
// installed. Host memory is taken only when a block or pages are allocated.
// There is no fragmentation: the largest free XMS block is the capacity less
// what is allocated.
//
// XMS: the 3.0 driver's 32-bit forms of "query free" and "allocate" (the
// kilobyte counts are 32-bit), so a picture beyond 64 MB fits; comparisons
// of these counts are unsigned throughout.
// EMS: one 64 KB page frame of four 16 KB physical pages at segment
// kEmsFrameSegment. Mapping copies: the frame is memory of its own, and what
// the program wrote there goes back to the logical page when another page
// is mapped in its place, so an address in the frame shows whatever page is
// mapped now.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// Large enough for the largest picture (32 760 x 32 760 pixels):
// XMS needs 4 096 x 32 760 / 1024 + 1 = 131 041 KB, EMS 8 191 pages of
// 16 KB = 131 056 KB.
inline constexpr uint32_t kDefaultXmsKb = 131072;
inline constexpr uint32_t kDefaultEmsKb = 131072;

inline constexpr size_t kEmsPageBytes = 16384;
inline constexpr int kEmsPhysicalPages = 4;
inline constexpr uint16_t kEmsFrameSegment = 0xD000;
// Function 0x42 counts pages in a 16-bit word.
inline constexpr uint32_t kEmsMaxPages = 0xFFFF;

enum class XmsStatus : uint8_t {
    Ok = 0x00,
    NotImplemented = 0x80,  // no XMS driver
    OutOfMemory = 0xA0,
    OutOfHandles = 0xA1,
    InvalidHandle = 0xA2,
    InvalidSourceHandle = 0xA3,
    InvalidSourceOffset = 0xA4,
    InvalidDestinationHandle = 0xA5,
    InvalidDestinationOffset = 0xA6,
    InvalidLength = 0xA7,  // odd, or running past the end of a block
};

enum class EmsStatus : uint8_t {
    Ok = 0x00,
    SoftwareFault = 0x80,  // also the answer of every call without a manager
    InvalidHandle = 0x83,
    NoMoreHandles = 0x85,
    NotEnoughPagesTotal = 0x87,
    NotEnoughPagesFree = 0x88,
    ZeroPages = 0x89,
    LogicalPageOutOfRange = 0x8A,
    PhysicalPageOutOfRange = 0x8B,
};

// One side of an XMS move: an extended memory block and an offset in it, or
// with handle 0 the program's own (conventional) memory.
struct XmsAddress {
    uint16_t handle = 0;
    uint32_t offset = 0;
    std::span<uint8_t> conventional{};  // used when handle is 0
};

struct XmsMove {
    uint32_t length = 0;
    XmsAddress source;
    XmsAddress destination;
};

class XmsManager {
public:
    static constexpr size_t kMaxHandles = 32;

    explicit XmsManager(uint32_t capacity_kb = kDefaultXmsKb) : capacity_kb_(capacity_kb) {}
    XmsManager(const XmsManager&) = delete;
    XmsManager& operator=(const XmsManager&) = delete;

    // 0: no driver. Set before anything is allocated.
    void set_capacity_kb(uint32_t kb) { capacity_kb_ = kb; }
    uint32_t capacity_kb() const { return capacity_kb_; }

    // Multiplex interrupt 0x2F, function 0x4300: a driver answers 0x80.
    bool present() const { return capacity_kb_ > 0; }
    // Function 0x00: the XMS version, BCD.
    uint16_t version() const { return 0x0300; }
    // Function 0x08 (0x88): the largest free block in kilobytes.
    uint32_t largest_free_kb() const;
    // Function 0x09 (0x89).
    XmsStatus allocate(uint32_t kb, uint16_t& handle);
    // Function 0x0A.
    XmsStatus free(uint16_t handle);
    // Function 0x0B.
    XmsStatus move(const XmsMove& m);

private:
  std::optional<std::span<uint8_t>> resolve(const XmsAddress& a, uint32_t length, bool& bad_handle,
                                            bool& bad_offset);

  uint32_t capacity_kb_;
  uint32_t allocated_kb_ = 0;
  std::map<uint16_t, std::vector<uint8_t>> blocks_;
};

class EmsManager {
public:
    explicit EmsManager(uint32_t capacity_kb = kDefaultEmsKb) { set_capacity_kb(capacity_kb); }
    EmsManager(const EmsManager&) = delete;
    EmsManager& operator=(const EmsManager&) = delete;

    // 0: no manager. Whole 16 KB pages, at most kEmsMaxPages. Set before
    // anything is allocated.
    void set_capacity_kb(uint32_t kb);
    uint32_t total_pages() const { return total_pages_; }

    // The device "EMMXXXX0" opens and IOCTL 0x4400 calls it a character device.
    bool device_present() const { return total_pages_ > 0; }
    // Function 0x40.
    EmsStatus status() const;
    // Function 0x46: the LIM version in BCD nibbles, 0x40 for 4.0.
    EmsStatus version(uint8_t& bcd) const;
    // Function 0x41.
    EmsStatus page_frame(uint16_t& segment) const;
    // Function 0x42: unallocated and total pages.
    EmsStatus page_counts(uint16_t& free_pages, uint16_t& total_pages) const;
    // Function 0x43.
    EmsStatus allocate(uint16_t pages, uint16_t& handle);
    // Function 0x44: logical page of the handle into physical page 0..3.
    EmsStatus map(uint16_t handle, uint16_t logical_page, uint8_t physical_page);
    // Function 0x45.
    EmsStatus deallocate(uint16_t handle);
    // The memory at segment:0, the 64 KB page frame; empty for any other
    // segment (nothing is there to address).
    std::span<uint8_t> frame_bytes(uint16_t segment);

private:
    static constexpr size_t kMaxHandles = 255;
    struct Mapping {
        uint16_t handle;
        uint16_t page;
        bool operator==(const Mapping&) const = default;
    };
    void unmap(int physical_page, bool write_back);

    uint32_t total_pages_ = 0;
    uint32_t allocated_pages_ = 0;
    std::map<uint16_t, std::vector<uint8_t>> handles_;  // pages x 16 KB each
    std::vector<uint8_t> frame_;                        // taken at the first map
    std::array<std::optional<Mapping>, kEmsPhysicalPages> mapped_{};
};

// The current machine's managers, as the program calls them.
bool xms_present();
uint16_t xms_version();
uint32_t xms_largest_free_kb();
XmsStatus xms_allocate(uint32_t kb, uint16_t& handle);
XmsStatus xms_free(uint16_t handle);
XmsStatus xms_move(const XmsMove& m);

bool ems_device_present();
EmsStatus ems_status();
EmsStatus ems_version(uint8_t& bcd);
EmsStatus ems_page_frame(uint16_t& segment);
EmsStatus ems_page_counts(uint16_t& free_pages, uint16_t& total_pages);
EmsStatus ems_allocate(uint16_t pages, uint16_t& handle);
EmsStatus ems_map(uint16_t handle, uint16_t logical_page, uint8_t physical_page);
EmsStatus ems_deallocate(uint16_t handle);
std::span<uint8_t> ems_frame_bytes(uint16_t segment);

}  // namespace platform
