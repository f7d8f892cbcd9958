#include "documents/registry.h"

#include <algorithm>

#include "platform/bytes.h"
#include "platform/dos_files.h"
#include "platform/heap.h"
#include "platform/modules.h"
#include "resources/crc32.h"
#include "state/config_block.h"
#include "state/state.h"

namespace documents {
namespace {

constexpr size_t kTableOffset = 2;  // in the body
constexpr size_t kMaxEntries = 11;  // the table ends where the extension begins
constexpr size_t kExtensionOffset = 46;
constexpr size_t kDescriptionOffset = 50;
constexpr size_t kDescriptionField = 64;
constexpr size_t kRegistryDescription = 24;

// A module in memory: the resource's block (from the heap, as the program
// counts it) and the shared object the loader made of its code.
struct LoadedModule {
    platform::HeapBlock block;
    platform::Module module;
    Driver driver;
};

struct Registry {
    std::vector<DriverRecord> records;
    std::vector<std::optional<LoadedModule>> modules;  // beside records
    std::vector<int> calls;                            // beside records: calls in progress
};
Registry g_registry;

void register_driver(const res::EntryHeader& e, res::ResourceFile& f) {
    if (g_registry.records.size() >= kMaxDrivers) return;
    std::array<uint8_t, 8> magic{};
    std::array<uint8_t, kDriverHeaderSize> header{};
    if (!f.read_data(magic) || !le::has_tag(magic, 0, kDriverMagic) || !f.read_data(header)) return;
    DriverRecord r;
    r.extension = le::get_text(header, kExtensionOffset, 4).value_or("");
    r.description = le::get_text(header, kDescriptionOffset, kDescriptionField).value_or("").substr(0, kRegistryDescription);
    r.resource_number = e.number;
    g_registry.records.push_back(std::move(r));
    g_registry.modules.emplace_back();
    g_registry.calls.push_back(0);
}

// Other extensions of the types the drivers read, as their DOS names show
// them (a longer host extension keeps its first three letters in the short
// alias: "pic.pntg" is listed as PIC~1.PNT), and the driver's extension.
struct OtherName {
    std::string_view extension, driver;
};
constexpr OtherName kOtherNames[] = {
    {"PNT", "MAC"},  // .pntg and .pnt, MacPaint
    {"ILB", "LBM"},  // .ilbm
    {"DIB", "BMP"},  // device-independent bitmap
};

// The registered extension serving `ext`: itself, or the driver's of the
// other name it is.
std::string_view served_as(std::string_view ext) {
    for (const OtherName& o : kOtherNames)
        if (o.extension == ext) return o.driver;
    return ext;
}

// The extension a path names: the first three characters after its dot,
// as the driver that serves it is registered.
std::string extension_of(std::string_view path) {
    const platform::DosPath p = platform::split_path(path);
    return std::string(served_as(p.extension.size() > 1 ? std::string_view(p.extension).substr(1, 3) : ""));
}

std::optional<platform::HeapBlock> take_block(size_t size) {
    if (auto b = platform::HeapBlock::allocate(size)) return b;
    unload_all_drivers();
    return platform::HeapBlock::allocate(size);
}

std::optional<LoadedModule> load_module(const DriverRecord& r) {
    auto& file = app::state().resource_file;
    if (!file) return std::nullopt;
    const auto entry = file->find_by_number("IFMT", r.resource_number);
    if (!entry || entry->size < kDriverCodeOffset + kDriverDigestSize) return std::nullopt;
    auto block = take_block(entry->size);
    if (!block) return std::nullopt;
    // The find left the file at the data; taking the block does not move it.
    std::array<uint8_t, 8> magic{};
    const std::span<uint8_t> body = block->span().first(entry->size - magic.size());
    if (!file->read_data(magic) || !le::has_tag(magic, 0, kDriverMagic) || !file->read_data(body)) return std::nullopt;
    scramble(body, scramble_key());

    // Nothing of a damaged module may run: the digest is checked before the
    // dynamic loader sees the bytes (it would run their constructors), and
    // the entry count against the module's own entry array, read from its
    // symbol table, so that no slot points past the array.
    const size_t digest_at = body.size() - kDriverDigestSize;
    if (le::get32(body, digest_at) != res::crc32(body.first(digest_at))) return std::nullopt;
    const std::span<const uint8_t> code = body.subspan(kScrambleStart, digest_at - kScrambleStart);
    const uint16_t count = le::get16(body, 0).value_or(0);
    if (count < 3 || count > kMaxEntries) return std::nullopt;
    const auto array_size = platform::Module::symbol_size(code, INKM_DRIVER_ENTRIES_SYMBOL);
    if (!array_size || *array_size / sizeof(InkmEntry) < count) return std::nullopt;
    std::string why;
    auto module = platform::Module::load(code, why);
    if (!module) return std::nullopt;
    const auto* entries = static_cast<const InkmEntry*>(module->symbol(INKM_DRIVER_ENTRIES_SYMBOL));
    const auto* info = static_cast<const InkmDriverInfo*>(module->symbol(INKM_DRIVER_INFO_SYMBOL));
    if (!entries || !info) return std::nullopt;
    // Relocation: each table slot's offset word names the entry it stands for.
    std::array<InkmEntry, kMaxEntries> slot{};
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t index = le::get16(body, kTableOffset + 4u * i).value_or(0xFFFF);
        if (index >= info->entry_count || index >= *array_size / sizeof(InkmEntry)) return std::nullopt;
        slot[i] = entries[index];
        le::put16(body, kTableOffset + 4u * i + 2, 0);  // the segment word: one address space here
    }
    LoadedModule m{std::move(*block), std::move(*module), {}};
    m.driver.read_header = reinterpret_cast<InkmReadHeader>(slot[0]);
    m.driver.load_rows = reinterpret_cast<InkmLoadRows>(slot[1]);
    m.driver.save_rows = reinterpret_cast<InkmSaveRows>(slot[2]);
    if (count > 3) m.driver.configure = reinterpret_cast<InkmConfigure>(slot[3]);
    if (m.driver.configure) m.driver.configure(app::config().bytes.data(), app::config().bytes.size());
    return m;
}

}  // namespace

bool driver_loaded(size_t index) { return index < g_registry.modules.size() && g_registry.modules[index].has_value(); }

const std::vector<DriverRecord>& drivers() { return g_registry.records; }

void reset_registry() {
    g_registry.modules.clear();
    g_registry.records.clear();
    g_registry.calls.clear();
}

res::ConsumerRow driver_consumer() { return {"IFMT", register_driver}; }

const Driver* find_driver(std::string_view path) {
    const std::string ext = extension_of(path);
    for (size_t i = 0; i < g_registry.records.size(); ++i) {
        if (g_registry.records[i].extension.substr(0, 3) != ext || ext.empty()) continue;
        auto& m = g_registry.modules[i];
        if (!m) m = load_module(g_registry.records[i]);
        return m ? &m->driver : nullptr;
    }
    return nullptr;
}

void unload_all_drivers() {
    for (size_t i = 0; i < g_registry.modules.size(); ++i)
        if (g_registry.calls[i] == 0) g_registry.modules[i].reset();
}

void keep_only_driver_for(std::string_view path) {
    const std::string ext = extension_of(path);
    for (size_t i = 0; i < g_registry.records.size(); ++i)
        if (g_registry.records[i].extension != ext && g_registry.calls[i] == 0) g_registry.modules[i].reset();
}

DriverInUse::DriverInUse(const Driver* driver) : index_(g_registry.modules.size()) {
    for (size_t i = 0; i < g_registry.modules.size(); ++i)
        if (g_registry.modules[i] && &g_registry.modules[i]->driver == driver) index_ = i;
    if (index_ < g_registry.calls.size()) ++g_registry.calls[index_];
}

DriverInUse::~DriverInUse() {
    if (index_ < g_registry.calls.size()) --g_registry.calls[index_];
}

bool accept_file_name(std::string_view name) {
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = served_as(name.substr(dot + 1));
    return std::any_of(g_registry.records.begin(), g_registry.records.end(),
                       [&](const DriverRecord& r) { return r.extension == ext; });
}

int picture_type_index() {
    const std::string type(served_as(app::config().text(app::kPictureFileType).substr(0, 3)));
    for (size_t i = 0; i < g_registry.records.size(); ++i)
        if (g_registry.records[i].extension.substr(0, 3) == type) return static_cast<int>(i);
    return 0;
}

}  // namespace documents
