#include "platform/modules.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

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
    const int fd = memfd_create("inkm-driver", MFD_CLOEXEC);
    if (fd < 0) {
        why = "no in-memory file";
        return std::nullopt;
    }
    size_t done = 0;
    while (done < elf.size()) {
        const ssize_t n = ::write(fd, elf.data() + done, elf.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    std::optional<Module> m;
    if (done == elf.size())
        m = load_file("/proc/self/fd/" + std::to_string(fd), why);
    else
        why = "cannot write the module";
    ::close(fd);  // the loader keeps its own mapping
    return m;
}

void* Module::symbol(const char* name) const { return handle_ && handle_->dl ? dlsym(handle_->dl, name) : nullptr; }

}  // namespace platform
