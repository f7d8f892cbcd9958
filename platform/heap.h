// The program heap: conventional memory as a real budget.
//
// Every heap block the program takes (image blocks, saved screen areas,
// lists, font and module bytes, conventional image memory, the row buffer
// and row table of the XMS and EMS drivers) comes out of the machine's
// budget, so that a small INKM_HEAP_KB reaches each "Error allocating
// memory" path and the free-memory figures are true. The host memory behind
// a block is taken only when the block is allocated.
//
// There is no fragmentation: the largest free block is the budget less what
// is taken. The 65 534-byte limit of one program block is the program's
// rule, not the heap's; a block here may be of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace platform {

// The default budget when INKM_HEAP_KB is not set. The largest picture
// (32 760 x 32 760 pixels, 4 095 bytes x 32 760 rows, about 131 009 KB) fits
// in conventional memory with its reserve and the program's other blocks,
// as it does in XMS and EMS, so no picture fails for want of a setting.
inline constexpr size_t kDefaultHeapKb = 163840;

namespace detail {
struct HeapLedger {
    size_t budget = 0;
    size_t taken = 0;
};
}  // namespace detail

// One machine's budget. Blocks share its ledger, so a block that outlives
// its machine (a test's) still gives its bytes back without touching freed
// memory.
class HeapBudget {
public:
    explicit HeapBudget(size_t bytes = kDefaultHeapKb * 1024);
    HeapBudget(const HeapBudget&) = delete;
    HeapBudget& operator=(const HeapBudget&) = delete;

    // May be set below what is taken: then nothing more can be had until
    // enough is given back.
    void set_size(size_t bytes) { ledger_->budget = bytes; }
    size_t size() const { return ledger_->budget; }
    size_t taken() const { return ledger_->taken; }
    size_t free() const;

private:
    friend class HeapBlock;
    std::shared_ptr<detail::HeapLedger> ledger_;
};

// Bytes of the current machine's heap that can still be had.
size_t heap_free();
// The largest single block the current machine's heap can give.
size_t heap_largest_free();

// A block of the heap, zero-filled when taken; its bytes return to the
// budget when it is destroyed. Move-only.
class HeapBlock {
public:
    // Nothing when the current machine's budget (or the host) cannot give
    // `bytes`; then nothing is taken.
    static std::optional<HeapBlock> allocate(size_t bytes);
    static std::optional<HeapBlock> allocate(HeapBudget& budget, size_t bytes);

    HeapBlock(HeapBlock&& other) noexcept;
    HeapBlock& operator=(HeapBlock&& other) noexcept;
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    ~HeapBlock();

    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    std::span<uint8_t> span() { return {bytes_.get(), size_}; }
    std::span<const uint8_t> span() const { return {bytes_.get(), size_}; }

private:
    HeapBlock(std::shared_ptr<detail::HeapLedger> ledger, std::unique_ptr<uint8_t[]> bytes,
              size_t size);
    void give_back();

    std::shared_ptr<detail::HeapLedger> ledger_;
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
};

}  // namespace platform
