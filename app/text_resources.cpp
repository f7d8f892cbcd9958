/*
 * Supplies the walk's handler for TEXT entries, which puts a translated message in place of the
 * default; a wrong number or size, or a failed read, leaves the message as it was.
 */
#include "app/text_resources.h"

#include <array>

#include "ui/messages.h"

namespace app {
namespace {

constexpr uint16_t kTextEntrySize = 43;

void replace_text(const res::EntryHeader& e, res::ResourceFile& f) {
    if (e.number >= ui::kMessageCount || e.size != kTextEntrySize) return;
    std::array<uint8_t, kTextEntrySize> data{};
    if (!f.read_data(data)) return;
    ui::replace_message(static_cast<int>(e.number),
                        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

}  // namespace

res::ConsumerRow text_consumer() { return {"TEXT", replace_text}; }

}  // namespace app
