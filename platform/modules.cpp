#include "platform/modules.h"

#include <dlfcn.h>
#include <elf.h>

#include "platform/bytes.h"
#include "platform/memory_file.h"

namespace platform {
namespace {

std::optional<uint64_t> get64(std::span<const uint8_t> b, uint64_t off) {
    if (off > b.size() || b.size() - off < 8) return std::nullopt;
    return le::get32(b, off).value_or(0) | (uint64_t{le::get32(b, off + 4).value_or(0)} << 32);
}

// A stretch of the file, or nothing when it does not lie inside it.
std::optional<std::span<const uint8_t>> stretch(std::span<const uint8_t> b, std::optional<uint64_t> off,
                                                std::optional<uint64_t> size) {
    if (!off || !size || *off > b.size() || b.size() - *off < *size) return std::nullopt;
    return b.subspan(*off, *size);
}

}  // namespace

struct Module::Handle {
    void* dl = nullptr;
    // The in-memory file a module was loaded from stays open while it is
    // loaded: the loader knows a module by its path, and a second module
    // handed over through the same descriptor number would be taken for the
    // one already there.
    std::unique_ptr<MemoryFile> file;
    ~Handle() {
        if (dl) dlclose(dl);
    }
};

std::optional<Module> Module::load_file(const std::string& path, std::string& why) {
    auto h = std::make_shared<Handle>();
    // Each load gets its own copy: RTLD_LOCAL keeps two drivers' symbols apart.
    h->dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h->dl) {
        const char* e = dlerror();
        why = e ? e : "cannot load";
        return std::nullopt;
    }
    return Module(std::move(h));
}

std::optional<Module> Module::load(std::span<const uint8_t> elf, std::string& why) {
    auto file = std::make_unique<MemoryFile>(elf);
    if (!file->ok()) {
        why = "no in-memory file for the module";
        return std::nullopt;
    }
    auto module = load_file(file->path(), why);
    if (module) module->handle_->file = std::move(file);
    return module;
}

std::optional<uint64_t> Module::symbol_size(std::span<const uint8_t> elf, std::string_view name) {
    constexpr size_t kSectionHeaderSize = 64, kSymbolSize = 24;
    if (!le::has_tag(elf, 0, ELFMAG) || le::get8(elf, EI_CLASS) != ELFCLASS64 || le::get8(elf, EI_DATA) != ELFDATA2LSB)
        return std::nullopt;
    const auto section_table = get64(elf, 0x28);
    const auto entry_size = le::get16(elf, 0x3A), sections = le::get16(elf, 0x3C);
    if (!section_table || entry_size != kSectionHeaderSize || !sections) return std::nullopt;
    const auto table = stretch(elf, section_table, uint64_t{*sections} * kSectionHeaderSize);
    if (!table) return std::nullopt;
    for (uint16_t i = 0; i < *sections; ++i) {
        const auto header = table->subspan(size_t{i} * kSectionHeaderSize, kSectionHeaderSize);
        if (le::get32(header, 4) != SHT_DYNSYM) continue;
        // The names are in the string table section the symbol table links to.
        const auto link = le::get32(header, 40).value_or(0);
        if (link >= *sections) return std::nullopt;
        const auto names_header = table->subspan(size_t{link} * kSectionHeaderSize, kSectionHeaderSize);
        const auto symbols = stretch(elf, get64(header, 24), get64(header, 32));
        const auto names = stretch(elf, get64(names_header, 24), get64(names_header, 32));
        if (!symbols || !names) return std::nullopt;
        for (size_t at = 0; symbols->size() - at >= kSymbolSize; at += kSymbolSize) {
            const auto symbol = symbols->subspan(at, kSymbolSize);
            const uint32_t name_at = le::get32(symbol, 0).value_or(0);
            if (le::get16(symbol, 6).value_or(SHN_UNDEF) == SHN_UNDEF || name_at >= names->size()) continue;
            const auto rest = names->subspan(name_at);
            if (rest.size() > name.size() && le::has_tag(rest, 0, name) && rest[name.size()] == 0)
                return get64(symbol, 16);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void* Module::symbol(const char* name) const { return handle_ && handle_->dl ? dlsym(handle_->dl, name) : nullptr; }

}  // namespace platform
