/*
 * Holds the single state record; resetting assigns over it, so references stay valid.
 */
#include "state/state.h"

namespace app {
namespace {
AppState g_state;
}  // namespace

AppState& state() { return g_state; }
void reset_state() { g_state = AppState{}; }

}  // namespace app
