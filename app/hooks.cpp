/*
 * Stores function pointers in the slots of the lower layers, so that these can call tools,
 * clipboard and recovery code without including their headers. A tool's number is its index in the
 * table, which dispatch_tool looks up with current_tool, passing over a null entry. The view and
 * the fonts get the same text function, so pending text is committed whichever of the two calls.
 */
#include "app/hooks.h"

#include "app/main_loop.h"
#include "app/recovery.h"
#include "clipboard/clipboard.h"
#include "documents/commands.h"
#include "editors/pattern_editor.h"
#include "fonts/fonts.h"
#include "platform/machine.h"
#include "tools/brushes.h"
#include "tools/fill.h"
#include "tools/magnify.h"
#include "tools/palette.h"
#include "tools/select.h"
#include "tools/selection.h"
#include "tools/shapes.h"
#include "tools/text.h"
#include "view/picture_window.h"
#include "view/view.h"

namespace app {

void install_hooks() {
    // Empty slots: Undo acts
    // when it is picked, a press does nothing.
    tool_handlers() = {
        tools::rect_select_tool,    // 0
        tools::lasso_tool,          // 1
        tools::text_tool,           // 2
        tools::line_tool,           // 3
        tools::filled_box_tool,     // 4
        tools::box_tool,            // 5
        tools::filled_oval_tool,    // 6
        tools::oval_tool,           // 7
        tools::airbrush_tool,       // 8
        tools::brush_tool,          // 9
        tools::gradient_box_tool,   // 10
        tools::fill_tool,           // 11
        tools::eraser_tool,         // 12
        tools::magnify_tool,        // 13
        nullptr,                    // 14 undo
        tools::restore_brush_tool,  // 15
    };
    set_selection_drag(tools::drag_selection);
    view::set_layout_hooks({tools::add_palette, tools::remove_palette, tools::drop_selection});
    documents::set_picture_reset_hook(clipboard::clear_clipboard);
    platform::set_termination_hook(keep_recovery_copy);
    view::set_commit_text_hook(tools::commit_pending_text);
    fonts::set_end_text_hook(tools::commit_pending_text);
    // An empty clipboard image becomes a null pointer. Otherwise the pointer leads into the
    // clipboard's own contents, so it must not be kept once those change.
    editors::set_clipboard_image_hook([]() -> const canvas::ImageBlock* {
        const auto& image = clipboard::contents().image;
        return image ? &*image : nullptr;
    });
}

}  // namespace app
