// The processor underneath: its class in the PC's terms and the segment
// registers the diagnostics show, and how many processors it may use.
#pragma once

#include <cstdint>

namespace platform {

// 86, 286, 386 or 486. Every processor this program is built for (x86-64,
// and the 64-bit ARM and others) can do all a 486 can: always 486.
uint16_t processor_class();

// The registers as a 16-bit program would see them. On x86-64 SS, DS and
// ES are the selectors the processor really holds for this process (the
// kernel's user data selector in SS, null in DS and ES on Linux) and SP is
// the low word of the stack pointer; elsewhere there are no segment
// registers and they read 0.
struct SegmentRegisters {
    uint16_t ss = 0, sp = 0, ds = 0, es = 0;
};
SegmentRegisters segment_registers();

// How many processors this program may keep busy at once: those it may run
// on (its affinity, which a taskset or a container's cpuset narrows); at
// least 1.
unsigned usable_processors();

}  // namespace platform
