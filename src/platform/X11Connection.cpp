/*
 * Keeps one X connection and swaps the process-wide error handler while traps live. The depth,
 * flag and saved handler are shared by all traps without a lock, hence the single thread.
 */
#include "platform/X11Connection.h"

#include <X11/Xlib.h>

namespace zell::platform
{
namespace
{
XErrorHandler handlerBeforeTrap = nullptr;
int trapDepth = 0;
bool trappedError = false;

int trapHandler (Display* display, XErrorEvent* event)
{
    if (display == x11Connection())
    {
        trappedError = true;
        return 0;
    }

    return handlerBeforeTrap != nullptr ? handlerBeforeTrap (display, event) : 0;
}
} // namespace

_XDisplay* x11Connection()
{
    // A failed open is remembered too: null stays null.
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}

ScopedX11ErrorTrap::ScopedX11ErrorTrap()
{
    // Only the outermost trap resets the flag and installs the handler, so an error inside a
    // nested trap also makes the outer one's check fail.
    if (trapDepth++ == 0)
    {
        trappedError = false;
        handlerBeforeTrap = XSetErrorHandler (trapHandler);
    }
}

ScopedX11ErrorTrap::~ScopedX11ErrorTrap()
{
    if (--trapDepth == 0)
    {
        // Errors of our requests arrive asynchronously; collect them before the old handler returns.
        if (auto* display = x11Connection())
            XSync (display, False);

        XSetErrorHandler (handlerBeforeTrap);
        handlerBeforeTrap = nullptr;
    }
}

bool ScopedX11ErrorTrap::syncAndCheck()
{
    if (auto* display = x11Connection())
        XSync (display, False);

    return ! trappedError;
}
} // namespace zell::platform
