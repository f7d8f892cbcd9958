/*
 * Hands out zero-filled host memory against a byte budget kept in a shared ledger. Allocation
 * checks the budget, takes the host memory and only then books the bytes. The block carries the
 * ledger and its size, so its destruction or a move assignment returns exactly what was booked.
 */
#include "platform/heap.h"

#include <new>
#include <utility>

#include "platform/machine.h"

namespace platform {

HeapBudget::HeapBudget(size_t bytes) : ledger_(std::make_shared<detail::HeapLedger>()) {
    ledger_->budget = bytes;
}

size_t HeapBudget::free() const {
    // The budget may have been lowered below what is taken; with 100 budgeted and 150 taken the
    // unsigned difference would wrap, so the answer is 0.
    return ledger_->budget > ledger_->taken ? ledger_->budget - ledger_->taken : 0;
}

size_t heap_free() { return machine().heap.free(); }
size_t heap_largest_free() { return machine().heap.free(); }

std::optional<HeapBlock> HeapBlock::allocate(size_t bytes) {
    return allocate(machine().heap, bytes);
}

std::optional<HeapBlock> HeapBlock::allocate(HeapBudget& budget, size_t bytes) {
    if (bytes > budget.free()) return std::nullopt;
    std::unique_ptr<uint8_t[]> storage;
    try {
        storage = std::make_unique<uint8_t[]>(bytes);
    } catch (const std::bad_alloc&) {
        // The budget allowed it but the host has not got it: the same answer.
        return std::nullopt;
    }
    // Booked after the allocation, so a bad_alloc leaves the ledger as it was.
    budget.ledger_->taken += bytes;
    return HeapBlock(budget.ledger_, std::move(storage), bytes);
}

HeapBlock::HeapBlock(std::shared_ptr<detail::HeapLedger> ledger, std::unique_ptr<uint8_t[]> bytes,
                     size_t size)
    : ledger_(std::move(ledger)), bytes_(std::move(bytes)), size_(size) {}

HeapBlock::HeapBlock(HeapBlock&& other) noexcept
    : ledger_(std::move(other.ledger_)),
      bytes_(std::move(other.bytes_)),
      size_(std::exchange(other.size_, 0)) {}

HeapBlock& HeapBlock::operator=(HeapBlock&& other) noexcept {
    if (this != &other) {
        // The old bytes must go back before ledger_ and size_ are overwritten, or they would stay
        // booked.
        give_back();
        ledger_ = std::move(other.ledger_);
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

HeapBlock::~HeapBlock() { give_back(); }

void HeapBlock::give_back() {
    // A moved-from block has no ledger and returns nothing.
    if (ledger_) ledger_->taken -= size_;
    ledger_.reset();
    bytes_.reset();
    size_ = 0;
}

}  // namespace platform
