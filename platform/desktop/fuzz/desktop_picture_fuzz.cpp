// Fuzz target for the readers of the pictures another program puts on the
// desktop's clipboard (PNG and BMP): their bytes are anybody's. Each must
// answer within its bounds, hand over exactly width x height greys, and
// answer the same twice.
#include <cstdint>
#include <span>

#include "platform/desktop_clipboard.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr int kMaxSide = 2048;

void check(const platform::DesktopPicture& first, const platform::DesktopPicture& again) {
    FUZZ_CHECK(first.outcome == again.outcome);
    FUZZ_CHECK(first.outcome != platform::DesktopOutcome::Nothing);
    if (first.outcome != platform::DesktopOutcome::Picture) return;
    const platform::GreyPicture& p = first.picture;
    FUZZ_CHECK(p.width >= 1 && p.width <= kMaxSide && p.height >= 1 && p.height <= kMaxSide);
    FUZZ_CHECK(p.grey.size() == static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    FUZZ_CHECK(p.grey == again.picture.grey);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    check(platform::decode_png(bytes, kMaxSide, kMaxSide), platform::decode_png(bytes, kMaxSide, kMaxSide));
    check(platform::decode_bmp(bytes, kMaxSide, kMaxSide), platform::decode_bmp(bytes, kMaxSide, kMaxSide));
    return 0;
}
