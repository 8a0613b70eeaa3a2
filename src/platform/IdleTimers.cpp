/*
 * Resets the X server's idle timers over the shared connection.
 */
#include "platform/IdleTimers.h"

#include "platform/X11Connection.h"

#include <X11/Xlib.h>

namespace zell::platform
{
bool IdleTimers::reset()
{
    auto* display = x11Connection();

    if (display == nullptr)
        return false;

    XResetScreenSaver (display);
    // Xlib buffers requests; without the flush the reset could wait unsent.
    XFlush (display);
    return true;
}
} // namespace zell::platform
