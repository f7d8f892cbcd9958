/*
 * Simulates the XMS and EMS services with host vectors, each kept in a map under its 16-bit
 * handle. XMS data is reached by move, which checks both sides through resolve before copying. EMS
 * data is reached through one shared 64 KB frame: map copies a logical page in, and unmap copies
 * it back when its place is needed. Running totals of allocated kilobytes and pages decide what is
 * free. The functions at the end forward to the current machine.
 */
#include "platform/memory_managers.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/machine.h"

namespace platform {

// --- XMS ---

uint32_t XmsManager::largest_free_kb() const {
    if (!present()) return 0;
    return capacity_kb_ > allocated_kb_ ? capacity_kb_ - allocated_kb_ : 0;
}

XmsStatus XmsManager::allocate(uint32_t kb, uint16_t& handle) {
    if (!present()) return XmsStatus::NotImplemented;
    if (kb > largest_free_kb()) return XmsStatus::OutOfMemory;
    if (blocks_.size() >= kMaxHandles) return XmsStatus::OutOfHandles;
    // Takes the lowest unused number, starting at 1 because a move reads handle 0 as conventional
    // memory.
    uint16_t h = 1;
    while (blocks_.count(h)) ++h;
    try {
        blocks_.emplace(h, std::vector<uint8_t>(size_t{kb} * 1024));
    } catch (const std::bad_alloc&) {
        return XmsStatus::OutOfMemory;
    }
    // Charged only once the block exists, so a refused request leaves the total and the caller's
    // handle as they were.
    allocated_kb_ += kb;
    handle = h;
    return XmsStatus::Ok;
}

XmsStatus XmsManager::free(uint16_t handle) {
    if (!present()) return XmsStatus::NotImplemented;
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) return XmsStatus::InvalidHandle;
    allocated_kb_ -= static_cast<uint32_t>(it->second.size() / 1024);
    blocks_.erase(it);
    return XmsStatus::Ok;
}

// Turns one side of a move into the exact bytes to copy. An unknown handle or an offset past the
// block sets its flag; an empty answer with neither flag set means the length runs over the end.
std::optional<std::span<uint8_t>> XmsManager::resolve(const XmsAddress& a, uint32_t length,
                                                      bool& bad_handle, bool& bad_offset) {
    std::span<uint8_t> memory;
    size_t offset = 0;
    if (a.handle == 0) {
        memory = a.conventional;
    } else {
        auto it = blocks_.find(a.handle);
        if (it == blocks_.end()) {
            bad_handle = true;
            return std::nullopt;
        }
        memory = it->second;
        offset = a.offset;
        if (offset > memory.size()) {
            bad_offset = true;
            return std::nullopt;
        }
    }
    // The offset is at most the size here, so the subtraction cannot wrap. In a 1024-byte block
    // offset 1016 leaves 8, and a length of 16 is refused.
    if (memory.size() - offset < length) return std::nullopt;
    return memory.subspan(offset, length);
}

XmsStatus XmsManager::move(const XmsMove& m) {
    if (!present()) return XmsStatus::NotImplemented;
    if (m.length % 2 != 0) return XmsStatus::InvalidLength;
    bool bad_handle = false, bad_offset = false;
    auto from = resolve(m.source, m.length, bad_handle, bad_offset);
    if (bad_handle) return XmsStatus::InvalidSourceHandle;
    if (bad_offset) return XmsStatus::InvalidSourceOffset;
    if (!from) return XmsStatus::InvalidLength;
    // Both flags are still false, since a bad source has already returned, so they can serve the
    // destination too.
    auto to = resolve(m.destination, m.length, bad_handle, bad_offset);
    if (bad_handle) return XmsStatus::InvalidDestinationHandle;
    if (bad_offset) return XmsStatus::InvalidDestinationOffset;
    if (!to) return XmsStatus::InvalidLength;
    // Both sides may overlap in one block, which memmove allows. A zero length skips the call
    // because an empty span may hold a null pointer.
    if (m.length) std::memmove(to->data(), from->data(), m.length);
    return XmsStatus::Ok;
}

// --- EMS ---

void EmsManager::set_capacity_kb(uint32_t kb) {
    // Part pages are dropped: 100 KB gives 6 pages. The cap lets page_counts narrow its figures to
    // 16 bits without loss.
    total_pages_ = std::min<uint32_t>(kb / uint32_t{kEmsPageBytes / 1024}, kEmsMaxPages);
}

EmsStatus EmsManager::status() const {
    return device_present() ? EmsStatus::Ok : EmsStatus::SoftwareFault;
}

EmsStatus EmsManager::version(uint8_t& bcd) const {
    if (!device_present()) return EmsStatus::SoftwareFault;
    bcd = 0x40;
    return EmsStatus::Ok;
}

EmsStatus EmsManager::page_frame(uint16_t& segment) const {
    if (!device_present()) return EmsStatus::SoftwareFault;
    segment = kEmsFrameSegment;
    return EmsStatus::Ok;
}

EmsStatus EmsManager::page_counts(uint16_t& free_pages, uint16_t& total_pages) const {
    if (!device_present()) return EmsStatus::SoftwareFault;
    uint32_t unallocated = total_pages_ > allocated_pages_ ? total_pages_ - allocated_pages_ : 0;
    free_pages = static_cast<uint16_t>(unallocated);
    total_pages = static_cast<uint16_t>(total_pages_);
    return EmsStatus::Ok;
}

EmsStatus EmsManager::allocate(uint16_t pages, uint16_t& handle) {
    if (!device_present()) return EmsStatus::SoftwareFault;
    if (pages == 0) return EmsStatus::ZeroPages;
    if (pages > total_pages_) return EmsStatus::NotEnoughPagesTotal;
    // With 4 pages in all and 3 taken, a request for 5 fails the test above and one for 2 fails
    // here.
    if (allocated_pages_ + pages > total_pages_) return EmsStatus::NotEnoughPagesFree;
    if (handles_.size() >= kMaxHandles) return EmsStatus::NoMoreHandles;
    uint16_t h = 1;  // handle 0 belongs to the operating system
    while (handles_.count(h)) ++h;
    try {
        handles_.emplace(h, std::vector<uint8_t>(size_t{pages} * kEmsPageBytes));
    } catch (const std::bad_alloc&) {
        return EmsStatus::NotEnoughPagesFree;
    }
    allocated_pages_ += pages;
    handle = h;
    return EmsStatus::Ok;
}

// Empties one physical page, first saving its 16 KB to the logical page if write_back is set. The
// handle must then still be in handles_, or at() throws.
void EmsManager::unmap(int physical_page, bool write_back) {
    auto& slot = mapped_[physical_page];
    if (!slot) return;
    if (write_back) {
        std::vector<uint8_t>& pages = handles_.at(slot->handle);
        std::memcpy(pages.data() + size_t{slot->page} * kEmsPageBytes,
                    frame_.data() + size_t(physical_page) * kEmsPageBytes, kEmsPageBytes);
    }
    slot.reset();
}

EmsStatus EmsManager::map(uint16_t handle, uint16_t logical_page, uint8_t physical_page) {
    if (!device_present()) return EmsStatus::SoftwareFault;
    auto it = handles_.find(handle);
    if (it == handles_.end()) return EmsStatus::InvalidHandle;
    if (physical_page >= kEmsPhysicalPages) return EmsStatus::PhysicalPageOutOfRange;
    if (size_t{logical_page} >= it->second.size() / kEmsPageBytes)
        return EmsStatus::LogicalPageOutOfRange;
    Mapping want{handle, logical_page};
    // The page is already in place; copying it in again would overwrite what the program wrote to
    // the frame with older contents.
    if (mapped_[physical_page] == want) return EmsStatus::Ok;
    if (frame_.empty()) frame_.assign(kEmsPhysicalPages * kEmsPageBytes, 0);
    // The write-backs must come before the copy below: the newest bytes of the wanted page may
    // still be in another part of the frame.
    unmap(physical_page, true);
    // A page mapped twice would show two copies that drift apart; keep one.
    for (int p = 0; p < kEmsPhysicalPages; ++p) {
        if (mapped_[p] == want) unmap(p, true);
    }
    std::memcpy(frame_.data() + size_t{physical_page} * kEmsPageBytes,
                it->second.data() + size_t{logical_page} * kEmsPageBytes, kEmsPageBytes);
    mapped_[physical_page] = want;
    return EmsStatus::Ok;
}

EmsStatus EmsManager::deallocate(uint16_t handle) {
    if (!device_present()) return EmsStatus::SoftwareFault;
    auto it = handles_.find(handle);
    if (it == handles_.end()) return EmsStatus::InvalidHandle;
    // The pages are about to go, so nothing is saved. A mapping left behind would make a later
    // unmap look up a handle that is gone.
    for (int p = 0; p < kEmsPhysicalPages; ++p) {
        if (mapped_[p] && mapped_[p]->handle == handle) unmap(p, false);
    }
    allocated_pages_ -= static_cast<uint32_t>(it->second.size() / kEmsPageBytes);
    handles_.erase(it);
    return EmsStatus::Ok;
}

// The frame can be asked for before any map. It is sized once and not resized afterwards, so the
// span stays usable across later maps.
std::span<uint8_t> EmsManager::frame_bytes(uint16_t segment) {
    if (!device_present() || segment != kEmsFrameSegment) return {};
    if (frame_.empty()) frame_.assign(kEmsPhysicalPages * kEmsPageBytes, 0);
    return frame_;
}

// --- The current machine's managers ---

bool xms_present() { return machine().xms.present(); }
uint16_t xms_version() { return machine().xms.version(); }
uint32_t xms_largest_free_kb() { return machine().xms.largest_free_kb(); }
XmsStatus xms_allocate(uint32_t kb, uint16_t& handle) { return machine().xms.allocate(kb, handle); }
XmsStatus xms_free(uint16_t handle) { return machine().xms.free(handle); }
XmsStatus xms_move(const XmsMove& m) { return machine().xms.move(m); }

bool ems_device_present() { return machine().ems.device_present(); }
EmsStatus ems_status() { return machine().ems.status(); }
EmsStatus ems_page_frame(uint16_t& segment) { return machine().ems.page_frame(segment); }
EmsStatus ems_version(uint8_t& bcd) { return machine().ems.version(bcd); }
EmsStatus ems_page_counts(uint16_t& free_pages, uint16_t& total_pages) {
    return machine().ems.page_counts(free_pages, total_pages);
}
EmsStatus ems_allocate(uint16_t pages, uint16_t& handle) {
    return machine().ems.allocate(pages, handle);
}
EmsStatus ems_map(uint16_t handle, uint16_t logical_page, uint8_t physical_page) {
    return machine().ems.map(handle, logical_page, physical_page);
}
EmsStatus ems_deallocate(uint16_t handle) { return machine().ems.deallocate(handle); }
// The span points into the current machine's own frame and must not be used after that machine is
// gone.
std::span<uint8_t> ems_frame_bytes(uint16_t segment) { return machine().ems.frame_bytes(segment); }

}  // namespace platform
