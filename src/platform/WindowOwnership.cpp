/*
 * Writes and reads the transient-for hint over the shared connection, each time under an error
 * trap, so a vanished window yields false or null.
 */
#include "platform/WindowOwnership.h"

#include "platform/X11Connection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zell::platform
{
bool WindowOwnership::setOwner (void* window, void* owner)
{
    auto* display = x11Connection();

    // A window cannot own itself, and a null owner is refused rather than taken as a request to
    // clear the hint.
    if (display == nullptr || window == nullptr || owner == nullptr || window == owner)
        return false;

    ScopedX11ErrorTrap trap;
    XSetTransientForHint (display, x11WindowFromHandle (window), x11WindowFromHandle (owner));
    return trap.syncAndCheck();
}

void* WindowOwnership::getOwner (void* window)
{
    auto* display = x11Connection();

    if (display == nullptr || window == nullptr)
        return nullptr;

    ScopedX11ErrorTrap trap;
    ::Window owner = 0;

    if (XGetTransientForHint (display, x11WindowFromHandle (window), &owner) == 0 || ! trap.syncAndCheck())
        return nullptr;

    return handleFromX11Window (owner);
}
} // namespace zell::platform
