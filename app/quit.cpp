#include "app/quit.h"

#include "app/state.h"
#include "ui/alert.h"
#include "ui/messages.h"

namespace app {

void quit_command() {
    AppState& s = state();
    // A changed picture is offered for saving first; that question arrives
    // with the document commands. Without one, Quit asks plainly.
    const bool asked_to_save = s.picture_open && s.modified;
    if (!asked_to_save && !ui::confirm(ui::message(ui::kMsgDoYouWantToQuit), "")) return;
    s.running = false;
}

}  // namespace app
