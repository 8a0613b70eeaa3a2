#pragma once

namespace zell::platform
{
/** The minimise and restore animations of a window.

    X11 has no standard window attribute for them: a compositing window manager animates by its own settings and
    offers no per-window switch. setDisabled is therefore kept as the place for such a switch and does nothing on
    Linux. Message thread only.
*/
struct WindowTransitions
{
    /** Would turn the window's animations off (disabled) or back on; does nothing on X11. */
    static void setDisabled (void* window, bool disabled);
};
} // namespace zell::platform
