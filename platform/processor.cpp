#include "platform/processor.h"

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
    r.sp = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&here) & 0xFFFF);
    return r;
}

}  // namespace platform
