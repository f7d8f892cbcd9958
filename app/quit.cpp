#include "app/quit.h"

#include "app/state.h"

namespace app {

void quit_command() { state().running = false; }

}  // namespace app
