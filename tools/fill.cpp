#include "tools/fill.h"

#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "platform/heap.h"
#include "platform/machine.h"
#include "state/state.h"
#include "ui/alert.h"
#include "ui/messages.h"
#include "view/picture_window.h"

namespace tools {
namespace {

// A run of pixels [xl, xr] on row y + dy still to be looked at, found from row y.
struct Span {
    int32_t y, xl, xr, dy;
};

// The seed fill's span stack on the program heap. It starts at 1 024 spans
// and doubles when full, so no region is left partly filled for want of room;
// only a heap that cannot give the larger block stops the fill.
class SpanStack {
public:
    bool push(const Span& s) {
        if (count_ == capacity_ && !grow()) return false;
        std::memcpy(block_->data() + count_ * sizeof(Span), &s, sizeof(Span));
        ++count_;
        return true;
    }
    bool empty() const { return count_ == 0; }
    Span pop() {
        Span s;
        --count_;
        std::memcpy(&s, block_->data() + count_ * sizeof(Span), sizeof(Span));
        return s;
    }

private:
    static constexpr size_t kFirstCapacity = 1024;

    bool grow() {
        // Doubling keeps the copies few; when the heap cannot give that, a
        // little more room may still finish the region.
        for (size_t wanted : {capacity_ ? 2 * capacity_ : kFirstCapacity, capacity_ + kFirstCapacity}) {
            std::optional<platform::HeapBlock> bigger = platform::HeapBlock::allocate(wanted * sizeof(Span));
            if (!bigger) continue;
            if (block_) std::memcpy(bigger->data(), block_->data(), count_ * sizeof(Span));
            block_ = std::move(bigger);
            capacity_ = wanted;
            return true;
        }
        return false;
    }

    std::optional<platform::HeapBlock> block_;
    size_t count_ = 0, capacity_ = 0;
};

// Raw bit access to a block's rows; callers keep (x, y) inside.
struct Bits {
    uint8_t* data;
    int stride, width, height;

    explicit Bits(canvas::ImageBlock& b)
        : data(b.data().data()), stride(b.stride()), width(b.width()), height(b.height()) {
        // A damaged block holding fewer rows than its header says is used only as far as it goes.
        if (stride > 0 && b.data().size() < static_cast<size_t>(stride) * static_cast<size_t>(height))
            height = static_cast<int>(b.data().size() / static_cast<size_t>(stride));
    }
    bool get(int x, int y) const {
        return (data[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x >> 3)] &
                (0x80u >> (x & 7))) != 0;
    }
    void set(int x, int y, bool v) {
        uint8_t& byte = data[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x >> 3)];
        const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
        byte = v ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
    }
};

// The 8 bytes of pattern k complemented, 1 = white as on the screen.
std::array<uint8_t, 8> fetch_inverted_pattern(int k) {
    const app::AppState& s = app::state();
    if (k < 0 || k >= app::kPatternCount) k = 0;
    std::array<uint8_t, 8> p{};
    for (size_t r = 0; r < 8; ++r) p[r] = static_cast<uint8_t>(~s.patterns[static_cast<size_t>(k) * 8 + r]);
    return p;
}

}  // namespace

uint16_t seed_fill(canvas::ImageBlock& source, int seed_x, int seed_y, bool seed_value,
                   const FillTarget& target) {
    Bits src(source), dst(target.dest);
    const int maxx = src.width - 1, maxy = src.height - 1;
    if (seed_x < 0 || seed_y < 0 || seed_x > maxx || seed_y > maxy) return ui::kErrNone;
    const bool ov = src.get(seed_x, seed_y), nv = !seed_value;
    if (ov == nv) return ui::kErrNone;

    auto mark = [&](int x, int y) {
        src.set(x, y, nv);
        const int dx = x - target.offset_x, dy = y - target.offset_y;
        if (dx >= 0 && dy >= 0 && dx < dst.width && dy < dst.height) dst.set(dx, dy, target.value);
    };
    SpanStack stack;
    bool short_of_memory = false;
    // Spans whose next row falls outside the block are not worth keeping.
    auto push = [&](int y, int xl, int xr, int dy) {
        if (y + dy < 0 || y + dy > maxy) return;
        if (!stack.push({y, xl, xr, dy})) short_of_memory = true;
    };

    push(seed_y, seed_x, seed_x, 1);
    push(seed_y + 1, seed_x, seed_x, -1);
    while (!stack.empty() && !short_of_memory) {
        const Span s = stack.pop();
        const int y = s.y + s.dy, x1 = s.xl, x2 = s.xr, dy = s.dy;
        int x = x1;
        while (x >= 0 && src.get(x, y) == ov) mark(x--, y);
        int l = x + 1;
        bool skip = x == x1;  // the span's first pixel is not in the region
        if (!skip) {
            if (l < x1) push(y, l, x1 - 1, -dy);  // a leak back round the left end
            x = x1 + 1;
        }
        do {
            if (!skip) {
                while (x <= maxx && src.get(x, y) == ov) mark(x++, y);
                push(y, l, x - 1, dy);
                if (x > x2 + 1) push(y, x2 + 1, x - 1, -dy);  // a leak back round the right end
            }
            skip = false;
            for (++x; x <= x2 && src.get(x, y) != ov; ++x) {
            }
            l = x;
        } while (x <= x2);
    }
    return short_of_memory ? ui::kErrAllocatingMemory : ui::kErrNone;
}

void fill_tool(ui::Point press, uint8_t /*buttons: the pattern decides the colours*/) {
    app::AppState& s = app::state();
    const canvas::PictureWindow& w = s.window;
    const canvas::Rect window{w.left, w.top, w.left + w.width - 1, w.top + w.height - 1};
    // Every pixel the window shows is a seed; the frame around it is not.
    if (w.width <= 0 || w.height <= 0 || press.x < window.x1 || press.x > window.x2 || press.y < window.y1 ||
        press.y > window.y2) {
        ui::error_beep();
        return;
    }
    view::write_back_if_dirty();
    const std::array<uint8_t, 8> pattern = fetch_inverted_pattern(s.current_pattern);

    // K: the window's pixels; R: the region mask, 0 over the region.
    platform::Display& display = platform::machine().display;
    const size_t block_bytes = canvas::block_size(window);
    const auto charge = platform::HeapBlock::allocate(2 * block_bytes);  // K and R on the heap
    if (!charge) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    std::optional<canvas::ImageBlock> k;
    {
        const ui::PointerHidden hidden;
        k = canvas::capture(display, window);
    }
    std::optional<canvas::ImageBlock> r = canvas::ImageBlock::create(w.width, w.height, 0xFF);
    if (!k || !r) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }

    const int sx = press.x - w.left, sy = press.y - w.top;
    ui::busy_pointer();
    if (seed_fill(*k, sx, sy, k->pixel(sx, sy), {*r, 0, 0, false}) != ui::kErrNone) {
        ui::arrow_pointer();
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    // The seed fill changed only the region's pixels in K: clearing them and
    // ORing in the tile where R marks the region leaves the rest as the
    // screen had it. Tile row r lies on window row r mod 8, and the
    // byte-aligned window keeps its columns in step.
    const auto stride = static_cast<size_t>(w.width_bytes());
    for (int row = 0; row < w.height; ++row) {
        const std::span<uint8_t> kr = k->row(row);
        const std::span<const uint8_t> rr = r->row(row);
        const uint8_t tile = pattern[static_cast<size_t>(row) % 8];
        for (size_t b = 0; b < stride; ++b)
            kr[b] = static_cast<uint8_t>((kr[b] & rr[b]) | (tile & ~rr[b]));
    }
    ui::arrow_pointer();
    {
        const ui::PointerHidden hidden;
        canvas::put(display, w.left, w.top, *k, canvas::RasterOp::Copy);
    }
    s.window_dirty = true;
}

}  // namespace tools
