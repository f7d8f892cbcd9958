// Driver modules: shared objects loaded from bytes in memory (a resource's
// code, already unscrambled) or from a file, and unloaded when the record
// that owns them goes.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class Module {
public:
    // Hands the bytes to the dynamic loader through an in-memory file.
    static std::optional<Module> load(std::span<const uint8_t> elf, std::string& why);
    static std::optional<Module> load_file(const std::string& path, std::string& why);

    // The size in bytes of a symbol in a 64-bit little-endian shared
    // object's dynamic symbol table, read from the bytes without loading
    // them (so nothing of the module runs); nothing when the bytes are not
    // such an object or do not define the symbol.
    static std::optional<uint64_t> symbol_size(std::span<const uint8_t> elf, std::string_view name);

    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;

private:
    struct Handle;
    explicit Module(std::shared_ptr<Handle> h) : handle_(std::move(h)) {}
    std::shared_ptr<Handle> handle_;
};

}  // namespace platform
