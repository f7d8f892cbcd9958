#include "imageops/grey_to_mono.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "imageops/gradient.h"
#include "platform/processor.h"

namespace imageops {
namespace {

constexpr uint32_t kMargin = 2;
constexpr int32_t kWhiteFrom = 128;

// Pixels x0 to x1 of a row of `width` into program bytes, eight pixels a
// byte: `white(x)` is 1 for a white pixel, 0 for black, asked left to
// right. x0 is a multiple of 8; a stretch ending inside a byte ends the
// row, and the bits past the width are white.
template <typename White>
void pack_span(uint32_t x0, uint32_t x1, uint8_t* out, White&& white) {
    uint32_t x = x0;
    for (const uint32_t full = x1 & ~7u; x < full; x += 8) {
        uint32_t byte = 0;
        for (uint32_t k = 0; k < 8; ++k) byte = (byte << 1) | white(x + k);
        out[x / 8] = static_cast<uint8_t>(byte);
    }
    if (const uint32_t rest = x1 - x) {
        uint32_t byte = 0;
        for (uint32_t k = 0; k < rest; ++k) byte = (byte << 1) | white(x + k);
        out[x / 8] = static_cast<uint8_t>((byte << (8 - rest)) | (0xFFu >> rest));
    }
}

// Eight bytes as one word, the first in the lowest bits.
uint64_t load_eight(const uint8_t* bytes) {
    uint64_t w;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, bytes, 8);
    } else {
        w = 0;
        for (int k = 7; k >= 0; --k) w = w << 8 | bytes[k];
    }
    return w;
}

// The top bits of eight bytes loaded by load_eight, the first byte's
// leftmost: each top bit moved down to bit 0 of its byte, the
// multiplication gathers byte k's bit at bit 63 - k (no two partial
// products meet there, so nothing carries into the top byte).
uint8_t top_bits(uint64_t w) {
    w = (w >> 7) & 0x0101010101010101u;
    return static_cast<uint8_t>((w * 0x8040201008040201u) >> 56);
}

// One row on its way through the conversion, a stretch at a time, left to
// right. The error rows are cell 0 of the row's own (`here`), the next
// row's (`below`) and, for Atkinson, the one after (`after`).
struct RowWork {
    Dither method;
    uint32_t width;
    uint32_t y;
    const uint8_t* grey;
    int32_t* here;
    int32_t* below;
    int32_t* after;
    uint8_t* out;
    // Floyd-Steinberg's running sums, kept between stretches: to the
    // right, and the cells below-left and below so far.
    int32_t carry = 0, left = 0, here_below = 0;
};

// Floyd-Steinberg, left to right: 7/16 of a pixel's error to its right,
// 3/16, 5/16 and 1/16 to the three below it. The parts are whole 1/16 steps
// and add up to the error, so no darkness is lost on the way. The row
// below is built in three running sums and each of its cells written once,
// when no pixel of this row adds to it any more; the choice of black or
// white is arithmetic, not a branch (dithered grey is a coin toss).
// Eight pixels make a byte before it is stored.
void diffuse(RowWork& w, uint32_t x0, uint32_t x1) {
    const uint8_t* g = w.grey;
    const int32_t* c = w.here;
    int32_t* n = w.below - 1;  // from the cell below-left
    int32_t carry = w.carry, left = w.left, here = w.here_below;
    pack_span(x0, x1, w.out, [&](size_t x) {
        const int32_t v = g[x] * 16 + c[x] + carry;
        const bool white = v >= kWhiteFrom * 16;
        const int32_t e = v - (white ? 4080 : 0);
        const int32_t right = (e * 7) >> 4, below_left = (e * 3) >> 4, below = (e * 5) >> 4;
        carry = right;
        n[x] = left + below_left;
        left = here + below;
        here = e - right - below_left - below;
        return uint32_t{white};
    });
    w.carry = carry, w.left = left, w.here_below = here;
    if (x1 == w.width) {
        n[w.width] = left;
        n[w.width + 1] = here;
    }
}

// Atkinson: 1/8 of the error to each of the two pixels right, the three
// below and the one two rows down; the remaining quarter is dropped, which
// keeps highlights and shadows clean. The row two down gets only this
// row's parts, so it is written, not cleared and added to.
void atkinson(RowWork& w, uint32_t x0, uint32_t x1) {
    const uint8_t* g = w.grey;
    int32_t* c = w.here;
    int32_t* n = w.below - 1;  // from the cell below-left
    int32_t* a = w.after;
    if (x0 == 0) a[-1] = a[w.width] = 0;  // the margin cells the row below adds to
    pack_span(x0, x1, w.out, [&](size_t x) {
        const int32_t v = g[x] * 8 + c[x];
        const bool white = v >= kWhiteFrom * 8;
        const int32_t part = (v - (white ? 255 * 8 : 0)) / 8;
        c[x + 1] += part;
        c[x + 2] += part;
        n[x] += part;
        n[x + 1] += part;
        n[x + 2] += part;
        a[x] = part;
        return uint32_t{white};
    });
}

// The methods that look at no other row: the whole row at once.
void dither_alone(const RowWork& w) {
    const uint8_t* g = w.grey;
    uint8_t* out = w.out;
    const uint32_t full = w.width & ~7u;
    if (w.method == Dither::Threshold) {
        // White from 128 up: the top bit of each grey.
        for (uint32_t x = 0; x < full; x += 8) out[x / 8] = top_bits(load_eight(g + x));
        pack_span(full, w.width, out, [&](uint32_t x) { return uint32_t{g[x] >= kWhiteFrom}; });
        return;
    }
    // Ordered: white where 128 g >= (2 t + 1) 255, that is from the least
    // grey that passes threshold t of this row's eight: of 64 thresholds t,
    // g / 255 of them. Eight greys at a time: each, in a 16-bit lane, plus
    // 256 less its least grey reaches 256 (bit 8) when it passes, and never 512.
    const auto& t = dither_thresholds();
    std::array<uint8_t, 8> from{};
    uint64_t even = 0, odd = 0;  // 256 - least grey, of bytes 0, 2, 4, 6 and 1, 3, 5, 7
    for (uint32_t k = 0; k < 8; ++k) {
        from[k] = static_cast<uint8_t>(((2 * t[k * 8 + w.y % 8] + 1) * 255 + 127) / 128);
        (k % 2 ? odd : even) |= uint64_t{256u - from[k]} << (16 * (k / 2));
    }
    constexpr uint64_t kLow = 0x00FF00FF00FF00FFu, kBit8 = 0x0100010001000100u;
    for (uint32_t x = 0; x < full; x += 8) {
        const uint64_t v = load_eight(g + x);
        // Each pass moved to the top bit of its own byte.
        const uint64_t passed = (((v & kLow) + even) & kBit8) >> 1 | (((v >> 8 & kLow) + odd) & kBit8) << 7;
        out[x / 8] = top_bits(passed);
    }
    pack_span(full, w.width, out, [&](uint32_t x) { return uint32_t{g[x] >= from[x - full]}; });
}

bool diffuses(Dither method) { return method == Dither::Diffusion || method == Dither::Atkinson; }

void convert_span(RowWork& w, uint32_t x0, uint32_t x1) {
    if (w.method == Dither::Diffusion)
        diffuse(w, x0, x1);
    else
        atkinson(w, x0, x1);
}

}  // namespace

GreyToMono::GreyToMono(Dither method, uint32_t width) : method_(method), width_(width) {
    if (diffuses(method)) {
        cur_.assign(width + 2 * kMargin, 0);
        next_.assign(width + 2 * kMargin, 0);
    }
    if (method == Dither::Atkinson) after_.assign(width + 2 * kMargin, 0);
}

void GreyToMono::convert(std::span<const uint8_t> grey, std::span<uint8_t> out) {
    const uint32_t y = row_++;
    if (grey.size() < width_ || out.size() < (size_t{width_} + 7) / 8) return;
    RowWork w{method_, width_, y, grey.data(), nullptr, nullptr, nullptr, out.data()};
    if (!diffuses(method_)) return dither_alone(w);
    // This row's error is what the row above sent down.
    cur_.swap(next_);
    if (method_ == Dither::Atkinson) next_.swap(after_);
    w.here = cur_.data() + kMargin;
    w.below = next_.data() + kMargin;
    w.after = method_ == Dither::Atkinson ? after_.data() + kMargin : nullptr;
    convert_span(w, 0, width_);
}

// The rows in flight sit in a ring of slots, row y in slot y % size. The
// caller copies a row in and counts it handed out; an idle worker takes
// the next row handed out and converts it a stretch at a time, marking
// after each how far it is; the caller takes the result when it is done.
// The error rows are in the ring too: row y works in the error rows of
// slots y, y + 1 and y + 2, so a row is handed out only when the row that
// used slot y + 2 before it is done. While row y is in hand, slot y - 1
// still holds row y - 1.
//
// Row y's stretch up to x1 waits until row y - 1 has converted x1 + 4
// pixels. Floyd-Steinberg needs the cells of its own error row up to x1
// final, which row y - 1 leaves once past x1 + 1. Atkinson's rows y - 1
// and y both add to row y's error row and to row y + 1's; the stretch
// touches their cells up to x1 + 1, which row y - 1 leaves once past
// x1 + 2. Everything else row y touches is its own.
//
// A thread that sleeps costs a wake-up of some tens of microseconds, and a
// worker asleep holds every row below it in turn. So a wait on a worker
// spins as long as that worker is awake (its mark comes within a stretch),
// and an idle worker looks out for the next row for a while before it
// sleeps: a reading slower than the conversion keeps one or two workers
// busy and lets the others sleep, and wakes one only when nobody is idle.
struct ParallelGreyToMono::Pool {
    static constexpr uint32_t kStretch = 1024;  // pixels between two marks; a multiple of 8
    static constexpr uint32_t kAhead = 4;
    static constexpr uint32_t kStopped = ~uint32_t{0};
    using Clock = std::chrono::steady_clock;
    // How long an idle worker looks out for a row, and the longest spin on
    // an awake worker (one the system has put aside).
    static constexpr auto kLookOut = std::chrono::microseconds(200);
    static constexpr auto kLongestSpin = std::chrono::milliseconds(2);
    // Spins before each further one gives the processor away for a moment:
    // where workers share processors with each other or other programs,
    // the one waited for gets its turn.
    static constexpr uint32_t kBareSpins = 1024;

    // A mark on a cache line of its own, so that setting it does not slow
    // the neighbours' reads; who sleeps on it is counted, so that a mark
    // nobody waits for costs no system call.
    struct alignas(64) Mark {
        std::atomic<uint32_t> value{0};
        std::atomic<uint32_t> sleepers{0};
    };
    struct alignas(64) Flag {
        std::atomic<bool> value{false};
    };
    struct Slot {
        std::vector<uint8_t> grey, out;
        std::vector<int32_t> error;
        uint32_t index = 0;
        Mark done;     // pixels of the slot's row converted
        Flag asleep;   // the row's worker sleeps, waiting for the row above
    };

    Pool(Dither m, uint32_t w, unsigned workers) : method(m), width(w), slots(4 * workers + 4) {
        for (Slot& s : slots) {
            s.grey.resize(width);
            s.out.resize((size_t{width} + 7) / 8);
            if (diffuses(method)) s.error.assign(width + 2 * kMargin, 0);
        }
        // A system out of threads gets fewer workers, or none: the caller
        // then converts on its own.
        threads.reserve(workers);
        try {
            for (unsigned k = 0; k < workers; ++k) threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
        }
    }
    ~Pool() { stop(); }

    Slot& slot(uint64_t y) { return slots[y % slots.size()]; }

    static void set(Mark& m, uint32_t value) {
        m.value.store(value);
        if (m.sleepers.load() > 0) m.value.notify_all();
    }
    // Sleeps until `m` has moved from `seen`.
    void sleep_on(Mark& m, uint32_t seen) {
        m.sleepers.fetch_add(1);
        while (m.value.load() == seen && !stopped.load()) m.value.wait(seen);
        m.sleepers.fetch_sub(1);
    }

    // Until slot `s`'s row has converted `target` pixels; false once the
    // pool is stopped. `self`, a worker's own slot, shows it asleep
    // meanwhile. A mark set after stop() may hide its kStopped, so the
    // flag is looked at on every round.
    bool wait_done(Slot& s, uint32_t target, Slot* self) {
        const Clock::time_point give_up = Clock::now() + kLongestSpin;
        for (uint32_t n = 1;; ++n) {
            const uint32_t v = s.done.value.load(std::memory_order_acquire);
            if (v >= target || stopped.load(std::memory_order_relaxed)) break;
            if (n > kBareSpins) std::this_thread::yield();
            if (s.asleep.value.load(std::memory_order_relaxed) || (n % 1024 == 0 && Clock::now() > give_up)) {
                if (self) self->asleep.value.store(true);
                sleep_on(s.done, v);
                if (self) self->asleep.value.store(false);
            }
        }
        return !stopped.load(std::memory_order_acquire);
    }

    // The next row handed out, once it is; kStopped when the pool stops.
    uint32_t claim() {
        idle.fetch_add(1);
        Clock::time_point look_until = Clock::now() + kLookOut;
        for (uint32_t n = 1;; ++n) {
            const uint32_t have = pushed.value.load();
            if (have == kStopped || stopped.load()) break;
            uint32_t y = claimed.load();
            if (y < have) {
                if (!claimed.compare_exchange_weak(y, y + 1)) continue;
                idle.fetch_sub(1);
                return y;
            }
            if (n > kBareSpins) std::this_thread::yield();
            if (n % 64 == 0 && Clock::now() > look_until) {
                idle.fetch_sub(1);
                sleep_on(pushed, have);
                idle.fetch_add(1);
                look_until = Clock::now() + kLookOut;
                n = 0;
            }
        }
        idle.fetch_sub(1);
        return kStopped;
    }

    // One more row handed out: a worker sleeps only when none is idle, so
    // one is woken only then.
    void hand_out() {
        pushed.value.store(static_cast<uint32_t>(++handed));
        if (idle.load() == 0 && pushed.sleepers.load() > 0) pushed.value.notify_one();
    }

    void work() {
        for (uint32_t y; (y = claim()) != kStopped;) {
            Slot& s = slot(y);
            RowWork w{method, width, y, s.grey.data(), nullptr, nullptr, nullptr, s.out.data()};
            if (!diffuses(method)) {
                dither_alone(w);
                set(s.done, width);
                continue;
            }
            w.here = s.error.data() + kMargin;
            w.below = slot(y + 1).error.data() + kMargin;
            w.after = slot(y + 2).error.data() + kMargin;
            Slot& above = slot(y + slots.size() - 1);
            for (uint32_t x0 = 0; x0 < width;) {
                const uint32_t x1 = std::min(width, x0 + kStretch);
                if (y > 0 && !wait_done(above, std::min(width, x1 + kAhead), &s)) return;
                convert_span(w, x0, x1);
                set(s.done, x1);
                x0 = x1;
            }
        }
    }

    // Every mark past any target, so that no worker waits any more.
    void stop() {
        if (threads.empty()) return;
        stopped.store(true);
        for (Slot& s : slots) set(s.done, kStopped);
        pushed.value.store(kStopped);
        pushed.value.notify_all();
        for (std::thread& t : threads) t.join();
        threads.clear();
    }

    const Dither method;
    const uint32_t width;
    std::vector<Slot> slots;
    std::vector<std::thread> threads;
    Mark pushed;  // rows handed out
    alignas(64) std::atomic<uint32_t> claimed{0};  // rows a worker has taken
    alignas(64) std::atomic<uint32_t> idle{0};     // workers looking out for a row
    alignas(64) std::atomic<bool> stopped{false};
    uint64_t handed = 0, taken = 0;  // the caller's own
};

ParallelGreyToMono::ParallelGreyToMono(Dither method, uint32_t width, unsigned workers, RowDone done)
    : done_(std::move(done)) {
    if (workers > 0) pool_ = std::make_unique<Pool>(method, width, workers);
    if (pool_ && pool_->threads.empty()) pool_.reset();
    if (!pool_) {
        inline_.emplace(method, width);
        row_.resize((size_t{width} + 7) / 8);
    }
}

ParallelGreyToMono::~ParallelGreyToMono() = default;

void ParallelGreyToMono::push(std::span<const uint8_t> grey, uint32_t index) {
    if (inline_) {
        inline_->convert(grey, row_);
        done_(index, row_);
        return;
    }
    Pool& p = *pool_;
    const uint32_t width = p.width;
    if (grey.size() < width) return;
    // The slot's last row, and the one that worked in this row's last
    // error row, must be done and taken first.
    const size_t ring = p.slots.size();
    for (; p.taken + ring - 2 <= p.handed; ++p.taken) {
        Pool::Slot& s = p.slot(p.taken);
        if (!p.wait_done(s, width, nullptr)) return;
        done_(s.index, s.out);
    }
    Pool::Slot& s = p.slot(p.handed);
    std::copy_n(grey.begin(), width, s.grey.begin());
    s.index = index;
    s.done.value.store(0);  // nobody waits on it: its last row is taken
    p.hand_out();
}

void ParallelGreyToMono::finish() {
    if (!pool_) return;
    Pool& p = *pool_;
    for (; p.taken < p.handed; ++p.taken) {
        Pool::Slot& s = p.slot(p.taken);
        if (!p.wait_done(s, p.width, nullptr)) return;
        done_(s.index, s.out);
    }
    p.stop();
}

unsigned ParallelGreyToMono::workers_for(uint32_t width, uint32_t height) {
    // Below about a million pixels the whole conversion takes a few
    // milliseconds on one core.
    if (uint64_t{width} * height < (uint64_t{1} << 20)) return 0;
    // A worker more than there are processors would wait for a turn while
    // the others wait for it.
    const unsigned cores = platform::usable_processors();
    // The caller's thread reads the file; beyond six workers the reading
    // is always the slower part.
    return cores < 2 ? 0 : std::min(cores - 1, 6u);
}

}  // namespace imageops
