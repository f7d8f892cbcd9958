#include "platform/modules.h"

#include <dlfcn.h>

#include "platform/memory_file.h"

namespace platform {

struct Module::Handle {
    void* dl = nullptr;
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
    const MemoryFile file(elf);
    if (!file.ok()) {
        why = "no in-memory file for the module";
        return std::nullopt;
    }
    return load_file(file.path(), why);  // the loader keeps its own mapping
}

void* Module::symbol(const char* name) const { return handle_ && handle_->dl ? dlsym(handle_->dl, name) : nullptr; }

}  // namespace platform
