// Leaks some blocks and leaves through end_program, as the program does: in
// a sanitizer build LeakSanitizer must report them (the test of that path).
#include <memory>

#include "platform/machine.h"

namespace {

// Out of line, so that no pointer to the blocks stays in main's frame.
[[gnu::noinline]] void leak_blocks() {
    for (int i = 0; i < 16; ++i) (void)std::make_unique<char[]>(100).release();
}

}  // namespace

int main() {
    leak_blocks();
    platform::end_program(0);
}
