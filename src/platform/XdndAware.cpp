/*
 * Reads, sets and removes the XdndAware property, by which a window tells drag sources the
 * protocol version it accepts. Each call works on the shared connection under an error trap and
 * syncs before answering, so its result reflects what the server did.
 */
#include "platform/XdndAware.h"

#include "platform/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zell::platform
{
namespace
{
Atom xdndAwareAtom (Display* display)
{
    return XInternAtom (display, "XdndAware", False);
}
} // namespace

int XdndAware::versionOf (void* nativeWindowHandle)
{
    auto* display = x11Connection();
    if (display == nullptr || nativeWindowHandle == nullptr)
        return unknown;

    ScopedX11ErrorTrap trap;

    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytesLeft = 0;
    unsigned char* data = nullptr;

    const int status = XGetWindowProperty (display, x11WindowFromHandle (nativeWindowHandle), xdndAwareAtom (display),
                                           0, 1, False, XA_ATOM, &type, &format, &items, &bytesLeft, &data);

    // A missing property comes back as Success with type None, and one of another type also stays
    // notAnnounced; unknown is kept for a request that failed.
    int version = notAnnounced;
    if (status != Success || ! trap.syncAndCheck())
        version = unknown;
    else if (type == XA_ATOM && format == 32 && items >= 1 && data != nullptr)
        version = (int) *reinterpret_cast<unsigned long*> (data);

    if (data != nullptr)
        XFree (data);

    return version;
}

bool XdndAware::announce (void* nativeWindowHandle, int version)
{
    auto* display = x11Connection();
    if (display == nullptr || nativeWindowHandle == nullptr || version < 0)
        return false;

    ScopedX11ErrorTrap trap;
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the version
    // is widened before its address is passed.
    const unsigned long value = (unsigned long) version;
    XChangeProperty (display, x11WindowFromHandle (nativeWindowHandle), xdndAwareAtom (display), XA_ATOM, 32,
                     PropModeReplace, reinterpret_cast<const unsigned char*> (&value), 1);
    return trap.syncAndCheck();
}

bool XdndAware::withdraw (void* nativeWindowHandle)
{
    auto* display = x11Connection();
    if (display == nullptr || nativeWindowHandle == nullptr)
        return false;

    ScopedX11ErrorTrap trap;
    // Deleting a property that is not there is no X error, so withdrawing twice still returns
    // true.
    XDeleteProperty (display, x11WindowFromHandle (nativeWindowHandle), xdndAwareAtom (display));
    return trap.syncAndCheck();
}
} // namespace zell::platform
