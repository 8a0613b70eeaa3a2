/*
 * Reads the minimised state of an X11 window from its properties and brings windows to the front.
 * Both calls go through the shared connection and hold a ScopedX11ErrorTrap, since the window may
 * vanish at any moment. activate chooses its route by whether a window manager has announced
 * itself on the root window.
 */
#include "platform/WindowActivation.h"

#include "platform/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace zell::platform
{
namespace
{
/** A 32-bit property as a list of values; empty when it is missing or of another type. */
std::vector<unsigned long> readLongProperty (Display* display, ::Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, bytesLeft = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;

    // The length is counted in 32-bit units, so at most 64 values are read. When the type differs,
    // Xlib still returns Success, with the real type and no items, hence the second check below.
    if (XGetWindowProperty (display, window, property, 0, 64, False, type, &actualType, &actualFormat, &count,
                            &bytesLeft, &data)
            == Success
        && data != nullptr)
    {
        // Format 32 comes back as an array of long, whatever the size of long.
        if (actualType == type && actualFormat == 32)
            values.assign (reinterpret_cast<unsigned long*> (data), reinterpret_cast<unsigned long*> (data) + count);

        XFree (data);
    }

    return values;
}

bool windowManagerIsRunning (Display* display)
{
    // A window manager that follows EWMH keeps this property on the root window; one that does not
    // is treated as absent.
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    return ! readLongProperty (display, DefaultRootWindow (display), check, XA_WINDOW).empty();
}
} // namespace

bool WindowActivation::isMinimised (void* window)
{
    auto* display = x11Connection();

    if (display == nullptr || window == nullptr)
        return false;

    ScopedX11ErrorTrap trap;
    const auto xWindow = x11WindowFromHandle (window);

    // WM_STATE names both the property and its type. A failed read gives an empty list, so a
    // window that is gone counts as not minimised.
    const auto wmState = XInternAtom (display, "WM_STATE", False);
    const auto state = readLongProperty (display, xWindow, wmState, wmState);

    if (! state.empty() && state.front() == IconicState)
        return true;

    // Some window managers show minimising through the EWMH hidden state, so it is looked at when
    // WM_STATE does not say iconic.
    const auto netState = readLongProperty (display, xWindow, XInternAtom (display, "_NET_WM_STATE", False), XA_ATOM);
    const auto hidden = XInternAtom (display, "_NET_WM_STATE_HIDDEN", False);

    for (auto atom : netState)
        if (atom == hidden)
            return true;

    return false;
}

bool WindowActivation::activate (void* window)
{
    auto* display = x11Connection();

    if (display == nullptr || window == nullptr)
        return false;

    ScopedX11ErrorTrap trap;
    const auto xWindow = x11WindowFromHandle (window);

    if (windowManagerIsRunning (display))
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.send_event = True;
        event.xclient.display = display;
        event.xclient.window = xWindow;
        event.xclient.message_type = XInternAtom (display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // as a pager would ask, so focus-stealing prevention lets it through
        event.xclient.data.l[1] = CurrentTime;

        // The message goes to the root window with the substructure masks, which is where the
        // window manager listens; sent to the window itself it would miss it.
        XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                    &event);
        // True means that the server took the message; the window manager may still decline to
        // activate the window.
        return trap.syncAndCheck();
    }

    XWindowAttributes attributes {};

    // Giving the focus to a window that is not viewable is a BadMatch error in X, so an unmapped
    // one is turned away first.
    if (XGetWindowAttributes (display, xWindow, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;

    XRaiseWindow (display, xWindow);
    XSetInputFocus (display, xWindow, RevertToParent, CurrentTime);
    return trap.syncAndCheck();
}
} // namespace zell::platform
