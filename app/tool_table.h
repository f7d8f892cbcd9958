// The one list of what each tool number runs when its press reaches the
// picture window.
#pragma once

namespace app {

// Fills the dispatcher's table: tools 0-15 in palette order.
void install_tool_handlers();

}  // namespace app
