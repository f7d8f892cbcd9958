// A machine on the script host for in-process tests: queue actions, run the
// code under test, inspect the display and the log.
#pragma once

#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/machine.h"
#include "platform/script_host.h"

namespace platform {

// Thrown when the code under test polls after the queued script is used up;
// a test that expects the code to finish by itself fails loudly instead of hanging.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the script is used up") {}
};

class TestMachine {
public:
    explicit TestMachine(DisplayKind adapter = DisplayKind::Vga, bool mouse = true)
        : TestMachine(std::make_unique<ScriptHost>(), adapter, mouse) {}

    Machine& machine() { return machine_; }
    ScriptHost& host() { return *host_; }
    Display& display() { return machine_.display; }
    void queue(std::string_view script) { host_->queue(script); }

private:
    TestMachine(std::unique_ptr<ScriptHost> host, DisplayKind adapter, bool mouse)
        : host_(host.get()), machine_(std::move(host), adapter, mouse), scope_(machine_) {
        host_->on_exhausted = [] { throw ScriptExhausted(); };
        if (adapter != DisplayKind::None) machine_.gfx.initgraph(adapter);
    }

    ScriptHost* host_;
    Machine machine_;
    MachineScope scope_;
};

}  // namespace platform
