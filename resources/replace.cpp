/*
 * Builds a container at a FileReplacement's write path and commits it as the last step. One
 * function fills a fresh container from a list of entries, while the other copies the existing
 * file there and hands the copy to a callback. Each failure returns before commit() is reached.
 */
#include "resources/replace.h"

#include <array>

#include "platform/files.h"
#include "platform/heap.h"

namespace res {
namespace {

constexpr size_t kCopyBlock = 4096;

// Copies the whole of `from` into `to` from their starts, through one
// block of the heap.
bool copy_file(platform::File& from, platform::File& to) {
    auto block = platform::HeapBlock::allocate(kCopyBlock);
    // The source handle belongs to a container that is already open, so its position may not be 0;
    // both files are wound back first.
    if (!block || from.seek(0, platform::Seek::Start) != 0u || to.seek(0, platform::Seek::Start) != 0u)
        return false;
    for (;;) {
        const size_t got = from.read(block->span());
        if (got == 0) return true;
        // Writes just the bytes read: with full reads, 5000 bytes go as 4096 and then 904.
        if (to.write(block->span().first(got)) != got) return false;
    }
}

}  // namespace

bool write_container(const std::string& host_path, std::string_view description,
                     std::span<const NewEntry> entries) {
    auto replacement = platform::FileReplacement::begin(host_path);
    if (!replacement) return false;
    const std::string part = replacement->write_path();
    if (!create(part, description)) return false;
    {
        // The handle lives in this inner scope so that it is gone before commit() runs.
        auto f = open(part);
        if (!f) return false;
        for (const NewEntry& e : entries)
            if (!f->add(e.type, e.number, e.data)) return false;
    }
    return replacement->commit();
}

bool change_container(const std::string& host_path, const std::function<bool(ResourceFile&)>& change) {
    auto old = open(host_path, Access::ReadOnly);
    if (!old) return false;
    auto replacement = platform::FileReplacement::begin(host_path);
    if (!replacement) return false;
    {
        // This plain handle must be gone before the same path is opened again as a container
        // below.
        auto to = platform::File::open_read_write(replacement->write_path());
        if (!to || !copy_file(old->file(), *to)) return false;
    }
    {
        auto f = open(replacement->write_path());
        if (!f || !change(*f)) return false;
    }
    return replacement->commit();
}

}  // namespace res
