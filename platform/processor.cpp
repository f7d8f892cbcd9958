/*
 * Answers each question afresh from the running process and keeps nothing between calls.
 */
#include "platform/processor.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace platform {

uint16_t processor_class() { return 486; }

SegmentRegisters segment_registers() {
    SegmentRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    uint16_t ss = 0, ds = 0, es = 0;
    __asm__ volatile("mov %%ss, %0" : "=r"(ss));
    __asm__ volatile("mov %%ds, %0" : "=r"(ds));
    __asm__ volatile("mov %%es, %0" : "=r"(es));
    r.ss = ss;
    r.ds = ds;
    r.es = es;
#endif
    // The stack pointer's low word: the address of a local of this frame.
    volatile char here = 0;
    // Address 0x7FFC12345678 gives 0x5678.
    r.sp = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&here) & 0xFFFF);
    return r;
}

unsigned usable_processors() {
    unsigned n = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
    // Reached when the affinity call fails, as it does where the kernel's processor mask is larger
    // than cpu_set_t. This count may itself be 0 when unknown, hence the floor of 1.
    if (n == 0) n = std::thread::hardware_concurrency();
    return std::max(n, 1u);
}

}  // namespace platform
