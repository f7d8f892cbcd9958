// The one place where the program wires the layers together: what each tool
// number runs when its press reaches the picture window, and the hooks
// through which a lower layer calls up (the view asks for the palette and
// the selection drop, the documents empty the clipboard).
#pragma once

namespace app {

// Fills the dispatcher's table (tools 0-15 in palette order) and installs
// every hook. Start-up calls it once, before anything is laid out.
void install_hooks();

}  // namespace app
